#include "unitStorage_ZORV_Data.h"

#include "unitEmbedded_Sensor.h"
#include "unitSensors_Series.h"

#include <QtEndian>

#include <cstring>

namespace {

// Little-endian fields of a data record, read in place.
inline std::uint16_t le16(const char* p) { return qFromLittleEndian<quint16>(p); }
inline std::uint32_t le32(const char* p) { return qFromLittleEndian<quint32>(p); }
inline std::int32_t le24(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::int32_t(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16));
}

// Writes one point in the series' layout at `at` and moves `at` past it (the room was made by
// AppendRecords, so nothing is allocated per point).
inline void putPoint(char*& at, int dataType, std::int64_t time, std::uint16_t code, std::int32_t v1,
                     std::int32_t v2 = 0)
{
    qToLittleEndian<qint64>(time, at);
    at += 8;
    if (dataType == 0 || dataType == 2) {
        qToLittleEndian<quint16>(code, at);
        at += 2;
    }
    qToLittleEndian<qint32>(v1, at);
    at += 4;
    if (dataType == 2 || dataType == 3) {
        qToLittleEndian<qint32>(v2, at);
        at += 4;
    }
}

}  // namespace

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

void TMeasureDataZORV::ResetSeries()
{
    Series.Clear();
    m_started = false;
    m_events = nullptr;
    m_slot = {};
    m_clock = m_pairTime = 0;
    m_pairValue = 0;
}

void TMeasureDataZORV::EnsureEventSeries()
{
    if (Series.Count() > 0) return;
    m_events = Series.Add(CreateSensorSYSDataSeries());
}

void TMeasureDataZORV::startSeries()
{
    using namespace zorvdata;
    ResetSeries();
    m_events = Series.Add(CreateSensorSYSDataSeries());
    const std::uint32_t write = std::uint32_t(Query->Record.Params.Write);
    for (int i = 0; i < Sensors->Count(); ++i) {
        const TSensor* sensor = Sensors->Item(i);
        const std::uint32_t bit = sensor->channelBit;
        if (bit == 0 || (bit & write) == 0) continue;
        for (size_t k = 0; k < kSlotBits.size(); ++k) {
            if (kSlotBits[k] != bit) continue;
            if (auto series = sensor->CreateSeries()) m_slot[k] = Series.Add(std::move(series));
            break;
        }
    }
    for (TMeasureDataSeries* series : m_slot) {
        if (!series) continue;
        for (int i = 0; i < Sensors->Count(); ++i) {
            const TSensor* sensor = Sensors->Item(i);
            if (sensor->info.KindId() == series->MasterUID && sensor->info.ModelId() == series->ModelUID)
                series->LocaleUID = sensor->info.InstanceId();
        }
    }
    m_clock = std::int64_t(StartTime) * 1000;
    m_started = true;
}

int TMeasureDataZORV::BuildSeries()
{
    using namespace zorvdata;
    if (Data.isEmpty() || !Query || !Sensors) return 0;
    // The list may have been emptied or replaced behind the decoder's back (Series.Clear(), a
    // load): then the slots would point at series that are gone, so start afresh.
    if (!m_started || Series.Count() == 0 || Series.Get(0) != m_events) startSeries();

    const std::uint32_t write = std::uint32_t(Query->Record.Params.Write);
    const std::int64_t period = Query->Record.Params.Period;
    const char* const begin = Data.constData();
    const qsizetype records = Data.size() / kRecordSize;
    const char* const end = begin + records * kRecordSize;

    // What costs is growing the series' streams point by point: a first pass over the flags counts
    // each slot's points (and the time records), so the room is made once.
    std::array<qsizetype, 6> count{};
    qsizetype timeRecords = 0;
    for (const char* r = begin; r != end; r += kRecordSize) {
        const std::uint16_t flags = le16(r);
        if (flags == 0xFFFF || flags == 0x00FF) continue;
        if (flags & kTimeRecord) {
            ++timeRecords;
            continue;
        }
        if (flags & kSkipRecord) continue;
        const std::uint32_t on = write & flags;
        if (on & kSlotBits[0]) ++count[0];
        if (on & kSlotBits[2]) ++count[2];
        if (on & kSlotBits[4]) ++count[3];  // slot 3's point is made by channel 0x0040
        if (on & kSlotBits[5]) ++count[5];
    }
    // Room for every point at once; each slot then writes its records in place.
    std::array<char*, 6> at{};
    std::array<int, 6> type{};
    for (size_t k = 0; k < m_slot.size(); ++k) {
        if (!m_slot[k]) continue;
        type[k] = m_slot[k]->DataType;
        if (count[k] > 0) at[k] = m_slot[k]->AppendRecords(count[k]);
    }
    char* eventAt = timeRecords > 0 ? m_events->AppendRecords(timeRecords) : nullptr;
    const int eventType = m_events->DataType;

    // One pass over the records; points go straight into the series' streams.
    std::int64_t clock = m_clock;
    for (const char* r = begin; r != end; r += kRecordSize) {
        const std::uint16_t flags = le16(r);
        if (flags == 0xFFFF || flags == 0x00FF) continue;
        if (flags & kTimeRecord) {
            // The gauge writes a time record whenever its clock is set, forward or back: the data
            // after it runs on the new clock, and the event series shows the jump.
            const std::uint32_t seconds = le32(r + 2);
            putPoint(eventAt, eventType, clock, kEventTimeCode, std::int32_t(seconds));
            clock = std::int64_t(seconds) * 1000;
            continue;
        }
        if (flags & kSkipRecord) continue;
        const std::int32_t v[3] = {le24(r + 2), le24(r + 5), le24(r + 8)};
        int j = 0;
        for (size_t k = 0; k < kSlotBits.size(); ++k) {
            if ((kSlotBits[k] & write & flags) == 0) continue;
            const std::int32_t value = j <= 2 ? v[j] : 0;
            ++j;
            switch (k) {
            case 0:
            case 2:
            case 5:
                if (at[k]) putPoint(at[k], type[k], clock, 0, value);
                break;
            case 3:
                m_pairTime = clock;
                m_pairValue = value;
                break;
            case 4:
                if (at[3]) putPoint(at[3], type[3], m_pairTime, 0, m_pairValue, value);
                break;
            default:
                break;
            }
        }
        if (flags & kClockStep) clock += period;
    }
    m_clock = clock;
    RecalcTimeRanges();
    RecalcValueRanges();
    return 0;
}
