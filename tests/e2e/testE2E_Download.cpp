// The download end to end on the virtual bench: a gauge with recorded history, its directory, the
// download into the measurement database, a second pass that leaves stored measurements alone, a
// measurement that grew ("Дописать"), and an unplug in the middle.
#include "unitTest_GaugeBench.h"

#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Encoding.h"
#include "unitSim_Fault.h"
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace gaugetest;

namespace {
// In milliseconds, to match nowMs().
constexpr std::int64_t kHour = 3600'000;

vsim::TaskWords foreverTask(std::uint16_t write, std::uint32_t periodMs)
{
    vsim::TaskWords t{};
    t[0] = t[1] = write;
    // The period takes two 16-bit words, high word first: 60000 fits the low word and gives 0 and
    // 60000, while 70000 would give 1 and 4464.
    t[2] = std::uint16_t(periodMs >> 16);
    t[3] = std::uint16_t(periodMs);
    t[4] = 1;   // start at the next second
    t[10] = 1;  // work without end
    return t;
}

// Makes the gauge's last image one that is still being recorded and has grown by `records` data
// records: End 0xFFFFFFFF, the data record running to the end.
void GrowLastImage(vsim::GaugeCore& gauge, int records)
{
    gauge.edit([records](vsim::GaugeState& s) {
        vsim::GaugeImage& img = s.images.last();
        QByteArray& b = img.bytes;
        // The end field is the four little-endian bytes at offset 6 of the image header.
        qToLittleEndian<quint32>(0xFFFFFFFFu, b.data() + 6);
        // Records start at offset 32, each with a 2-byte type and a 4-byte length before its
        // content, so a record at 32 with length 10 is followed by one at 48. The loop condition
        // keeps the 6-byte record header inside the image.
        for (qsizetype at = 32; at + 6 <= b.size();) {
            const auto type = qFromLittleEndian<quint16>(b.constData() + at);
            const auto length = qFromLittleEndian<qint32>(b.constData() + at + 2);
            // Type 4 is the data record. Its length becomes -1, meaning it runs to the end of the
            // image, so the bytes added below belong to it without another length to correct.
            if (type == 4) {
                qToLittleEndian<qint32>(-1, b.data() + at + 2);
                break;
            }
            // A negative length means the record is already open-ended, so nothing follows it;
            // stepping on would move backwards.
            if (length < 0) break;
            at += 6 + length;
        }
        // The last 11 bytes are taken as one data record and repeated, so 30 records add 330
        // bytes. This needs an image that ends with a complete record.
        const QByteArray last = b.right(11);
        for (int i = 0; i < records; ++i) b += last;
        img.recording = true;
    });
}

// The member order matters: data is built from root, and the database callback copies data, so
// root has to stay first.
struct Database {
    QString root = testsupport::scratchDir(QStringLiteral("e2e_download"));
    QString data = root + QStringLiteral("/Data");
    std::shared_ptr<TApplicationDB> db;
    Database()
    {
        QDir().mkpath(data);
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID& model) -> std::optional<TName> {
                if (const TEDeviceIdentify* t = GetApplicationDevices()->FindType(model)) return t->name;
                return std::nullopt;
            },
            [d = data](const QString& n) -> QString {
                // Only the data directory is configured; every other setting reads as an empty
                // string.
                return n == QLatin1String("Configuration.Directories.Data") ? d : QString();
            });
    }
    QStringList files(const QString& pattern) const
    {
        QStringList out;
        QDir dir(data);
        // A std::function is used because a plain lambda cannot call itself by name.
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            QDir f(folder);
            for (const QString& sub : f.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) walk(f.filePath(sub));
            for (const QString& file : f.entryList({pattern}, QDir::Files)) out << f.filePath(file);
        };
        walk(data);
        // Sorting removes the file system's own order. The first test compares file i with
        // directory entry i, so it also relies on the paths sorting in the order of the
        // measurements.
        out.sort();
        return out;
    }
};

QStringList Actions(TZORVDownload& dl)
{
    QStringList out;
    for (int i = 0; i < dl.List()->Count(); ++i) out << download::ActionText(dl.List()->Get(i));
    return out;
}
}  // namespace

