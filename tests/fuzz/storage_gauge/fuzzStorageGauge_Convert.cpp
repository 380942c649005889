// ConvertRaw over arbitrary images: a gauge with battery, temperature, pressure and conductivity
// sensors decodes whatever the input holds; nothing may crash, hang or allocate beyond the input.
#include "unitEmbedded_Sensor.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <cstddef>
#include <cstdint>

namespace {
// The kind and data type are template arguments, so each instantiation takes no parameters and its
// address can serve directly as a sensor's series constructor.
template <std::uint32_t Kind, int DataType>
std::unique_ptr<TMeasureDataSeries> makeSeries()
{
    auto s = std::make_unique<TMeasureDataSeries>(DataType);
    s->MasterUID = Kind;
    s->ModelUID = 1;
    return s;
}

class FuzzSensor : public TSensor {
public:
    FuzzSensor(std::uint32_t kind, std::uint32_t locale, std::uint32_t bit, TSensorSeriesConstructor series)
    {
        info.kind = TEGUID(kind, 0, 0, {});
        info.model = TEGUID(1, 0, 0, {});
        info.SetInstanceId(locale);
        channelBit = bit;
        seriesConstructor = series;
    }
};

// The source points at the sensor list inside the same object, so a copied or moved Gauge would
// still point into the old one. It is built in place and stays there.
struct Gauge {
    TSensorList sensors;
    TZORVGaugeSource source;
    Gauge()
    {
        sensors.AddSensor(std::make_unique<FuzzSensor>(1, 1, 0x08, &makeSeries<1, 1>));
        sensors.AddSensor(std::make_unique<FuzzSensor>(2, 2, 0x10, &makeSeries<2, 1>));
        sensors.AddSensor(std::make_unique<FuzzSensor>(3, 3, 0x20, &makeSeries<3, 3>));
        sensors.AddSensor(std::make_unique<FuzzSensor>(4, 4, 0x80, &makeSeries<4, 1>));
        source.sensors = &sensors;
        // 0xF8 marks bits 0x08 to 0x80 as valid. The four sensors cover 0x08, 0x10, 0x20 and 0x80,
        // so 0x40 is valid without a sensor of its own.
        source.validSensor = 0xF8;
        source.writePosition = 4096;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The gauge is built on the first input and shared by later ones. The measure, identity and
    // decoded result are new each time.
    static Gauge gauge;
    TMeasure measure;
    measure.RawImage.SetBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TdbIdentity identity;
    TZORVDecoded decoded;
    const int result = TMeasureStorageMFD::ConvertRaw(&measure, &identity, &gauge.source, decoded);
    if (result > 0) __builtin_trap();  // codes are 0 or negative
    return 0;
}
