// The marker file reader over arbitrary files: it never fails on the content, and what it read
// saves and reads back the same (names, descriptions, times, status).
#include "../fuzzScratch.h"
#include "unitMarkers.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString dir = fuzzscratch::Folder("fuzz_markers");
    const QString in = dir + QStringLiteral("/in.vl.marker"), out = dir + QStringLiteral("/out.vl.marker");
    if (!fuzzscratch::Write(in, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
    TMarkerList read;
    read.Load(in);
    if (read.Save(out) != markercode::kOk) std::abort();
    TMarkerList back;
    if (back.Load(out) != 0 || back.Count() != read.Count()) std::abort();
    for (int i = 0; i < read.Count(); ++i) {
        TMarkerData a = read.Get(i)->Data, b = back.Get(i)->Data;
        a.Index = b.Index = 0;  // the saved file numbers the markers afresh
        if (!(a == b)) std::abort();
    }
    return 0;
}