TEST(E2EDownload, StoresEverythingThenNothingThenTheGrownMeasurement)
{
    Bench bench;
    Database base;
    vsim::GaugeCore& gauge = *bench.gauges[0];
    // The history the gauge starts with is dropped, so the directory holds just what the test
    // records.
    gauge.edit([](vsim::GaugeState& s) { s.images.clear(); });
    const std::int64_t now = bench.bus->clock().nowMs();
    // The test goes on only if preRecord returns an empty result. The two spans, 72 to 48 and 24
    // to 20 hours ago, do not overlap and are recorded oldest first, which fixes their order in
    // the directory.
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 72 * kHour, now - 48 * kHour).isEmpty());
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 24 * kHour, now - 20 * kHour).isEmpty());

    TEDeviceZORV* device = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(device, nullptr);
    // Every model of the family makes its measurement storage and data object.
    RegisterMeasureStorage_ZORV();
    for (const TZORVModelInfo& m : zorvmodel::Models()) {
        const TEDeviceIdentify* type = GetApplicationDevices()->FindType(m.subclass);
        ASSERT_TRUE(type && type->hooks[size_t(zorvmodel::kStorageHook)]) << m.shortName;
        // The hook returns a void pointer, so the cast is right only if the hook made exactly this
        // type. The caller owns the result, hence the unique_ptr.
        std::unique_ptr<TMeasureStorageZORV> made(static_cast<TMeasureStorageZORV*>(type->hooks[size_t(zorvmodel::kStorageHook)]()));
        std::unique_ptr<TMeasureDataZORV> data(static_cast<TMeasureDataZORV*>(type->hooks[size_t(zorvmodel::kDataHook)]()));
        EXPECT_TRUE(made && data) << m.shortName;
    }
    TZORVDownload dl(device, base.db);
    // Polling is paused so that its requests do not mix with the scheme read, and it is running
    // again before the download object starts its own work.
    device->StopPolling();
    EXPECT_EQ(device->ReadScheme(), 0);
    device->ResumePolling();
    ASSERT_EQ(dl.Check(), 0);
    ASSERT_EQ(dl.ReadDirectory(), 0);
    ASSERT_EQ(dl.List()->Count(), 2);
    EXPECT_EQ(Actions(dl), QStringList({"Новое. Загрузить", "Новое. Загрузить"}));

    QStringList messages;
    // The callback stays set for all the passes of this test, so the message shown if the third
    // one fails also includes earlier texts.
    dl.OnMessage = [&](const QString& m) { messages << m; };
    TDownloadSummary first = dl.Download();
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.failed, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QStringList stored = base.files(QStringLiteral("*.vl.data"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(base.files(QStringLiteral("*.vl.cache")).size(), 2);
    // Files are kept under a folder for the model GUID and, inside it, one for the serial number,
    // which keeps gauges of the same model apart.
    EXPECT_TRUE(stored[0].contains(device->Identity().model.guid.toString() + QLatin1Char('/') +
                                   QString::number(device->factory.serial) + QLatin1Char('/')));
    // The list is not read again here: the download itself has to update the action of each entry
    // it stored.
    EXPECT_EQ(Actions(dl), QStringList({"Есть в системе. Не загружать", "Есть в системе. Не загружать"}));

    // What was stored is what the gauge holds: event series first, then T, P (with PT) and battery.
    for (int i = 0; i < 2; ++i) {
        const TMeasureMFD* entry = dl.List()->Item(i);
        int code = -1;
        auto vide = mfdfile::LoadAny(stored[i], &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(vide->Info.Size, std::int32_t(entry->Entry.Size));
        EXPECT_EQ(vide->Info.OnTime, entry->Entry.OnTime);
        EXPECT_EQ(vide->Info.MeasureCount, entry->Entry.Count);
        EXPECT_GT(vide->Info.MeasureCount, 0);
        ASSERT_GE(vide->Data->Series.Count(), 4);
        EXPECT_EQ(vide->Data->Series.Get(0)->DataType, 0);
        // Starts at 1 because the event series at index 0 may be empty, while each measured series
        // must have points.
        for (int k = 1; k < vide->Data->Series.Count(); ++k) EXPECT_GT(vide->Data->Series.Get(k)->PointCount, 0) << k;
    }

    // A second pass: nothing new.
    ASSERT_EQ(dl.ReadDirectory(), 0);
    // Here -1 means that no entry was selected, and the download then counts both as skipped.
    EXPECT_EQ(download::SelectNew(*dl.List()), -1);
    TDownloadSummary second = dl.Download();
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(second.skipped, 2);

    // The last measurement grew: it is appended and then matches the gauge.
    GrowLastImage(gauge, 30);
    ASSERT_EQ(dl.ReadDirectory(), 0);
    // Only the last image grew, by 330 bytes, so the first entry keeps its action and the second
    // changes from stored to append.
    EXPECT_EQ(Actions(dl), QStringList({"Есть в системе. Не загружать", "Есть в системе. Дописать"}));
    EXPECT_EQ(download::SelectNew(*dl.List()), 1);
    TDownloadSummary third = dl.Download();
    EXPECT_EQ(third.stored, 1);
    EXPECT_EQ(third.failed, 0) << messages.join('|').toStdString();
    const TMeasureMFD* grown = dl.List()->Item(1);
    // After appending, the stored size equals the size on the gauge and the entry is no longer
    // selected. The file count stays at two because the growth goes into the existing measurement.
    EXPECT_EQ(grown->Entry.StoredSize, std::int32_t(grown->Entry.Size));
    EXPECT_FALSE(grown->IsSelected());
    EXPECT_EQ(base.files(QStringLiteral("*.vl.data")).size(), 2);
}

// The task stored with a downloaded measurement is the one the gauge ran: a two-hour stop comes
// back as two hours, and written to a gauge again it is 7200 seconds once more.
TEST(E2EDownload, StoredTaskKeepsItsStopDuration)
{
    Bench bench;
    Database base;
    vsim::GaugeCore& gauge = *bench.gauges[0];
    gauge.edit([](vsim::GaugeState& s) { s.images.clear(); });
    vsim::TaskWords task = foreverTask(0x78, 60000);
    // This replaces the endless mode set by foreverTask. The duration is in seconds across words
    // 11 and 12, high word first, so 0 and 7200 make two hours.
    task[10] = 4;  // stop after a duration
    task[11] = 0;
    task[12] = 7200;
    const std::int64_t now = bench.bus->clock().nowMs();
    // The recorded span is four hours, longer than the two-hour stop in the task.
    ASSERT_TRUE(gauge.preRecord({task}, now - 10 * kHour, now - 6 * kHour).isEmpty());
    TEDeviceZORV* device = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(device, nullptr);
    RegisterMeasureStorage_ZORV();
    TZORVDownload dl(device, base.db);
    ASSERT_EQ(dl.ReadDirectory(), 0);
    ASSERT_EQ(dl.List()->Count(), 1);
    ASSERT_EQ(dl.Download().stored, 1);
    const QStringList stored = base.files(QStringLiteral("*.vl.data"));
    ASSERT_EQ(stored.size(), 1);
    int code = -1;
    auto vide = mfdfile::LoadAny(stored[0], &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(vide->Query);
    const TEDeviceZORVQueryRecord& r = vide->Query->Record;
    EXPECT_EQ(r.End.Condition, 4);
    // Unit 1 is taken as milliseconds and anything else as seconds, so 7,200,000 in unit 1 equals
    // 2 * kHour. The cast to 64 bits keeps the multiplication from overflowing, and the next check
    // pins the unit itself.
    EXPECT_EQ(std::int64_t(r.End.Value) * (r.End.ValueUOM == 1 ? 1 : 1000), 2 * kHour) << r.End.ValueUOM;
    EXPECT_EQ(r.End.ValueUOM, 1);
    EXPECT_EQ(r.Params.Period, 60000);
    // Encoding has to turn the milliseconds back into seconds: 7,200,000 becomes 7200, split over
    // the same two words.
    const TZORVTaskWords words = zorvtask::Encode(r);
    EXPECT_EQ((std::uint32_t(words[11]) << 16) | words[12], 7200u);
}

TEST(E2EDownload, UnplugKeepsWhatWasStoredAndTheNextDownloadCompletes)
{
    Bench bench;
    Database base;
    vsim::GaugeCore& gauge = *bench.gauges[0];
    gauge.edit([](vsim::GaugeState& s) { s.images.clear(); });
    const std::int64_t now = bench.bus->clock().nowMs();
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 30 * kHour, now - 28 * kHour).isEmpty());
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 24 * kHour, now - 20 * kHour).isEmpty());
    // Taken before the download because the fault below is placed by a count of image bytes that
    // runs on from the first image into the second.
    const qint64 firstSize = gauge.state().images.value(0).bytes.size();

    TEDeviceZORV* device = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(device, nullptr);
    auto dl = std::make_unique<TZORVDownload>(device, base.db);
    ASSERT_EQ(dl->ReadDirectory(), 0);
    // With 256-byte blocks the fault at firstSize + 512 falls two blocks into the second image,
    // after the first has been read in full.
    dl->List()->BlockSize = 256;  // several requests per image
    vsim::FaultRule rule;
    rule.device = bench.paths[0];
    rule.function = 61;
    rule.subCommand = 10011;
    rule.imageBytes = firstSize + 512;  // in the middle of the second image
    rule.action = vsim::FaultAction::Unplug;
    bench.control->injectFault(rule);
    std::vector<int> codes;
    // Collects one result per entry, where 0 is success; the cut entry must still report, with
    // some other code.
    dl->OnEntryDone = [&](int, int code) { codes.push_back(code); };
    const TDownloadSummary cut = dl->Download();
    EXPECT_EQ(cut.stored, 1);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], 0);
    EXPECT_NE(codes[1], 0);
    EXPECT_EQ(base.files(QStringLiteral("*.vl.data")).size(), 1);  // nothing of the cut entry
    Flush();

    // Plugged in again: only the cut measurement is new, and it is completed.
    dl.reset();
    // The fault has to go before the gauge is plugged in again, or the next download could be cut
    // at the same rule. The old download object is already gone, since it was made for the earlier
    // connection.
    bench.control->clearFaults();
    bench.control->plug(bench.paths[0]);
    Flush();
    TEDeviceZORV* again = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(again, nullptr);
    TZORVDownload next(again, base.db);
    ASSERT_EQ(next.ReadDirectory(), 0);
    // The cut measurement is offered as new and not for appending, because no part of it was kept.
    EXPECT_EQ(Actions(next), QStringList({"Есть в системе. Не загружать", "Новое. Загрузить"}));
    const TDownloadSummary done = next.Download();
    EXPECT_EQ(done.stored, 1);
    EXPECT_EQ(base.files(QStringLiteral("*.vl.data")).size(), 2);
}

