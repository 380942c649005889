// Gauge measurement files: storing a download, comparing with the gauge, reading back, editing the
// info, and the INI cache.
#include "unitCore_Bytes.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Ids.h"
#include "unitStorage_MeasureDataMFD.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureExportLas.h"
#include "unitStorage_MeasureMFD.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include "lasChecker.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// These numbers tie the test data together: each is the first field of a sensor's kind GUID, the
// MasterUID of its series and, for kKindT, the master number in the calibration head. Changing one
// in a single place would break the match between sensor, series and calibration.
constexpr std::uint32_t kKindT = 0x5111, kKindP = 0x5222, kKindB = 0x5333, kModelId = 0x78;
// Goes into the registry through registerOnce, while kUnregistered deliberately does not. The two
// differ in data1 as well as in the last byte, and data1 is what a stored file carries as its
// Kind.
const TEGUID kRegistered(0x51AB0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8});
const TEGUID kUnregistered(0x51AB0002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9});
// Seconds since 2000-01-01. 20 * 365 days is 7300 days, and with the five leap days from 2000 to
// 2016 this falls five days short of 2020: 27 December 2019, 01:00. The year matters because the
// file path contains "/2019/".
constexpr std::uint32_t kOnTime = 86400 * 365 * 20 + 3600;  // a day in 2019

// Kind and data type are template parameters, so each instantiation takes no arguments and its
// address can serve as a sensor's seriesConstructor.
template <std::uint32_t Kind, int DataType>
std::unique_ptr<TMeasureDataSeries> makeSeries()
{
    auto s = std::make_unique<TMeasureDataSeries>(DataType);
    s->MasterUID = Kind;
    s->ModelUID = kModelId;
    return s;
}

// A sensor with a chosen kind, instance and channel bit that otherwise behaves as TSensor does. It
// serves both as a sensor of the gauge and as the object the registry builds when a stored file is
// read.
class FileSensor : public TSensor {
public:
    FileSensor(std::uint32_t kind, std::uint32_t locale, std::uint32_t bit)
    {
        // Any kind other than T and P falls through to the battery series. Pressure has data type
        // 3, since its points carry a second value for the compensation; the others have type 1.
        seriesConstructor = kind == kKindT   ? &makeSeries<kKindT, 1>
                            : kind == kKindP ? &makeSeries<kKindP, 3>
                                             : &makeSeries<kKindB, 1>;
        // The kind and model numbers must equal the MasterUID and ModelUID that makeSeries sets,
        // or series and sensor would not belong together.
        info.kind = TEGUID(kind, 0, 0, {});
        info.model = TEGUID(kModelId, 0, 0, {});
        info.SetInstanceId(locale);
        channelBit = bit;
    }
};

// The registry's constructor takes no arguments, so instance and channel bit start as 0 here.
// After a file is read the sensor is found under its stored instance, as FindByLocale(2) shows in
// the save test.
template <std::uint32_t Kind>
std::unique_ptr<TSensor> makeSensor()
{
    return std::make_unique<FileSensor>(Kind, 0, 0);
}

// The sensor kinds of the tests are known to the registry (so stored sensors read back), and so
// is one gauge model.
void registerOnce()
{
    // The registries are shared by the whole process and many tests call this function. The
    // initialiser of a local static runs once, so the kinds and the model are not registered again
    // by the next test.
    static const bool done = [] {
        const auto sensors = GetEmbeddedSensors();
        const std::pair<std::uint32_t, TSensorConstructor> kinds[] = {
            {kKindT, &makeSensor<kKindT>}, {kKindP, &makeSensor<kKindP>}, {kKindB, &makeSensor<kKindB>}};
        for (const auto& [kind, make] : kinds) {
            tagApplicationSensor model;
            model.kind = TEGUID(kind, 0, 0, {});
            model.model = TEGUID(kModelId, 0, 0, {});
            model.constructor = make;
            sensors->RegisterModel(model);
        }
        auto type = std::make_unique<TEDeviceIdentify>();
        type->model.guid = kRegistered;
        // Differs on purpose from the name Bench gives its gauge, so a test can tell whether a
        // loaded identification took its name from the registry or from the file.
        type->model.name = QStringLiteral("Registered model");
        GetApplicationDevices()->RegisterType(std::move(type));
        SetDataSeriesCreator(PlainDataSeriesCreator());
        return true;
    }();
    (void)done;
}

// Builds the 24-byte calibration head: table kind 2 at byte 0, unit 3 at byte 1, the nominal at 2,
// the sensor's master number at 8, its instance at 12 and the order mode at 13. Numbers are
// little-endian. Kind 2 is also the mode of the table Bench creates for the T sensor.
QByteArray calibration(std::uint32_t master, std::uint8_t locale)
{
    QByteArray h(24, '\0');
    h[0] = 2;
    h[1] = 3;
    qToLittleEndian<quint32>(150000, h.data() + 2);
    qToLittleEndian<quint32>(master, h.data() + 8);
    h[12] = char(locale);
    h[13] = 1;
    return h;
}

// An 11-byte record: a 16-bit flag word, then three 24-bit values, low byte first. 3600 is
// 0x000E10 and becomes 10 0E 00; bits above the 24th are dropped.
QByteArray valueRecord(std::uint16_t flags, std::uint32_t v0, std::uint32_t v1 = 0, std::uint32_t v2 = 0)
{
    QByteArray r(11, '\0');
    qToLittleEndian<quint16>(flags, r.data());
    const std::uint32_t v[3] = {v0, v1, v2};
    // Byte b of value i goes to 2 + 3 * i + b, so the last one, i = 2 and b = 2, fills byte 10,
    // the end of the record.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 3; ++b) r[2 + 3 * i + b] = char((v[i] >> (8 * b)) & 0xFF);
    return r;
}

