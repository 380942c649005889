// Decoding a gauge's raw memory image: the data records into series, and every result code.
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Sensor.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {
constexpr std::uint32_t kKindT = 0x1111, kKindP = 0x2222, kKindB = 0x3333, kModel = 0x77;

template <std::uint32_t Kind, int DataType>
std::unique_ptr<TMeasureDataSeries> makeSeries()
{
    auto s = std::make_unique<TMeasureDataSeries>(DataType);
    s->MasterUID = Kind;
    s->ModelUID = kModel;
    return s;
}

class TestSensor : public TSensor {
public:
    TestSensor(std::uint32_t kind, std::uint32_t locale, std::uint32_t bit, TSensorSeriesConstructor series,
               bool tables = true)
        : m_tables(tables)
    {
        info.kind = TEGUID(kind, 0, 0, {});
        info.model = TEGUID(kModel, 0, 0, {});
        info.SetInstanceId(locale);
        channelBit = bit;
        seriesConstructor = series;
    }
    std::unique_ptr<TCustomCalibrateTable> CreateTable(std::int32_t mode) const override
    {
        return m_tables ? TSensor::CreateTable(mode) : nullptr;
    }
    // A sensor that also answers for instance 7, which the measurement has no sensor of.
    bool Matches(std::uint32_t kindId, std::uint32_t instanceId) const override
    {
        return kindId == info.KindId() && instanceId == 7;
    }

private:
    bool m_tables;
};

// The gauge of the tests: battery, temperature, pressure (with its compensation bit 0x40 folded in
// the pressure series' slot 3).
struct Gauge {
    TSensorList sensors;
    TZORVGaugeSource source;
    explicit Gauge(bool tables = true)
    {
        sensors.AddSensor(std::make_unique<TestSensor>(kKindB, 1, 0x08, &makeSeries<kKindB, 1>, tables));
        sensors.AddSensor(std::make_unique<TestSensor>(kKindT, 2, 0x10, &makeSeries<kKindT, 1>, tables));
        sensors.AddSensor(std::make_unique<TestSensor>(kKindP, 3, 0x20, &makeSeries<kKindP, 3>, tables));
        source.sensors = &sensors;
        source.validSensor = 0xF8;
        source.writePosition = 5000;
        source.shop = TMeasureInfoItem{12, QStringLiteral("Цех")};
    }
};

struct Image {
    QByteArray bytes;
    Image(std::uint32_t end = 0, std::uint32_t dataStart = 0, std::uint32_t onTime = 1000, std::uint16_t magic = 0x5F5F)
    {
        bytes.fill('\0', 32);
        qToLittleEndian<quint16>(magic, bytes.data());
        qToLittleEndian<quint32>(end, bytes.data() + 6);
        qToLittleEndian<quint32>(dataStart, bytes.data() + 10);
        qToLittleEndian<quint32>(onTime, bytes.data() + 14);
    }
    Image& record(std::uint16_t type, const QByteArray& body, std::int32_t length)
    {
        char head[6];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<qint32>(length, head + 2);
        bytes.append(head, 6).append(body);
        return *this;
    }
    Image& record(std::uint16_t type, const QByteArray& body) { return record(type, body, std::int32_t(body.size())); }
};

QByteArray calibration(std::uint8_t kind, std::uint32_t master, std::uint8_t locale)
{
    QByteArray h(24, '\0');
    h[0] = char(kind);
    h[1] = 3;
    qToLittleEndian<quint32>(150000, h.data() + 2);
    qToLittleEndian<quint32>(master, h.data() + 8);
    h[12] = char(locale);
    h[13] = 1;
    return h;
}

// The task image with the write mask in its first word and a period of one minute.
QByteArray scheme(std::uint16_t write)
{
    QByteArray task(30, '\0');
    qToLittleEndian<quint16>(write, task.data());
    qToLittleEndian<quint16>(write, task.data() + 2);
    qToLittleEndian<quint32>(60000, task.data() + 4);  // the period in milliseconds
    return task;
}

QByteArray valueRecord(std::uint16_t flags, std::uint32_t v0, std::uint32_t v1 = 0, std::uint32_t v2 = 0)
{
    QByteArray r(11, '\0');
    qToLittleEndian<quint16>(flags, r.data());
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t v = i == 0 ? v0 : i == 1 ? v1 : v2;
        r[2 + 3 * i] = char(v & 0xFF);
        r[3 + 3 * i] = char((v >> 8) & 0xFF);
        r[4 + 3 * i] = char((v >> 16) & 0xFF);
    }
    return r;
}