// Three measurements are waiting, so a download that ignored the removal would go on to the second
// and third.
TEST(E2EDownload, DeviceRemovedStopsTheDownloadAfterTheCurrentEntry)
{
    Bench bench;
    Database base;
    vsim::GaugeCore& gauge = *bench.gauges[0];
    gauge.edit([](vsim::GaugeState& s) { s.images.clear(); });
    const std::int64_t now = bench.bus->clock().nowMs();
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 30 * kHour, now - 29 * kHour).isEmpty());
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 24 * kHour, now - 23 * kHour).isEmpty());
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 20 * kHour, now - 19 * kHour).isEmpty());
    TEDeviceZORV* device = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(device, nullptr);
    TZORVDownload dl(device, base.db);
    ASSERT_EQ(dl.ReadDirectory(), 0);
    ASSERT_EQ(dl.List()->Count(), 3);
    std::vector<int> done;
    // The window is told the gauge went away while the first entry is being finished.
    dl.OnEntryDone = [&](int i, int) {
        done.push_back(i);
        // This runs inside Download(), so the removal must not abort the entry just finished; it
        // only keeps the next one from starting.
        if (i == 0) dl.DeviceRemoved();
    };
    // Cleared after the directory was read, so the command count below covers the download alone.
    bench.control->clearTrace();
    const TDownloadSummary summary = dl.Download();
    EXPECT_EQ(done, std::vector<int>{0});
    EXPECT_EQ(summary.stored, 1);
    EXPECT_TRUE(summary.deviceLost);
    EXPECT_EQ(bench.Commands(10010).size(), 1u);  // no other entry was opened
    EXPECT_EQ(base.files(QStringLiteral("*.vl.data")).size(), 1);
}