// A whole image: header, scheme (write T, P, PT, battery), the T calibration, `records` data
// records. End is the image size unless `recording`.
QByteArray image(int records, bool recording = false)
{
    QByteArray task(30, '\0');
    // The write mask 0x78 is 0x08 + 0x10 + 0x20 + 0x40: battery, T, P and the pressure's
    // compensation. The 60000 further on is the period in milliseconds, the distance between two
    // data records.
    qToLittleEndian<quint16>(0x0078, task.data());
    qToLittleEndian<quint16>(0x0078, task.data() + 2);
    qToLittleEndian<quint32>(60000, task.data() + 4);
    QByteArray data;
    // 0x7C is the four channel bits plus 0x04, which moves the clock on by one period. So each
    // record gives one point to each of the three series, and record i lies i minutes after the
    // start.
    for (int i = 0; i < records; ++i) data += valueRecord(0x007C, 3600 + i, 2000 + i, 300 + i);
    QByteArray bytes(32, '\0');
    // Appends a 6-byte head, type and body length, and then the body. It writes to `bytes` by
    // reference, so the order of the calls is the order in the image.
    auto record = [&bytes](std::uint16_t type, const QByteArray& body) {
        char head[6];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<qint32>(std::int32_t(body.size()), head + 2);
        bytes.append(head, 6).append(body);
    };
    record(3, task);
    record(1, calibration(kKindT, 2));
    // Must be taken before the data record is appended, as it is the offset of that record's head:
    // 32 (header) + 36 (scheme) + 30 (calibration) = 98.
    const std::uint32_t dataStart = std::uint32_t(bytes.size());
    record(4, data);
    // The header is filled in last because End needs the final size. With five records that is 98
    // + 6 + 55 = 159 bytes, and the decoder's count comes out as (159 - 98 - 6) / 11 = 5.
    qToLittleEndian<quint16>(0x5F5F, bytes.data());
    qToLittleEndian<quint32>(recording ? 0xFFFFFFFFu : std::uint32_t(bytes.size()), bytes.data() + 6);
    qToLittleEndian<quint32>(dataStart, bytes.data() + 10);
    qToLittleEndian<quint32>(kOnTime, bytes.data() + 14);
    return bytes;
}

// A gauge with its own scratch directory and database, ready to be stored. The storages it hands
// out keep pointers to its members, so a Bench has to outlive them, and a later load() is seen by
// a storage that already exists.
struct Bench {
    QString root;
    std::shared_ptr<TApplicationDB> db;
    TEDeviceIdentify identify;
    TSensorList sensors;
    TZORVGaugeSource source;
    TMeasureMFD measure;

    // With `dataDir` false neither the folder nor the setting exists, which is how a test gets a
    // database with nowhere to store. Each test needs a name of its own, as the name selects the
    // scratch directory.
    explicit Bench(const QString& name, const TEGUID& model = kRegistered, bool dataDir = true)
        : root(testsupport::scratchDir(name))
    {
        registerOnce();
        const QString data = root + QStringLiteral("/Data");
        if (dataDir) QDir().mkpath(data);
        // The second function answers for one setting, the data directory, and gives an empty
        // string for others. It captures by value because the database keeps it after this
        // constructor and its local `data` are gone.
        db = std::make_shared<TApplicationDB>([](const TEGUID&) { return std::optional<TName>(); },
                                              [data, dataDir](const QString& n) -> QString {
                                                  if (dataDir && n == QLatin1String("Configuration.Directories.Data"))
                                                      return data;
                                                  return {};
                                              });
        identify.model.guid = model;
        identify.model.name = QStringLiteral("Манометр");
        identify.factory.serial = 4711;
        sensors.AddSensor(std::make_unique<FileSensor>(kKindB, 1, 0x08));
        // The list owns the sensor; the returned pointer is kept just to give this one sensor a
        // table.
        TSensor* t = sensors.AddSensor(std::make_unique<FileSensor>(kKindT, 2, 0x10));
        sensors.AddSensor(std::make_unique<FileSensor>(kKindP, 3, 0x20));
        // The gauge's current T table: one channel, codes rising with the temperature.
        t->table = t->CreateTable(2);
        t->table->OrderMode = 1;
        TCalibrateChannel channel;
        channel.SensorUID = kKindT;
        channel.LocaleUID = 2;
        // Has to agree with the three AddPoint calls below, which supply the rows of this channel.
        channel.PointCount = 3;
        t->table->AddChannel(channel);
        // The first argument is the resulting value, the second the code that the sensor delivers:
        // code 1000 means -10, 2000 means 0 and 3000 means 10.
        t->table->Points.AddPoint(-10, 1000);
        t->table->Points.AddPoint(0, 2000);
        t->table->Points.AddPoint(10, 3000);
        // Comes after the channel and all the points have been added, so that the table is
        // prepared from its complete contents.
        t->table->Prepare();
        // The source refers to the list in this Bench and does not own it.
        source.sensors = &sensors;
        source.validSensor = 0xF8;
        source.shop = TMeasureInfoItem{4, QStringLiteral("Цех №1")};  // the gauge's ID and the location's caption
        load(image(5));
    }
    // Keeps three places in step: the raw image, the size in the gauge's entry and the write
    // position. The write position counts when End is 0xFFFFFFFF, since the decoder then takes the
    // size from it. Tests that want gauge and file to disagree change Entry.Size afterwards.
    void load(const QByteArray& bytes)
    {
        measure.RawImage.SetBytes(bytes);
        measure.Entry = TMeasureMFD_SearchRec::FromGauge(0x5F5F, kOnTime, 0x1000, std::uint32_t(bytes.size()));
        source.writePosition = std::uint32_t(bytes.size());
    }
    // Gives a storage with all three objects attached. std::any matches the exact type, so the
    // casts to pointer-to-const are needed; the measurement goes in as non-const because storing
    // changes its flags. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<TMeasureStorageMFD> storage()
    {
        auto s = std::make_unique<TMeasureStorageMFD>(db);
        EXPECT_EQ(s->Attach(std::any(static_cast<const TEDeviceIdentify*>(&identify))), 0);
        EXPECT_EQ(s->Attach(std::any(&measure)), 0);
        EXPECT_EQ(s->Attach(std::any(static_cast<const TZORVGaugeSource*>(&source))), 0);
        return s;
    }
    // Computes where the measurement belongs from the identification and the start time. The file
    // need not exist yet, so a test can prepare or block the place before anything is saved.
    QString file()
    {
        const TdbIdentity id = DbIdentityOf(identify);
        return db->MeasureFileName(&id, kOnTime).path;
    }
    QString cache() { return db->CacheFileOf(file()).path; }
};

// Lists the ids in the order of the chunks and keeps duplicates, so that tests can check both the
// order of groups and how often an id occurs.
std::vector<std::int32_t> chunkIds(const TStorage& s)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < s.Chunks.Count(); ++i) ids.push_back(s.Chunks.Get(i)->Id);
    return ids;
}
}  // namespace

TEST(StorageGaugeFile, AttachTakesIdentificationEntryAndGauge)
{
    Bench b(QStringLiteral("mf_attach"));
    TMeasureMFD badMagic;
    badMagic.Entry.Magic = 0x1234;
    // A null pointer of the accepted type is a different case from an empty std::any: the type
    // matches, yet the object must still be refused with -3001.
    const TEDeviceIdentify* noIdentify = nullptr;
    struct Case {
        const char* what;
        std::any object;
        int expected;
    } cases[] = {
        {"identification", std::any(static_cast<const TEDeviceIdentify*>(&b.identify)), 0},
        {"valid entry", std::any(&b.measure), 0},
        {"entry of another magic", std::any(&badMagic), -3001},
        {"gauge", std::any(static_cast<const TZORVGaugeSource*>(&b.source)), 0},
        {"null identification", std::any(noIdentify), -3001},
        {"another class", std::any(42), -3001},
        {"nothing", std::any(), -3001},
    };
    for (const Case& c : cases) {
        // A new storage for each case, so that an object accepted earlier cannot influence the
        // next result.
        TMeasureStorageMFD s(b.db);
        EXPECT_EQ(s.Attach(c.object), c.expected) << c.what;
    }
}

