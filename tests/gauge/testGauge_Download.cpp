// Commands 501 and 502 on the virtual bench: the directory of an empty gauge and of several
// measurements, an image fetched block by block (whole and odd blocks), the operator's cancel, an
// unplug in the middle, and sizes the gauge must not be believed.
#include "unitTest_GaugeBench.h"
#include "unitCore_Operation.h"

#include "unitEmbedded_Device.h"
#include "unitSim_Fault.h"

#include <gtest/gtest.h>

using namespace gaugetest;

namespace {
vsim::GaugeImage Image(std::uint32_t address, std::uint32_t onTime, int size)
{
    vsim::GaugeImage img;
    img.address = address;
    img.onTime = onTime;
    img.bytes.resize(size);
    for (int i = 0; i < size; ++i) img.bytes[i] = char(0x5F + 7 * i + address);
    return img;
}

// The lengths asked for by the read-out requests (10011: offset, length as 32-bit words).
std::vector<std::uint32_t> BlockLengths(const Bench& bench)
{
    std::vector<std::uint32_t> out;
    for (const QByteArray& b : bench.Commands(10011)) {
        if (b.size() < 16) continue;
        auto byteAt = [&](int i) { return std::uint32_t(std::uint8_t(b[i])); };
        out.push_back(byteAt(10) << 24 | byteAt(11) << 16 | byteAt(12) << 8 | byteAt(13));
    }
    return out;
}

class GaugeDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench = std::make_unique<Bench>();
        bench->gauges[0]->edit([](vsim::GaugeState& s) { s.images.clear(); });
    }
    void TearDown() override { bench.reset(); }
    void SetImages(const QVector<vsim::GaugeImage>& images)
    {
        bench->gauges[0]->edit([&](vsim::GaugeState& s) { s.images = images; });
    }
    // Connects ZW1, stops its polling and reads the directory.
    TEDeviceZORV* ConnectAndList(int* result = nullptr)
    {
        TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
        if (!d) return nullptr;
        d->StopPolling();
        bench->control->clearTrace();
        const int r = d->ExecuteCommand(501);
        if (result) *result = r;
        return d;
    }
    int Read(TEDeviceZORV* d, std::uint32_t index)
    {
        if (d->SetCommandValue(502, &index) != 0) return -1000;
        return d->ExecuteCommand(502);
    }
    std::unique_ptr<Bench> bench;
};
}  // namespace

TEST_F(GaugeDownload, EmptyGaugeListsNothing)
{
    int result = 1;
    std::vector<int> added;
    TEDeviceZORV* d = ConnectAndList(&result);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d->MeasureList()->Count(), 0);
    EXPECT_EQ(d->MeasureList()->EntrySize, 16u);
    EXPECT_GT(d->MeasureList()->BlockSize, 0u);
    // 3601..3606, 3609, 3610: the directory is opened and closed, no entry is positioned or read.
    EXPECT_EQ(bench->Commands(10001).size(), 1u);
    EXPECT_EQ(bench->Commands(10005).size(), 0u);
    EXPECT_EQ(bench->Commands(10008).size(), 0u);
    EXPECT_EQ(bench->Commands(10009).size(), 1u);
    std::uint32_t index = 0;
    EXPECT_EQ(d->SetCommandValue(502, &index), -1);  // nothing to read
}