QByteArray timeRecord(std::uint32_t seconds)
{
    QByteArray r(11, char(0xFF));
    qToLittleEndian<quint16>(0x0001, r.data());
    qToLittleEndian<quint32>(seconds, r.data() + 2);
    return r;
}

std::vector<TMeasurePoint> points(TMeasureDataSeries* s)
{
    std::vector<TMeasurePoint> out;
    s->Rewind();
    while (s->ReadNext()) out.push_back(s->Current);
    return out;
}

TMeasureDataSeries* seriesOf(TZORVDecoded& d, std::uint32_t kind)
{
    for (int i = 0; i < d.Data.Series.Count(); ++i)
        if (d.Data.Series.Get(i)->MasterUID == kind) return d.Data.Series.Get(i);
    return nullptr;
}

int convert(const QByteArray& bytes, Gauge& g, TZORVDecoded& out)
{
    TMeasure m;
    m.RawImage.SetBytes(bytes);
    TdbIdentity id;
    return TMeasureStorageMFD::ConvertRaw(&m, &id, &g.source, out);
}
}  // namespace

TEST(StorageGaugeConvert, DecodesChannelsClockAndEvents)
{
    Gauge g;
    Image img(0, 32 + 6 + 30 + 6 + 6 + 24, 1000);
    QByteArray data = timeRecord(1000) + valueRecord(0x0008, 3600)  // battery, clock stays
                      + valueRecord(0x006C, 100, 200, 300)           // P with PT, and V0 for battery
                      + valueRecord(0x00FF, 0) + valueRecord(0x0002, 9)  // skipped
                      + timeRecord(900)                                 // the clock set back
                      + valueRecord(0x0014, 25)                         // T, clock steps
                      + timeRecord(2000);
    // Write = battery, T, P, PT; period 60 s.
    QByteArray task = scheme(0x0078);
    TEDeviceZORVQuery probe;
    probe.CopyFromRaw(task);
    const std::int64_t period = probe.Record.Params.Period;
    ASSERT_EQ(period, 60000);
    img.record(3, task).record(1, calibration(2, kKindT, 2)).record(4, data, -1);
    TZORVDecoded d;
    ASSERT_EQ(convert(img.bytes, g, d), 0);

    EXPECT_EQ(d.Info.OnTime, 1000u);
    EXPECT_EQ(d.Info.Shop, (TMeasureInfoItem{12, QStringLiteral("Цех")}));
    ASSERT_EQ(d.Data.Series.Count(), 4);
    EXPECT_EQ(d.Data.Series.Get(0)->DataType, 0);  // the event series first
    auto events = points(d.Data.Series.Get(0));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Time, 1000000);
    EXPECT_EQ(events[0].Code, 0x1002);
    EXPECT_EQ(events[0].Value1, 1000);
    EXPECT_EQ(events[1].Time, 1000000 + period);  // the clock before it was set back
    EXPECT_EQ(events[1].Value1, 900);
    EXPECT_EQ(events[2].Time, 900000 + period);
    EXPECT_EQ(events[2].Value1, 2000);

    auto battery = points(seriesOf(d, kKindB));
    ASSERT_EQ(battery.size(), 2u);
    EXPECT_EQ(battery[0].Time, 1000000);  // no 0x0004: the next record has the same time
    EXPECT_EQ(battery[0].Value1, 3600);
    EXPECT_EQ(battery[1].Time, 1000000);
    EXPECT_EQ(battery[1].Value1, 100);
    auto pressure = points(seriesOf(d, kKindP));
    ASSERT_EQ(pressure.size(), 1u);
    EXPECT_EQ(pressure[0].Value1, 200);
    EXPECT_EQ(pressure[0].Value2, 300);
    auto temperature = points(seriesOf(d, kKindT));
    ASSERT_EQ(temperature.size(), 1u);
    EXPECT_EQ(temperature[0].Time, 900000);  // on the clock as it was set back
    EXPECT_EQ(seriesOf(d, kKindT)->LocaleUID, 2u);

    // The temperature sensor got a table from the head: kind, A, B, C.
    const auto& t = d.Sensors[1];
    ASSERT_TRUE(t.Table);
    EXPECT_EQ(t.Table->Mode, 2);
    EXPECT_EQ(t.Table->UnitOfTable, 3);
    EXPECT_EQ(t.Table->Nominal, 150000u);
    EXPECT_EQ(t.Table->OrderMode, 1);
    EXPECT_FALSE(d.Sensors[0].Table);
}