// Follows one download all the way: raw image to file, the file's chunks in their order, then back
// through LoadAny into info, identification, scheme, sensors and series. The expected numbers come
// from the five-record image that Bench loads.
TEST(StorageGaugeFile, SaveFromRawStoresFiveGroupsUnderTheDatabaseName)
{
    Bench b(QStringLiteral("mf_save"));
    auto s = b.storage();
    ASSERT_EQ(s->SaveFromRaw(), 0);
    EXPECT_TRUE(b.measure.IsStored());
    const QString path = b.file();
    EXPECT_TRUE(path.contains(kRegistered.toString() + QStringLiteral("/4711/2019/")));
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(QFileInfo(b.cache()).isFile());
    // The two files are the measurement and its cache.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 2);  // no temporary left

    TMeasureStorage raw;
    raw.FileName = path;
    ASSERT_EQ(raw.Load(), 0);
    EXPECT_EQ(raw.Kind, kRegistered.data1);
    const auto ids = chunkIds(raw);
    // Stops the test if there are too few chunks; the range of the first twelve in the next check
    // would otherwise run past the end of the vector.
    ASSERT_GE(ids.size(), 12u);
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 12),
              (std::vector<std::int32_t>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012}));
    // Groups in order: info, identification, factory, scheme, sensors, series.
    auto firstOf = [&ids](std::int32_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(firstOf(1012), firstOf(2001));
    EXPECT_LT(firstOf(2010), firstOf(3001));
    EXPECT_LT(firstOf(3017), firstOf(4001));
    EXPECT_LT(firstOf(4021), firstOf(5000));
    EXPECT_LT(firstOf(5000), firstOf(100001));
    // One chunk 5000 for each of the three sensors, whether or not it has a table.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5000), 3);

    int code = -1;
    auto vide = mfdfile::LoadAny(path, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(vide);
    // image() gives the same bytes for the same arguments, so building it again yields the stored
    // size to compare with, 159 bytes.
    const QByteArray img = image(5);
    EXPECT_EQ(vide->Info.Status, 1);
    EXPECT_EQ(vide->Info.OnTime, kOnTime);
    EXPECT_EQ(vide->Info.Size, img.size());
    EXPECT_EQ(vide->Info.MeasureCount, 5);
    EXPECT_EQ(vide->Info.Shop, (TMeasureInfoItem{4, QStringLiteral("Цех №1")}));
    EXPECT_EQ(vide->Identify->factory.serial, 4711u);
    EXPECT_EQ(vide->Query->Record.Params.Write, 0x78u);
    ASSERT_EQ(vide->Sensors.Count(), 3);
    const TMeasureSensor* t = vide->Sensors.FindByLocale(2);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Table);  // the calibrated sensor keeps its table
    EXPECT_EQ(t->Table->Nominal, 150000u);  // the image's head
    ASSERT_EQ(t->Table->Points.Count(), 3);    // the gauge's rows, values and all
    TCalibrateInput in;
    // Code 2500 lies midway between the rows 2000 -> 0 and 3000 -> 10, so the result is 0 + 10 *
    // 500 / 1000 = 5. This shows that the rows came back with their values and not merely in the
    // right number.
    in.inputs[0] = 2500;
    ASSERT_TRUE(t->Table->Calculate(in));
    EXPECT_DOUBLE_EQ(in.result, 5.0);
    // The image has a calibration head for the T sensor alone, so the battery sensor is stored
    // without a table.
    EXPECT_FALSE(vide->Sensors.FindByLocale(1)->Table);
    // Event series first, then battery, temperature, pressure with five points each.
    ASSERT_EQ(vide->Data->Series.Count(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(vide->Data->Series.Get(i)->PointCount, 5) << i;
}

// Each case removes one thing that SaveFromRaw needs. Besides the code, the test checks that a
// failure leaves no trace: no stored flag, no chunks in the storage and no folder for the model.
TEST(StorageGaugeFile, SaveFromRawFailuresLeaveNoFile)
{
    struct Case {
        const char* what;
        bool identify, measure, dataDir;
        // The 40 bytes of 0x11 are long enough for a header, but the magic reads 0x1111 instead of
        // 0x5F5F. image(2) has 126 bytes; cut to 120 its data record still announces 22 bytes
        // where 16 are left.
        QByteArray image;
        int expected;
    } cases[] = {
        {"no measurement", true, false, true, image(2), -3001},
        {"no identification", false, true, true, image(2), -3001},
        {"broken image", true, true, true, QByteArray(40, '\x11'), -3104},
        {"record beyond the image", true, true, true, image(2).left(120), -3107},
        {"no data directory", true, true, false, image(2), -3002},
    };
    int n = 0;
    for (const Case& c : cases) {
        Bench b(QStringLiteral("mf_savefail%1").arg(n++), kRegistered, c.dataDir);
        b.load(c.image);
        // Built by hand rather than with b.storage(), which attaches everything and so could not
        // leave out the identification or the measurement.
        TMeasureStorageMFD s(b.db);
        if (c.identify) s.Attach(std::any(static_cast<const TEDeviceIdentify*>(&b.identify)));
        if (c.measure) s.Attach(std::any(&b.measure));
        s.Attach(std::any(static_cast<const TZORVGaugeSource*>(&b.source)));
        EXPECT_EQ(s.SaveFromRaw(), c.expected) << c.what;
        EXPECT_FALSE(b.measure.IsStored()) << c.what;
        EXPECT_EQ(s.Chunks.Count(), 0) << c.what;
        EXPECT_FALSE(QDir(b.root + QStringLiteral("/Data/") + kRegistered.toString()).exists()) << c.what;
    }
}

TEST(StorageGaugeFile, CheckStoredComparesSizes)
{
    struct Case {
        const char* what;
        bool stored;
        // 22 bytes are two more data records, so the entry says 181 bytes against the 159 in the
        // file.
        int gaugeExtra;  // bytes the gauge holds beyond the stored image
        int expected;
        bool selected, needs, isStored;
    } cases[] = {
        {"never stored", false, 0, -2003, true, false, false},
        {"same size", true, 0, 0, false, false, true},
        {"gauge holds more", true, 22, 1, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        Bench b(QStringLiteral("mf_check%1").arg(n++));
        auto s = b.storage();
        if (c.stored) {
            ASSERT_EQ(s->SaveFromRaw(), 0);
        }
        // SaveFromRaw has already set the flag. It is cleared here so that the check after
        // CheckStored proves that this call sets it again from the file.
        b.measure.Unset(TMeasure::kStored);
        b.measure.Entry.Size += std::uint32_t(c.gaugeExtra);
        EXPECT_EQ(s->CheckStored(), c.expected) << c.what;
        EXPECT_EQ(b.measure.IsSelected(), c.selected) << c.what;
        EXPECT_EQ(b.measure.IsNeedsDownload(), c.needs) << c.what;
        EXPECT_EQ(b.measure.IsStored(), c.isStored) << c.what;
        if (c.stored) {
            // The stored size comes from the file and not from the entry's own Size, which is
            // larger when the gauge has recorded on.
            EXPECT_EQ(b.measure.Entry.StoredSize, image(5).size()) << c.what;
            EXPECT_EQ(b.measure.Entry.Count, 5) << c.what;
        }
        EXPECT_EQ(s->Chunks.Count(), 0) << c.what;
    }
}

// Stores a short image, edits the info as a user would, then stores a longer image of the same
// measurement. The second save must take sizes and counts from the new image and keep the typed
// name, description and area from the old file.
TEST(StorageGaugeFile, ReDownloadAppendsAndKeepsWhatTheUserTyped)
{
    Bench b(QStringLiteral("mf_append"));
    // While recording, End is 0xFFFFFFFF, so the size comes from the write position: 98 + 6 + 3 *
    // 11 = 137 bytes.
    b.load(image(3, true));
    auto s = b.storage();
    ASSERT_EQ(s->SaveFromRaw(), 0);

    // The user names the measurement.
    TdbMeasure record;
    record.path = b.file();
    TMeasureData_MFD_ZORV item(&record, b.db);
    ASSERT_EQ(item.LoadFull(), 0);
    item.Info.Name = QStringLiteral("Скважина 12");
    item.Info.Description = QStringLiteral("после ремонта");
    item.Info.Area = {7, QStringLiteral("Месторождение")};
    ASSERT_EQ(item.SaveInfo(), 0);

    // The gauge recorded further; the longer image is stored again ("Дописать").
    b.load(image(8, true));
    // The recording flag changes the End field and not the length, so both forms of the
    // eight-record image have 192 bytes and the size comparison below gives 0.
    b.measure.Entry.Size = std::uint32_t(image(8).size());
    ASSERT_EQ(s->SaveFromRaw(), 0);
    EXPECT_EQ(s->CheckStored(), 0);
    EXPECT_EQ(b.measure.Entry.Count, 8);

    TMeasureData_MFD_ZORV again(&record, b.db);
    ASSERT_EQ(again.LoadInfo(), 0);  // from the rewritten cache
    EXPECT_EQ(again.Info.Name, QStringLiteral("Скважина 12"));
    EXPECT_EQ(again.Info.Description, QStringLiteral("после ремонта"));
    EXPECT_EQ(again.Info.Area, (TMeasureInfoItem{7, QStringLiteral("Месторождение")}));
    EXPECT_EQ(again.Info.MeasureCount, 8);
    EXPECT_EQ(again.Info.Size, image(8).size());
}

// Compares the file chunk by chunk before and after SaveInfo. An edit of the info may change the
// chunks of the edited fields and must leave identification, scheme, sensors and series byte for
// byte as they were.
TEST(StorageGaugeFile, SaveInfoRewritesInfoInPlace)
{
    Bench b(QStringLiteral("mf_saveinfo"));
    ASSERT_EQ(b.storage()->SaveFromRaw(), 0);
    TMeasureStorage before;
    before.FileName = b.file();
    ASSERT_EQ(before.Load(), 0);

    TdbMeasure record;
    record.path = b.file();
    TMeasureData_MFD_ZORV item(&record, b.db);
    ASSERT_EQ(item.LoadInfo(), 0);
    item.Info.Name = QStringLiteral("Новое имя");
    item.Info.Status = 0;      // opened as a chart
    item.Info.Size = 1;        // not editable: stays
    ASSERT_EQ(item.SaveInfo(), 0);

    TMeasureStorage after;
    after.FileName = b.file();
    ASSERT_EQ(after.Load(), 0);
    // Must hold before the loop, which pairs the chunks of both files by their index.
    ASSERT_EQ(chunkIds(after), chunkIds(before));
    EXPECT_EQ(after.Kind, before.Kind);
    for (int i = 0; i < after.Chunks.Count(); ++i) {
        const std::int32_t id = after.Chunks.Get(i)->Id;
        // The name and the status, the two edited fields. The changed Size has its own chunk,
        // which is compared like the rest and must be unchanged.
        if (id == 1001 || id == 1003) continue;
        EXPECT_EQ(after.Chunks.Get(i)->Bytes(), before.Chunks.Get(i)->Bytes()) << id;
    }
    TMeasureInfoMFD info;
    info.LoadFromStorage(after);
    EXPECT_EQ(info.Name, QStringLiteral("Новое имя"));
    EXPECT_EQ(info.Status, 0);
    EXPECT_EQ(info.Size, image(5).size());
    TIniFile cache(b.cache());
    EXPECT_EQ(cache.ReadString("Info", "Name"), QStringLiteral("Новое имя"));
    EXPECT_EQ(cache.ReadInteger("Info", "Status"), 0);
}

TEST(StorageGaugeFile, LoadInfoPrefersTheCacheAndReportsCodes)
{
    Bench b(QStringLiteral("mf_loadinfo"));
    ASSERT_EQ(b.storage()->SaveFromRaw(), 0);
    TdbMeasure record;
    record.path = b.file();

    // A cache present is trusted even when it disagrees with the file.
    TIniFile ini(b.cache());
    // Changes the cache alone; the measurement file still has an empty name. The name that
    // LoadInfo returns therefore tells which of the two it read.
    ini.WriteString("Info", "Name", "from cache");
    ASSERT_TRUE(ini.UpdateFile());
    TMeasureData_MFD_ZORV cached(&record, b.db);
    ASSERT_EQ(cached.LoadInfo(), 0);
    EXPECT_EQ(cached.Info.Name, QStringLiteral("from cache"));

    // Without it the file is read.
    ASSERT_TRUE(QFile::remove(b.cache()));
    TMeasureData_MFD_ZORV plain(&record, b.db);
    ASSERT_EQ(plain.LoadInfo(), 0);
    EXPECT_EQ(plain.Info.Name, QString());
    EXPECT_EQ(plain.Info.MeasureCount, 5);

    // A database record of another class, for the case where the record given to the item is not a
    // measurement at all.
    TdbDevice device;
    TdbMeasure missing;
    missing.path = b.root + QStringLiteral("/nope.vl.data");
    TdbMeasure garbage;
    garbage.path = b.root + QStringLiteral("/garbage.vl.data");
    ASSERT_TRUE(testsupport::writeAll(garbage.path, QByteArray(2000, 'x')));
    struct Case {
        const char* what;
        TdbRecord* record;
        int expected;
    } cases[] = {{"not a measurement", &device, -3301}, {"no file", &missing, -3302}, {"not a container", &garbage, -3303}};
    // The three entry points must agree on the code for a bad record, including SaveInfo, which
    // cannot write the info of a file it could not read.
    for (const Case& c : cases) {
        TMeasureData_MFD_ZORV item(c.record, b.db);
        EXPECT_EQ(item.LoadInfo(), c.expected) << c.what;
        EXPECT_EQ(item.LoadFull(), c.expected) << c.what;
        EXPECT_EQ(item.SaveInfo(), c.expected) << c.what;
    }
}

TEST(StorageGaugeFile, LoadFullNeedsARegisteredModel)
{
    Bench known(QStringLiteral("mf_full_known"));
    // Same gauge and image, but with a model GUID that the registry does not know. Saving still
    // works, as SaveFromRaw does not ask for a registered model; the difference appears in
    // LoadFull.
    Bench unknown(QStringLiteral("mf_full_unknown"), kUnregistered);
    ASSERT_EQ(known.storage()->SaveFromRaw(), 0);
    ASSERT_EQ(unknown.storage()->SaveFromRaw(), 0);

    TdbMeasure r1, r2;
    r1.path = known.file();
    r2.path = unknown.file();
    // SaveFromRaw wrote this cache. It is removed so that finding one after LoadFull proves that
    // LoadFull wrote it.
    ASSERT_TRUE(QFile::remove(known.cache()));
    TMeasureData_MFD_ZORV a(&r1, known.db), b(&r2, unknown.db);
    ASSERT_EQ(a.LoadFull(), 0);
    EXPECT_TRUE(a.Status.Any(TMeasureData_MFD_ZORV::kLoaded));
    EXPECT_EQ(a.Identify->model.name, QStringLiteral("Registered model"));  // the registry's, not the file's
    EXPECT_EQ(a.Identify->factory.serial, 4711u);
    EXPECT_EQ(a.Query->Record.Params.Write, 0x78u);
    EXPECT_TRUE(QFileInfo(known.cache()).isFile());  // written on the first full load

    EXPECT_EQ(b.LoadFull(), -3305);
    EXPECT_FALSE(b.Status.Any(TMeasureData_MFD_ZORV::kLoaded));
    EXPECT_EQ(b.LoadInfo(), 0);  // still listed
    TMeasureStorageMFD view(unknown.db);
    view.FileName = unknown.file();
    // LoadForView has no code to return, so the unknown model shows as a null result.
    EXPECT_EQ(view.LoadForView(), nullptr);
    TMeasureStorageMFD shown(known.db);
    shown.FileName = known.file();
    auto vide = shown.LoadForView();
    ASSERT_TRUE(vide);
    EXPECT_EQ(vide->Info.MeasureCount, 5);
    EXPECT_EQ(shown.Chunks.Count(), 0);

    // A file naming no model.
    TMeasureStorage bare;
    bare.FileName = known.root + QStringLiteral("/bare.vl.data");
    TMeasureInfoMFD info;
    // Writes the info group and nothing else, so the file is a valid container without an
    // identification. That gives -3304, distinct from the -3305 of a model that is named but not
    // registered.
    info.SaveToStorage(bare);
    ASSERT_EQ(bare.Save(), 0);
    TdbMeasure r3;
    r3.path = bare.FileName;
    TMeasureData_MFD_ZORV c(&r3, known.db);
    EXPECT_EQ(c.LoadFull(), -3304);
}

TEST(StorageGaugeFile, ShortChunksAndForeignSensorHeads)
{
    TMeasureStorage s;
    registerOnce();
    // An item chunk of the ID alone keeps the Caption; a short number chunk keeps the number.
    s.Chunks.Add(1008)->SetData(QByteArray::fromHex("05000000"));
    // Two bytes are too few for the number, so the 9 put into MeasureCount before loading has to
    // survive.
    s.Chunks.Add(1007)->SetData(QByteArray::fromHex("0500"));
    s.Chunks.Add(1001)->SetData(QByteArray("first"));
    s.Chunks.Add(1001)->SetData(QByteArray("\xC8\xEC\xFF"));  // a later chunk wins; cp1251 "Имя"
    TMeasureInfoMFD info;
    info.Shop.Caption = QStringLiteral("kept");
    info.MeasureCount = 9;
    info.LoadFromStorage(s);
    EXPECT_EQ(info.Shop, (TMeasureInfoItem{5, QStringLiteral("kept")}));
    EXPECT_EQ(info.MeasureCount, 9);
    EXPECT_EQ(info.Name, QStringLiteral("Имя"));

    // Sensor heads: length 24 dropped, short dropped, unknown ids dropped, a good one kept.
    auto head = [](std::int32_t length, std::uint32_t kind, int size = 24) {
        // Six 4-byte fields, 24 bytes in all. The accepted length is 20, which is the 24 bytes
        // without the length field itself; a head that says 24 is dropped.
        QByteArray h;
        TByteWriter w(h);
        w.i32(length);
        w.i32(0);
        w.u32(kind);
        w.u32(kModelId);
        w.u32(4);
        w.i32(0);
        // A size below 24 cuts the finished head short while its length field still says 20, which
        // makes the truncated case.
        return h.left(size);
    };
    TMeasureStorage sensors;
    sensors.Chunks.Add(5000)->SetData(head(24, kKindT));
    sensors.Chunks.Add(5000)->SetData(head(20, kKindT, 23));
    sensors.Chunks.Add(5000)->SetData(head(20, 0xDEAD));
    sensors.Chunks.Add(5000)->SetData(head(20, kKindP));
    TMeasureSensorList list;
    // Dropped heads are no error: the list skips them, keeps the good one and still returns 0.
    EXPECT_EQ(list.LoadFromStorage(sensors), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0)->MasterUID, kKindP);
}

TEST(StorageGaugeFile, CsvRowsMergeSeriesByTime)
{
    registerOnce();
    TMeasureVideMFD vide;
    vide.Data->Series.AddNew(0)->AddPoint(0, 0x1002, 1);  // events are not a column
    TMeasureDataSeries* t = vide.Data->Series.Add(makeSeries<kKindT, 1>());
    TMeasureDataSeries* p = vide.Data->Series.Add(makeSeries<kKindP, 3>());
    t->LocaleUID = 2;
    p->LocaleUID = 3;
    t->AddPoint(1000, 0, 25);
    t->AddPoint(3000, 0, 26);
    // The 7 is the pressure's second value. It has no column, so the rows below show 100 and 101
    // alone.
    p->AddPoint(1000, 0, 100, 7);
    p->AddPoint(2000, 0, 101, 7);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    qint64 rows = 0;
    ASSERT_TRUE(mfdexport::WriteCsv(vide, out, &rows));
    // The two series have four points at three distinct times, 1000, 2000 and 3000 ms. The shared
    // time 1000 makes one row, and a series without a point at a time leaves its field empty.
    EXPECT_EQ(rows, 3);
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(lines[0].count(QLatin1Char(',')), 3);  // time, device time and two series
    EXPECT_EQ(lines[1], QStringLiteral("2000-01-01T00:00:01.000,1.000,25,100"));
    EXPECT_EQ(lines[2], QStringLiteral("2000-01-01T00:00:02.000,2.000,,101"));
    EXPECT_EQ(lines[3], QStringLiteral("2000-01-01T00:00:03.000,3.000,26,"));
}

TEST(StorageGaugeFile, ACacheThatCannotBeWrittenIsReportedAndNotTrusted)
{
    // The cache's place is taken by a folder: the file is written, its cache cannot be.
    Bench b(QStringLiteral("mf_cachefail"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(b.file()).absolutePath()));
    // mkpath makes a folder with the cache's own name, which blocks the cache and leaves the
    // measurement file beside it writable.
    ASSERT_TRUE(QDir().mkpath(b.cache()));
    auto s = b.storage();
    // The code reports the cache alone. The measurement is stored all the same, as the next check
    // shows.
    EXPECT_EQ(s->SaveFromRaw(), mfdcode::kCacheWrite);
    EXPECT_TRUE(QFileInfo(b.file()).isFile());

    TdbMeasure record;
    record.path = b.file();
    TMeasureData_MFD_ZORV item(&record, b.db);
    // The folder in the cache's place must not be taken for a cache, so the info comes from the
    // file.
    ASSERT_EQ(item.LoadInfo(), 0);  // from the file
    EXPECT_EQ(item.Info.MeasureCount, 5);
    item.Info.Name = QStringLiteral("Новое имя");
    EXPECT_EQ(item.SaveInfo(), mfdcode::kCacheWrite);

    // A stale cache file whose rewrite fails is removed: the list then reads the file.
    ASSERT_TRUE(QDir(b.cache()).removeRecursively());
    TIniFile stale(b.cache());
    stale.WriteString("Info", "Name", "stale");
    ASSERT_TRUE(stale.UpdateFile());
    TMeasureInfoMFD info;
    info.Name = QStringLiteral("new");
    const QString blocked = b.root + QStringLiteral("/no-such-folder/x.vl.cache");
    EXPECT_FALSE(mfdfile::WriteCache(blocked, info));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    ASSERT_TRUE(QFile::remove(b.cache()));
    TMeasureData_MFD_ZORV again(&record, b.db);
    ASSERT_EQ(again.LoadInfo(), 0);
    // With no cache in place the name comes from the file, which shows that the SaveInfo above
    // stored it although it returned kCacheWrite.
    EXPECT_EQ(again.Info.Name, QStringLiteral("Новое имя"));
}

TEST(StorageGaugeFile, ACacheThatDoesNotFitOnTheDiskIsNotKept)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    Bench b(QStringLiteral("mf_cachefull"));
    auto s = b.storage();
    ASSERT_EQ(s->SaveFromRaw(), 0);
    // Kept so that every round below starts from a complete, valid cache.
    const QByteArray old = testsupport::readAll(b.cache());
    TdbMeasure record;
    record.path = b.file();
    TMeasureData_MFD_ZORV item(&record, b.db);
    ASSERT_EQ(item.LoadInfo(), 0);
    const QString stored = item.Info.Name;
    TMeasureInfoMFD info;
    info.Assign(item.Info);
    info.Name = QStringLiteral("never stored");
    // Writes the cache once without a limit to learn its full size, from which the limits are
    // worked out. The measurement file is not touched, so "never stored" exists in the cache
    // alone.
    ASSERT_TRUE(mfdfile::WriteCache(b.cache(), info));
    const qint64 size = QFileInfo(b.cache()).size();
    // Ensures that the largest limit, size - 1, is above 0 and so differs from the case in which
    // nothing can be written.
    ASSERT_GT(size, 1);

    // The disk fills before none, half or all but the last byte of the new cache is written: no
    // cache stays (an empty one would be trusted by the list), and the list reads the file instead.
    for (const qint64 limit : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        // Has to come before the guard, as the limit would cut this write short too.
        ASSERT_TRUE(testsupport::writeAll(b.cache(), old));
        bool written = true;
        {
            // The limit lasts for this block only, so the checks and the reading below run without
            // it.
            testsupport::FileSizeLimit guard(limit);
            written = mfdfile::WriteCache(b.cache(), info);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(QFileInfo::exists(b.cache()));
        TMeasureData_MFD_ZORV again(&record, b.db);
        ASSERT_EQ(again.LoadInfo(), 0);
        // Seeing the old name proves that the info came from the file: a cache left over from the
        // failed write could have supplied "never stored" or an empty info.
        EXPECT_EQ(again.Info.Name, stored);
    }
}

TEST(StorageGaugeFile, ACacheLinkedWhereNothingCanBeWrittenIsRemoved)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs a symbolic link: QFile::link makes a shell shortcut on Windows, an ordinary "
                    "file to the file system, and wine makes no symbolic links";
#endif
    Bench b(QStringLiteral("mf_cachelink"));
    auto s = b.storage();
    ASSERT_EQ(s->SaveFromRaw(), 0);
    TdbMeasure record;
    record.path = b.file();
    TMeasureData_MFD_ZORV item(&record, b.db);
    ASSERT_EQ(item.LoadInfo(), 0);
    item.Info.Name = QStringLiteral("Новое имя");
    // Puts the name into the measurement file, which gives the last check something to recognise
    // once the cache is gone.
    ASSERT_EQ(item.SaveInfo(), 0);

    TMeasureInfoMFD info;
    info.Name = QStringLiteral("new");
    const QString blocked = b.root + QStringLiteral("/no-such-folder/x.vl.cache");
    // QFile::link does not replace an existing entry, so the real cache has to go first.
    ASSERT_TRUE(QFile::remove(b.cache()));
    ASSERT_TRUE(QFile::link(blocked, b.cache()));  // a cache that points where nothing can be written
    EXPECT_FALSE(mfdfile::WriteCache(b.cache(), info));
    // exists() follows a link and is false for one whose target is missing, so the next check
    // alone could not tell a removed link from a dangling one.
    EXPECT_FALSE(QFileInfo(b.cache()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(b.cache()));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    TMeasureData_MFD_ZORV again(&record, b.db);
    ASSERT_EQ(again.LoadInfo(), 0);
    EXPECT_EQ(again.Info.Name, QStringLiteral("Новое имя"));
}

// Fixes the order of the checks: the measurement first, then the identification. The second
// storage lacks the gauge as well, yet the code names the identification.
TEST(StorageGaugeFile, ConvertRawSaysWhatIsMissing)
{
    Bench b(QStringLiteral("mf_convertcodes"));
    TMeasureStorageMFD none(b.db);
    EXPECT_EQ(none.ConvertRaw(), rawcode::kNoMeasure);
    TMeasureStorageMFD measureOnly(b.db);
    ASSERT_EQ(measureOnly.Attach(std::any(&b.measure)), 0);
    EXPECT_EQ(measureOnly.ConvertRaw(), rawcode::kNoIdentification);
    EXPECT_EQ(b.storage()->ConvertRaw(), 0);
}

TEST(StorageGaugeFile, CheckStoredReadsOnlyTheInfo)
{
    Bench b(QStringLiteral("mf_checkinfo"));
    b.load(image(200));
    ASSERT_EQ(b.storage()->SaveFromRaw(), 0);
    TMeasureStorage only;
    only.FileName = b.file();
    ASSERT_EQ(only.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
    for (int i = 0; i < only.Chunks.Count(); ++i) {
        EXPECT_GE(only.Chunks.Get(i)->Id, TMeasureInfoMFD::kFirstChunk);
        EXPECT_LE(only.Chunks.Get(i)->Id, TMeasureInfoMFD::kLastChunk);
    }
    TMeasureInfoMFD info;
    info.LoadFromStorage(only);
    EXPECT_EQ(info.MeasureCount, 200);

    // A file cut inside a chunk that is not kept still fails: the structure is checked throughout.
    QFile file(b.file());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The series are stored last, so cutting five bytes from the end damages a chunk far outside
    // the info range.
    ASSERT_TRUE(file.resize(file.size() - 5));
    file.close();
    TMeasureStorage cut;
    cut.FileName = b.file();
    EXPECT_NE(cut.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
    EXPECT_EQ(cut.Chunks.Count(), 0);
    // A damaged file gives a negative code, which keeps it apart from 0 (same size) and 1 (the
    // gauge holds more).
    EXPECT_LT(b.storage()->CheckStored(), 0);
}

TEST(StorageGaugeFile, CsvNumbersEverySensorOfARepeatedKind)
{
    registerOnce();
    TMeasureVideMFD vide;
    vide.Data->Series.AddNew(0);
    // Out of order on purpose: the columns must follow the order of the series, and each caption
    // must carry its sensor's own instance number rather than a running count.
    const std::uint32_t locales[] = {2, 4, 3};
    for (std::uint32_t locale : locales) {
        TMeasureDataSeries* t = vide.Data->Series.Add(makeSeries<kKindT, 1>());
        t->LocaleUID = locale;
    }
    // The single pressure sensor is the counterexample: a kind that occurs once gets no number,
    // even though its instance is 5.
    vide.Data->Series.Add(makeSeries<kKindP, 3>())->LocaleUID = 5;
    const std::vector<mfdexport::TColumn> columns = mfdexport::Columns(vide);
    ASSERT_EQ(columns.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(columns[size_t(i)].caption.endsWith(QStringLiteral(" #%1").arg(locales[i])))
            << columns[size_t(i)].caption.toStdString();
    EXPECT_FALSE(columns[3].caption.contains(QLatin1Char('#'))) << columns[3].caption.toStdString();
}

// The conductivity is recorded in tenths of a percent, as the gauge's own reading: the table gives
// the value the gauge shows, in its unit, the same number the chart's scale shows.
TEST(StorageGaugeFile, CsvShowsConductivityAsThePercentTheGaugeShows)
{
    registerOnce();
    TMeasureVideMFD vide;
    vide.Data->Series.AddNew(0);
    TMeasureDataSeries* hr = vide.Data->Series.Add(std::make_unique<TMeasureDataSeries>(1));
    // Uses the real kind from the sensor ids instead of a test number, because the caption's unit
    // and the scaling depend on the kind.
    hr->MasterUID = sensorkind::kHR.data1;
    hr->ModelUID = kModelId;
    hr->LocaleUID = 6;
    // 400 tenths of a percent must appear in the row as 40.
    hr->AddPoint(1000, 0, 400);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    qint64 rows = 0;
    ASSERT_TRUE(mfdexport::WriteCsv(vide, out, &rows));
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", %\""))) << lines[0].toStdString();  // quoted: it holds a comma
    EXPECT_EQ(lines[1], QStringLiteral("2000-01-01T00:00:01.000,1.000,40"));
}

// ---- LAS 2.0 export -----------------------------------------------------------------------------

// The checker itself: each broken file is caught, so a passing export means something.
TEST(StorageGaugeLas, CheckerRejectsBrokenFiles)
{
    // A small valid file that the broken ones are made from: the index runs 0, 1, 2 in agreement
    // with STRT, STOP and STEP, and one value is the NULL of the header.
    const QByteArray good = "~V\r\n VERS. 2.0 : v\r\n WRAP. NO : w\r\n~W\r\n STRT.S 0 : a\r\n STOP.S 2 : b\r\n STEP.S 1 : c\r\n"
                            " NULL. -999.25 : d\r\n COMP. : e\r\n WELL. : f\r\n FLD. : g\r\n LOC. : h\r\n PROV. : i\r\n SRVC. : j\r\n"
                            " DATE. 2026-01-01T00:00:00 : k\r\n UWI. : l\r\n~C\r\n TIME.S : 1\r\n PRES.MPA : 2\r\n~A\r\n0 1\r\n1 -999.25\r\n2 3\r\n";
    EXPECT_TRUE(lastest::CheckLas(good).isEmpty()) << lastest::CheckLas(good).join(QLatin1Char('\n')).toStdString();
    // Each pair breaks one rule, for example a row with too few values, an index that leaves the
    // step, a STOP that is not the last index, a unit outside ASCII, a missing well line or two
    // curves with the same name.
    const std::pair<QByteArray, QByteArray> broken[] = {
        {" VERS. 2.0", " VERS. 3.0"},           {"~V\r\n", "~W\r\n"},           {"1 -999.25", "1"},
        {"2 3\r\n", "1.5 3\r\n"},               {"STOP.S 2", "STOP.S 5"},       {"PRES.MPA", "PRES.МПа"},
        {" UWI. : l\r\n", ""},                  {"TIME.S : 1", "TI ME.S : 1"},  {"STEP.S 1", "STEP.S 0.5"},
        {"PRES.MPA : 2", "TIME.MPA : 2"},
    };
    for (const auto& [from, to] : broken) {
        QByteArray bad = good;
        bad.replace(from, to);
        EXPECT_FALSE(lastest::CheckLas(bad).isEmpty()) << to.toStdString();
    }
}

namespace {
// Writes the export into memory and returns its bytes; `summary` receives the counts of rows,
// left-out rows and curves. A failed export is reported through EXPECT, and the bytes written so
// far are still returned.
QByteArray lasOf(const TMeasureVideMFD& vide, mfdexport::TLasSummary* summary)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(mfdexport::WriteLas(vide, out, summary));
    return bytes;
}
}  // namespace

// Series merged on one time index with NULL where a series has no point; a clock set back leaves
// its rows out and says so; names and units are ASCII.
TEST(StorageGaugeLas, SeriesMergeOnAGrowingTimeIndex)
{
    registerOnce();
    TMeasureVideMFD vide;
    // The LAS index counts from this second, so a point at 1000 ms gets index 0 and one at 4000 ms
    // gets index 3.
    vide.Info.OnTime = 1;  // device seconds since 2000
    // The colon separates value and description in a LAS line and a line break would end it, so
    // this name tests how both are replaced.
    vide.Info.Name = QStringLiteral("Замер: КВД\nскв. 12");
    vide.Info.Pore = TMeasureInfoItem{12, QStringLiteral("Скважина 12А")};
    vide.Info.Area = TMeasureInfoItem{3, QStringLiteral("Месторождение \"Южное\"")};
    vide.Identify->model.name = QStringLiteral("ЗД-Каст 1");
    vide.Identify->factory.serial = 21000002;
    vide.Data->Series.AddNew(0)->AddPoint(0, 0x1002, 1);  // events are not a curve
    TMeasureDataSeries* t = vide.Data->Series.Add(makeSeries<kKindT, 1>());
    TMeasureDataSeries* p = vide.Data->Series.Add(makeSeries<kKindP, 3>());
    t->LocaleUID = 2;
    p->LocaleUID = 3;
    t->AddPoint(1000, 0, 25);
    t->AddPoint(3000, 0, 26);
    t->AddPoint(2500, 0, 99);  // the clock was set back
    t->AddPoint(4000, 0, 27);
    p->AddPoint(1000, 0, 100, 7);
    p->AddPoint(2000, 0, 101, 7);

    mfdexport::TLasSummary summary;
    const QByteArray bytes = lasOf(vide, &summary);
    lastest::TLasFile las;
    const QStringList faults = lastest::CheckLas(bytes, &las);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n" << bytes.toStdString();
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(summary.leftOut, 1);
    // The time index counts as a curve: TIME, temperature and pressure.
    EXPECT_EQ(summary.curves, 3);
    EXPECT_EQ(las.curves.first(), QStringLiteral("TIME"));
    ASSERT_EQ(las.rows.size(), 4);
    // One row each for 1000, 2000, 3000 and 4000 ms. The point at 2500 ms comes after 3000 and
    // would make the index fall, so its value 99 appears nowhere; -999.25 marks a series without a
    // point at that time.
    const QList<QList<double>> expected = {{0, 25, 100}, {1, -999.25, 101}, {2, 26, -999.25}, {3, 27, -999.25}};
    EXPECT_EQ(las.rows, expected);
    // The remaining rows are evenly spaced by one second, so the header can state a real step.
    EXPECT_EQ(las.well.value(QStringLiteral("STEP")), QStringLiteral("1.000"));
    EXPECT_EQ(las.well.value(QStringLiteral("DATE")), QStringLiteral("2000-01-01T00:00:01"));
    EXPECT_EQ(las.well.value(QStringLiteral("WELL")), QStringLiteral("Skvazhina 12A"));
    EXPECT_TRUE(las.other.join(QLatin1Char(' ')).contains(QStringLiteral("1 rows left out")));
    EXPECT_TRUE(bytes.contains("Zamer; KVD skv. 12") || bytes.contains("Zamer: KVD skv. 12")) << bytes.toStdString();
}

TEST(StorageGaugeLas, UnitsAndTransliteration)
{
    // The two degree entries look alike but end in a Latin C and a Cyrillic С. Both occur in typed
    // units and must give the same LAS unit.
    const std::pair<const char*, const char*> units[] = {
        {"МПа", "MPA"}, {"°C", "DEGC"}, {"°С", "DEGC"}, {"В", "V"}, {"мВ", "MV"}, {"%", "%"}, {"кгс/см2", "KGF/CM2"},
        {"мм рт. ст.", "MMRTST"}, {"", ""}};
    for (const auto& [ru, las] : units) EXPECT_EQ(mfdexport::LasUnit(QString::fromUtf8(ru)), QString::fromLatin1(las)) << ru;
    // One text for several rules: one letter may become several, № becomes No, the tab becomes a
    // space and the hard sign vanishes, which leaves the space at the end.
    EXPECT_EQ(mfdexport::Transliterate(QStringLiteral("Щёлково № 5, Юг\tЪ")), QStringLiteral("Shchyolkovo No 5, Yug "));
    // A character without a Latin counterpart becomes a question mark, so the output stays ASCII.
    EXPECT_EQ(mfdexport::Transliterate(QStringLiteral("Ж日")), QStringLiteral("Zh?"));
}

// A stored file, as the download writes it, exports to a file the checker takes.
TEST(StorageGaugeLas, AStoredMeasurementExports)
{
    Bench b(QStringLiteral("mf_las"));
    b.load(image(120));
    ASSERT_EQ(b.storage()->SaveFromRaw(), 0);
    int code = 0;
    const auto vide = mfdfile::LoadAny(b.file(), &code);
    ASSERT_TRUE(vide);
    ASSERT_EQ(code, 0);
    mfdexport::TLasSummary summary;
    const QByteArray bytes = lasOf(*vide, &summary);
    lastest::TLasFile las;
    const QStringList faults = lastest::CheckLas(bytes, &las);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Every data record gives a point to all three series at the same time, so 120 records merge
    // into 120 rows and not 360.
    EXPECT_EQ(summary.rows, 120);
    EXPECT_EQ(summary.leftOut, 0);
    EXPECT_EQ(las.rows.size(), 120);
    EXPECT_EQ(las.curves.size(), summary.curves);
    // The scheme's period of 60000 ms, given in seconds.
    EXPECT_EQ(las.well.value(QStringLiteral("STEP")), QStringLiteral("60.000"));
}