TEST_F(GaugeDownload, DirectoryOfSeveralEntries)
{
    SetImages({Image(0x1000, 800000000, 40), Image(0x2000, 800003600, 110), Image(0x3000, 800007200, 22)});
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    d->StopPolling();
    std::vector<std::uint32_t> seen;
    d->MeasureList()->OnEntryAdded = [&](TMeasureMFD* m) { seen.push_back(m->Entry.Address); };
    ASSERT_EQ(d->ExecuteCommand(501), 0);
    d->MeasureList()->OnEntryAdded = nullptr;
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x1000, 0x2000, 0x3000}));
    ASSERT_EQ(d->MeasureList()->Count(), 3);
    struct Want {
        std::uint32_t address, onTime, size;
        std::int32_t count;
    };
    const Want want[] = {{0x1000, 800000000, 40, 3}, {0x2000, 800003600, 110, 10}, {0x3000, 800007200, 22, 2}};
    for (int i = 0; i < 3; ++i) {
        const TMeasureMFD* m = d->MeasureList()->Item(i);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->Entry.IsValid());
        EXPECT_EQ(m->Entry.Address, want[i].address);
        EXPECT_EQ(m->Entry.OnTime, want[i].onTime);
        EXPECT_EQ(m->Entry.Size, want[i].size);
        EXPECT_EQ(m->Entry.StoredSize, 0);
        EXPECT_EQ(m->Entry.Count, want[i].count);
    }
    // A second read starts from an empty list.
    ASSERT_EQ(d->ExecuteCommand(501), 0);
    EXPECT_EQ(d->MeasureList()->Count(), 3);
}

TEST_F(GaugeDownload, ImageIsFetchedInBlocksOfExactBytes)
{
    struct Case {
        int size;
        std::uint32_t block;
        std::vector<std::uint32_t> lengths;
    };
    const Case cases[] = {
        {10, 4, {4, 4, 2}},
        {10, 3, {3, 3, 3, 1}},  // odd blocks append exactly their bytes
        {7, 64, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const vsim::GaugeImage img = Image(0x4000, 800000000, c.size);
        SetImages({img});
        TEDeviceZORV* d = ConnectAndList();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->MeasureList()->Count(), 1);
        d->MeasureList()->BlockSize = c.block;
        bench->control->clearTrace();
        EXPECT_EQ(Read(d, 0), 0);
        EXPECT_EQ(BlockLengths(*bench), c.lengths);
        const TMeasureMFD* m = d->MeasureList()->Item(0);
        EXPECT_EQ(m->RawImage.Bytes(), img.bytes);
        EXPECT_EQ(m->BytesReceived, std::uint32_t(c.size));
        EXPECT_EQ(bench->Commands(10012).size(), 1u);
        QPointer<TEDevice> p(d);
        bench->manager->DisconnectDevice(d);
        bench->manager->FreeDevice(p);
        Flush();
    }
}

TEST_F(GaugeDownload, CancelAsksAndYesAbandons)
{
    SetImages({Image(0x1000, 800000000, 40)});
    TEDeviceZORV* d = ConnectAndList();
    ASSERT_NE(d, nullptr);
    d->MeasureList()->BlockSize = 8;
    int asked = 0;
    int pressedAt = 0;
    QString question;
    TOperationContext context;
    context.stopRequested = [&] { return ++pressedAt == 3; };
    context.confirmAbort = [&](const QString& q) {
        question = q;
        ++asked;
        return false;  // No: go on
    };
    TOperationScope scope(d, &context);
    EXPECT_EQ(Read(d, 0), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, QString::fromUtf8("Прервать выгрузку?"));
    EXPECT_EQ(d->MeasureList()->Item(0)->RawImage.Bytes().size(), 40);

    pressedAt = 0;
    context.confirmAbort = [&](const QString&) { return true; };
    EXPECT_EQ(Read(d, 0), -100);
    EXPECT_EQ(d->MeasureList()->Item(0)->RawImage.Bytes().size(), 0);  // nothing half-read is kept
}

TEST_F(GaugeDownload, UnplugInTheMiddleFails)
{
    SetImages({Image(0x1000, 800000000, 64)});
    TEDeviceZORV* d = ConnectAndList();
    ASSERT_NE(d, nullptr);
    d->MeasureList()->BlockSize = 8;
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    rule.function = 61;
    rule.subCommand = 10011;
    rule.imageBytes = 24;
    rule.action = vsim::FaultAction::Unplug;
    bench->control->injectFault(rule);
    QPointer<TEDeviceZORV> guard(d);
    EXPECT_EQ(Read(d, 0), -1);
    if (guard && guard->MeasureList()->Count() > 0) {
        EXPECT_EQ(guard->MeasureList()->Item(0)->RawImage.Bytes().size(), 0);
    }
}