TEST(E2EDownload, AMeasurementStillRecordingIsNotAppendedAgainWhenNothingWasAdded)
{
    Bench bench;
    Database base;
    vsim::GaugeCore& gauge = *bench.gauges[0];
    gauge.edit([](vsim::GaugeState& s) { s.images.clear(); });
    const std::int64_t now = bench.bus->clock().nowMs();
    ASSERT_TRUE(gauge.preRecord({foreverTask(0x78, 60000)}, now - 24 * kHour, now - 20 * kHour).isEmpty());
    // The three added records are 33 bytes, the same distance by which the write position is set
    // back below.
    GrowLastImage(gauge, 3);  // still recording: End 0xFFFFFFFF
    TEDeviceZORV* device = bench.Connect(TZORVModel::ZW1);
    ASSERT_NE(device, nullptr);
    TZORVDownload dl(device, base.db);
    ASSERT_EQ(dl.ReadDirectory(), 0);
    ASSERT_EQ(dl.List()->Count(), 1);
    const std::uint32_t size = dl.List()->Item(0)->Entry.Size;
    // The write position the poll last read lags behind what the directory and the read saw.
    dl.OnFocus = [&](int) {
        // Lowered only while the download runs, to 33 bytes short of the real size. If the stored
        // size followed this position, the next directory read would offer the same bytes for
        // appending again.
        if (dl.Running()) dl.List()->WritePosition = size - 33;
    };
    TDownloadSummary first = dl.Download();
    ASSERT_EQ(first.stored, 1);
    // Later passes see the write position unaltered.
    dl.OnFocus = nullptr;

    // Two passes show that the state is stable: the stored size has to equal the first directory
    // size each time, although the image still has no end mark.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(dl.ReadDirectory(), 0);
        EXPECT_EQ(Actions(dl), QStringList({"Есть в системе. Не загружать"}));
        EXPECT_EQ(dl.List()->Item(0)->Entry.StoredSize, std::int32_t(size));
        EXPECT_EQ(download::SelectNew(*dl.List()), -1);
        EXPECT_EQ(dl.Download().stored, 0);
    }
}
