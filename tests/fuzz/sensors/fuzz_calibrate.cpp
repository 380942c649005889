// Stored calibration tables are outside bytes: the loader must refuse or accept any input without
// reading past it, and a table it accepts must calculate and store itself again unchanged.
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Calibrate_Vector.h"

#include <cstdint>
#include <cstdlib>

namespace {

void exercise(TCustomCalibrateTable& table, const QByteArray& bytes)
{
    if (table.LoadFromBytes(bytes) != 0) {
        if (table.Points.Count() != 0 || table.ChannelCount != 0) std::abort();
        return;
    }
    TCalibrateInput in;
    for (std::int32_t x : {0, 1, -1, 1000, INT32_MIN, INT32_MAX}) {
        for (int c = 0; c < 2; ++c) {
            in.inputs[size_t(c)] = x;
            in.channel = c;
            table.Calculate(in);
        }
    }
    const QByteArray saved = table.SaveToBytes();
    TCalibrateTableInterpolate again;
    if (again.LoadFromBytes(saved) != 0) std::abort();
    if (again.SaveToBytes() != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TCalibrateTableInterpolate interpolate;
    exercise(interpolate, bytes);
    TCalibrateTableVector vector;
    exercise(vector, bytes);
    return 0;
}