TEST(StorageGaugeConvert, PressureNeedsItsCompensationChannel)
{
    Gauge g;
    // Write 0x0028: battery and P without PT; Flags 0x002C: V0 to battery, V1 remembered, no P point.
    Image img;
    img.record(3, scheme(0x0028)).record(4, valueRecord(0x002C, 7, 8, 9) + valueRecord(0x0008, 1));
    TZORVDecoded d;
    ASSERT_EQ(convert(img.bytes, g, d), 0);
    auto battery = points(seriesOf(d, kKindB));
    ASSERT_EQ(battery.size(), 2u);
    EXPECT_EQ(battery[0].Value1, 7);
    EXPECT_EQ(battery[1].Time, battery[0].Time + 60000);  // the clock advanced after the first record
    EXPECT_TRUE(points(seriesOf(d, kKindP)).empty());
}

TEST(StorageGaugeConvert, HeaderSizes)
{
    Gauge g;
    TZORVDecoded d;
    // Still recording: the size is the list's write position; DataSize never wraps.
    ASSERT_EQ(convert(Image(0xFFFFFFFFu, 100).bytes, g, d), 0);
    EXPECT_EQ(d.Info.Size, 5000u);
    EXPECT_EQ(d.Info.DataSize, 5000u - 106);
    EXPECT_EQ(d.Info.MeasureCount, (5000u - 106) / 11);
    ASSERT_EQ(convert(Image(40, 100).bytes, g, d), 0);
    EXPECT_EQ(d.Info.DataSize, 0u);
    EXPECT_EQ(d.Info.MeasureCount, 0u);
}

TEST(StorageGaugeConvert, WithoutDataOnlyTheEmptyEventSeries)
{
    // No data record, or an empty one: the stored measurement still has its event series, first and
    // empty, and nothing else.
    struct Case {
        const char* what;
        QByteArray image;
    };
    const std::vector<Case> cases = {
        {"header alone", Image().bytes},
        {"scheme, no data record", Image().record(3, scheme(0x0078)).bytes},
        {"empty data record", Image().record(3, scheme(0x0078)).record(4, QByteArray()).bytes},
    };
    for (const Case& c : cases) {
        Gauge g;
        TZORVDecoded d;
        ASSERT_EQ(convert(c.image, g, d), 0) << c.what;
        ASSERT_EQ(d.Data.Series.Count(), 1) << c.what;
        EXPECT_EQ(d.Data.Series.Get(0)->DataType, 0) << c.what;
        EXPECT_EQ(d.Data.Series.Get(0)->PointCount, 0) << c.what;
    }
}

TEST(StorageGaugeConvert, TimeRecordsSetTheClockInBothDirections)
{
    // The clock set forward or back while recording: the data after the time record runs on the
    // new clock, and the event series holds the jump (at the old clock, the new time as value).
    struct Case {
        const char* what;
        std::uint32_t setTo;
    };
    const Case cases[] = {{"forward", 5000}, {"back", 400}, {"back to the start", 1000}, {"back before 2000's first hour", 0}};
    for (const Case& c : cases) {
        Gauge g;
        Image img(0, 0, 1000);
        // Two T points a minute apart, the clock set, two more.
        const QByteArray data = valueRecord(0x0014, 1) + valueRecord(0x0014, 2) + timeRecord(c.setTo) +
                                valueRecord(0x0014, 3) + valueRecord(0x0014, 4);
        img.record(3, scheme(0x0010)).record(4, data);
        TZORVDecoded d;
        ASSERT_EQ(convert(img.bytes, g, d), 0) << c.what;
        auto t = points(seriesOf(d, kKindT));
        ASSERT_EQ(t.size(), 4u) << c.what;
        EXPECT_EQ(t[0].Time, 1000000) << c.what;
        EXPECT_EQ(t[1].Time, 1060000) << c.what;
        EXPECT_EQ(t[2].Time, std::int64_t(c.setTo) * 1000) << c.what;
        EXPECT_EQ(t[3].Time, std::int64_t(c.setTo) * 1000 + 60000) << c.what;
        auto events = points(d.Data.Series.Get(0));
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].Time, 1120000) << c.what;
        EXPECT_EQ(events[0].Value1, std::int32_t(c.setTo)) << c.what;
    }
}