TEST_F(GaugeDownload, SizesThatCannotBeBelievedEndBeforeReading)
{
    SetImages({Image(0x1000, 800000000, 40)});
    struct Case {
        const char* what;
        std::function<void(TEDeviceZORV*)> spoil;
    };
    const Case cases[] = {
        {"block 0", [](TEDeviceZORV* d) { d->MeasureList()->BlockSize = 0; }},
        {"block beyond a frame", [](TEDeviceZORV* d) { d->MeasureList()->BlockSize = 70000; }},
        {"entry too short", [](TEDeviceZORV* d) { d->MeasureList()->EntrySize = 12; }},
        {"size beyond memory", [](TEDeviceZORV* d) { d->MeasureList()->Item(0)->Entry.Size = d->storage.memorySize + 1; }},
    };
    TEDeviceZORV* d = ConnectAndList();
    ASSERT_NE(d, nullptr);
    ASSERT_GT(d->storage.memorySize, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(d->ExecuteCommand(501), 0);
        c.spoil(d);
        bench->control->clearTrace();
        EXPECT_EQ(Read(d, 0), -1);
        EXPECT_EQ(bench->Commands(10010).size(), 0u);
    }
}

// An error status asks again where the reading relies on it (positioning, opening and closing an
// image, a block); at any other step the command ends with -1 at once, and nothing the refused
// reply would have given (a count, a size, an entry) is used.
TEST_F(GaugeDownload, ErrorStatusRepeatsOnlyWhereTheReadAsksAgain)
{
    SetImages({Image(0x1000, 800000000, 40), Image(0x2000, 800003600, 20)});
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    d->StopPolling();
    struct Case {
        int sub;
        int command;  // 501 or 502 (entry 0)
        int result;
        std::size_t sent;  // requests of the sub-command on the wire
        int listed;        // entries in the list afterwards (502 keeps the list as it was)
    };
    const Case cases[] = {
        {10001, 501, -1, 1, 0},  // open the directory
        {10002, 501, -1, 1, 0},  // entry count
        {10004, 501, -1, 1, 0},  // entry size
        {10008, 501, -1, 1, 0},  // entry
        {10009, 501, -1, 1, 2},  // close the directory
        {10005, 501, 0, 2, 2},   // positioning asks again
        {10010, 502, 0, 2, 2},   // image open asks again
        {10011, 502, 0, 3, 2},   // a block asks again (40 bytes in two blocks)
        {10012, 502, 0, 2, 2},   // image close asks again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        bench->control->clearFaults();
        ASSERT_EQ(d->ExecuteCommand(501), 0);
        d->MeasureList()->BlockSize = 20;
        vsim::FaultRule rule;
        rule.device = bench->paths[0];
        rule.function = 61;
        rule.subCommand = c.sub;
        rule.action = vsim::FaultAction::CommandStatus;
        rule.arg = 3;
        bench->control->injectFault(rule);
        bench->control->clearTrace();
        EXPECT_EQ(c.command == 501 ? d->ExecuteCommand(501) : Read(d, 0), c.result);
        EXPECT_EQ(bench->Commands(c.sub).size(), c.sent);
        EXPECT_EQ(d->MeasureList()->Count(), c.listed);
        if (c.command == 502) {
            EXPECT_EQ(d->MeasureList()->Item(0)->RawImage.Bytes().size(), 40);
        }
    }
    bench->control->clearFaults();
}

TEST_F(GaugeDownload, LostPositioningAnswerResynchronises)
{
    // A lost positioning answer is repeated from the first entry and the read still completes.
    SetImages({Image(0x1000, 800000000, 40), Image(0x2000, 800003600, 40), Image(0x3000, 800007200, 40)});
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    d->StopPolling();
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    rule.function = 61;
    rule.subCommand = 10006;
    rule.action = vsim::FaultAction::DropReply;
    bench->control->injectFault(rule);
    ASSERT_EQ(d->ExecuteCommand(501), 0);
    ASSERT_EQ(d->MeasureList()->Count(), 3);
    EXPECT_EQ(d->MeasureList()->Item(2)->Entry.Address, 0x3000u);
}

