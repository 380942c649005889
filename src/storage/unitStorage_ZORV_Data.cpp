#include "unitStorage_ZORV_Data.h"

#include "unitCore_Bytes.h"
#include "unitEmbedded_Sensor.h"
#include "unitSensors_Series.h"

int TMeasureDataZORV::Attach(const std::any& object)
{
    if (auto* sensors = std::any_cast<const TSensorList*>(&object)) {
        Sensors = *sensors;
        return 0;
    }
    if (auto* query = std::any_cast<const TEDeviceZORVQuery*>(&object)) {
        if (!*query) return -1;
        if (!Query) Query = std::make_unique<TEDeviceZORVQuery>((*query)->ValidSensor);
        Query->CopyFrom(**query);
        return 0;
    }
    if (auto* bytes = std::any_cast<const QByteArray*>(&object)) {
        if (!*bytes) return -1;
        Data = **bytes;
        return 0;
    }
    if (auto* stream = std::any_cast<const TMemoryStream*>(&object)) {
        if (!*stream) return -1;
        Data = (*stream)->Bytes();
        return 0;
    }
    return -1;
}

int TMeasureDataZORV::BuildSeries()
{
    using namespace zorvdata;
    if (Data.isEmpty() || !Query || !Sensors) return 0;

    // A second data record of the same image replaces the series, never doubles the event series.
    Series.Clear();
    TMeasureDataSeries* events = Series.Add(CreateSensorSYSDataSeries());

    const std::uint32_t write = std::uint32_t(Query->Record.Params.Write);
    const std::int64_t period = Query->Record.Params.Period;
    std::array<TMeasureDataSeries*, 6> slot{};
    for (int i = 0; i < Sensors->Count(); ++i) {
        const TSensor* sensor = Sensors->Item(i);
        const std::uint32_t bit = sensor->channelBit;
        if (bit == 0 || (bit & write) == 0) continue;
        for (size_t k = 0; k < kSlotBits.size(); ++k) {
            if (kSlotBits[k] != bit) continue;
            if (auto series = sensor->CreateSeries()) slot[k] = Series.Add(std::move(series));
            break;
        }
    }
    for (TMeasureDataSeries* series : slot) {
        if (!series) continue;
        for (int i = 0; i < Sensors->Count(); ++i) {
            const TSensor* sensor = Sensors->Item(i);
            if (sensor->info.KindId() == series->MasterUID && sensor->info.ModelId() == series->ModelUID)
                series->LocaleUID = sensor->info.InstanceId();
        }
    }

    // One pass over the records; points go straight into the series' streams.
    std::int64_t clock = std::int64_t(StartTime) * 1000;
    std::int64_t pairTime = 0;
    std::int32_t pairValue = 0;
    TByteReader in(Data);
    while (in.remaining() >= kRecordSize) {
        const std::uint16_t flags = in.u16();
        if (flags == 0xFFFF || flags == 0x00FF) {
            in.skip(kRecordSize - 2);
            continue;
        }
        if (flags & kTimeRecord) {
            const std::uint32_t seconds = in.u32();
            in.skip(kRecordSize - 6);
            const std::int64_t time = std::int64_t(seconds) * 1000;
            if (time < clock) continue;  // a clock that went back: keep counting from ours
            events->AddPoint(clock, kEventTimeCode, std::int32_t(seconds));
            clock = time;
            continue;
        }
        if (flags & kSkipRecord) {
            in.skip(kRecordSize - 2);
            continue;
        }
        std::int32_t v[3];
        for (std::int32_t& x : v) {
            const std::uint32_t lo = in.u16();
            x = std::int32_t(lo | (std::uint32_t(in.u8()) << 16));
        }
        int j = 0;
        for (size_t k = 0; k < kSlotBits.size(); ++k) {
            if ((kSlotBits[k] & write & flags) == 0) continue;
            const std::int32_t value = j <= 2 ? v[j] : 0;
            ++j;
            switch (k) {
            case 0:
            case 2:
            case 5:
                if (slot[k]) slot[k]->AddPoint(clock, 0, value);
                break;
            case 3:
                pairTime = clock;
                pairValue = value;
                break;
            case 4:
                if (slot[3]) slot[3]->AddPoint(pairTime, 0, pairValue, value);
                break;
            default:
                break;
            }
        }
        if (flags & kClockStep) clock += period;
    }
    RecalcTimeRanges();
    RecalcValueRanges();
    return 0;
}