TEST(StorageGaugeConvert, ASecondDataRecordGoesOnWithTheSameSeries)
{
    Gauge g;
    Image img(0, 0, 1000);
    img.record(3, scheme(0x0078))
        .record(4, valueRecord(0x0014, 10) + valueRecord(0x006C, 7, 100, 200))
        .record(2, QByteArray(8, '\0'))
        .record(4, valueRecord(0x0014, 11) + timeRecord(3000) + valueRecord(0x0014, 12));
    TZORVDecoded d;
    ASSERT_EQ(convert(img.bytes, g, d), 0);
    ASSERT_EQ(d.Data.Series.Count(), 4);  // events, battery, T, P: nothing doubled
    EXPECT_EQ(d.Data.Series.Get(0)->DataType, 0);
    auto t = points(seriesOf(d, kKindT));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Value1, 10);
    EXPECT_EQ(t[0].Time, 1000000);
    // The second record's clock goes on from where the first left it (two steps).
    EXPECT_EQ(t[1].Value1, 11);
    EXPECT_EQ(t[1].Time, 1120000);
    EXPECT_EQ(t[2].Value1, 12);
    EXPECT_EQ(t[2].Time, 3000000);
    ASSERT_EQ(points(seriesOf(d, kKindP)).size(), 1u);
    ASSERT_EQ(points(seriesOf(d, kKindB)).size(), 1u);
    EXPECT_EQ(points(d.Data.Series.Get(0)).size(), 1u);
    EXPECT_EQ(seriesOf(d, kKindT)->OnTimeMax, 3000000);

    // Decoding again starts afresh.
    ASSERT_EQ(convert(img.bytes, g, d), 0);
    EXPECT_EQ(d.Data.Series.Count(), 4);
    EXPECT_EQ(points(seriesOf(d, kKindT)).size(), 3u);
}

TEST(StorageGaugeConvert, LateTimesStayIn64Bits)
{
    Gauge g;
    Image img(0, 0, 0xFFFFFF00u);
    img.record(3, scheme(0x0010)).record(4, timeRecord(0xFFFFFFF0u) + valueRecord(0x0014, 5));
    TZORVDecoded d;
    ASSERT_EQ(convert(img.bytes, g, d), 0);
    auto t = points(seriesOf(d, kKindT));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Time, std::int64_t(0xFFFFFFF0u) * 1000);
}

TEST(StorageGaugeConvert, ResultCodes)
{
    struct Case {
        const char* name;
        QByteArray image;
        bool tables;
        int expected;
    };
    const QByteArray ok = Image().bytes;
    const std::vector<Case> cases = {
        {"short header", ok.left(31), true, rawcode::kNoDevice},
        {"bad magic", Image(0, 0, 0, 0x1234).bytes, true, rawcode::kBadMagic},
        {"short record head", ok + QByteArray(5, '\0'), true, rawcode::kShortRecordHead},
        {"record longer than the image", Image().record(2, QByteArray(4, '\0'), 5).bytes, true, rawcode::kShortRecord},
        {"negative length", Image().record(2, QByteArray(4, '\0'), -2).bytes, true, rawcode::kShortRecord},
        {"short calibration head", Image().record(1, QByteArray(23, '\0')).bytes, true, rawcode::kShortCalibration},
        {"unknown sensor", Image().record(1, calibration(1, 0x9999, 1)).bytes, true, rawcode::kNoGaugeSensor},
        {"no measurement sensor", Image().record(1, calibration(1, kKindT, 7)).bytes, true, rawcode::kNoMeasureSensor},
        {"no table of that kind", Image().record(1, calibration(1, kKindT, 2)).bytes, false, rawcode::kNoTable},
        {"ignored types", Image().record(2, QByteArray(16, '\0')).record(9, QByteArray(3, 'x')).bytes, true, 0},
    };
    for (const Case& c : cases) {
        Gauge g(c.tables);
        TZORVDecoded d;
        EXPECT_EQ(convert(c.image, g, d), c.expected) << c.name;
    }

    Gauge g;
    TZORVDecoded d;
    TMeasure m;
    TdbIdentity id;
    EXPECT_EQ(TMeasureStorageMFD::ConvertRaw(nullptr, &id, &g.source, d), rawcode::kNoMeasure);
    EXPECT_EQ(TMeasureStorageMFD::ConvertRaw(&m, nullptr, &g.source, d), rawcode::kNoIdentification);
    EXPECT_EQ(TMeasureStorageMFD::ConvertRaw(&m, &id, nullptr, d), rawcode::kNoDevice);
}