TEST_F(GaugeDownload, MissedPositioningAnswersAskForTheWantedEntryAgain)
{
    // Twelve entries; the answers to positioning entry 10 are lost twice in a row. The entry is
    // asked for again directly (10006), so a walk from the first entry is never needed and the
    // directory completes. A third lost answer is set where a walk from the first entry would
    // need it: it must never be reached.
    QVector<vsim::GaugeImage> images;
    for (int i = 0; i < 12; ++i) images.append(Image(0x1000 + 0x100 * std::uint32_t(i), 800000000 + 60 * std::uint32_t(i), 22));
    SetImages(images);
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    d->StopPolling();
    for (int skip : {9, 10, 19}) {
        vsim::FaultRule rule;
        rule.device = bench->paths[0];
        rule.function = 61;
        rule.subCommand = 10006;
        rule.skip = skip;
        rule.action = vsim::FaultAction::DropRequest;
        bench->control->injectFault(rule);
    }
    bench->control->clearTrace();
    ASSERT_EQ(d->ExecuteCommand(501), 0);
    ASSERT_EQ(d->MeasureList()->Count(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d->MeasureList()->Item(i)->Entry.Address, 0x1000u + 0x100u * std::uint32_t(i));
    EXPECT_EQ(bench->Commands(10005).size(), 1u);  // the first entry only: no walk again
    EXPECT_EQ(bench->Commands(10006).size(), 13u);
}

TEST_F(GaugeDownload, AReadAskedForWhileOneRunsIsRefusedAndLeavesItAlone)
{
    SetImages({Image(0x1000, 800000000, 40), Image(0x2000, 800003600, 40)});
    TEDeviceZORV* d = ConnectAndList();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->MeasureList()->Count(), 2);
    d->MeasureList()->BlockSize = 8;
    int calls = 0;
    int second = 0, directory = 0, other = 0;
    TOperationContext context;
    TOperationScope scope(d, &context);
    context.stopRequested = [&] {
        if (++calls == 3) {
            std::uint32_t index = 1;
            other = d->SetCommandValue(502, &index) == 0 ? d->ExecuteCommand(502) : -1000;
            second = d->ExecuteCommand(502);
            directory = d->ExecuteCommand(501);
        }
        return false;
    };
    EXPECT_EQ(Read(d, 0), 0);
    context.stopRequested = {};
    EXPECT_NE(other, 0);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(directory, -1);
    ASSERT_EQ(d->MeasureList()->Count(), 2);
    EXPECT_EQ(d->MeasureList()->Item(0)->RawImage.Bytes(), Image(0x1000, 800000000, 40).bytes);
    EXPECT_EQ(d->MeasureList()->Item(1)->RawImage.Bytes().size(), 0);
}

TEST(GaugeMeasureList, EntriesAreTakenOverAndAnnounced)
{
    TMeasureListMFD list;
    std::vector<std::uint32_t> changed, added;
    list.OnChange = [&](TMeasure* m) { changed.push_back(m ? static_cast<TMeasureMFD*>(m)->Entry.Size : 0); };
    list.OnEntryAdded = [&](TMeasureMFD* m) { added.push_back(m->Entry.Address); };
    struct Case {
        std::uint32_t size;
        std::int32_t count;
    };
    const Case cases[] = {{0, 0}, {10, 0}, {11, 1}, {0xFFFFFFFF, 390451572}};
    std::uint32_t address = 0x100;
    for (const Case& c : cases) {
        TMeasureMFD* m = list.AddEntry(TMeasureMFD_SearchRec::FromGauge(0x5F5F, 1, address++, c.size));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Entry.Count, c.count);
        EXPECT_EQ(m->Entry.StoredSize, 0);
    }
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{0, 10, 11, 0xFFFFFFFF}));  // the entry is there when it is announced
    EXPECT_EQ(added, (std::vector<std::uint32_t>{0x100, 0x101, 0x102, 0x103}));
    EXPECT_FALSE(TMeasureMFD_SearchRec::FromGauge(0x5F5E, 0, 0, 0).IsValid());
    EXPECT_EQ(list.Item(9), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
