// The download's entry states, their "Действия" texts and the selection rules.
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"

#include <gtest/gtest.h>

namespace {
// Short names keep the table rows below readable. The flags are separate bits, so one entry can
// carry several of them joined with |.
constexpr std::uint32_t S = TMeasure::kSelected, N = TMeasure::kNeedsDownload, K = TMeasure::kStored;
}

TEST(StorageGaugeDownload, ActionTextOfEveryState)
{
    struct Case {
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {0, "Новое. Не загружать"},
        {S, "Новое. Загрузить"},
        {S | N, "Новое. Загрузить"},  // a wrong-magic entry
        {K, "Есть в системе. Не загружать"},
        {K | N, "Есть в системе. Не загружать"},  // unselected wins
        {K | S, "Есть в системе. Перезагрузить"},
        {K | S | N, "Есть в системе. Дописать"},
    };
    for (const Case& c : cases) {
        TMeasureMFD m;
        m.Status.SetAll(c.flags);
        EXPECT_EQ(download::ActionText(&m), QString::fromUtf8(c.text)) << c.flags;
    }
    // A null entry gives a fixed marker instead of a state text.
    EXPECT_EQ(download::ActionText(nullptr), QStringLiteral("?NIL"));
    // The error text puts a bare carriage return between the message and the code, which
    // OutcomeText must not pass on.
    EXPECT_EQ(download::ErrorText(-3104), QStringLiteral("Ошибка в работе\rКод: -3104"));
}

TEST(StorageGaugeDownload, SelectionRules)
{
    // Flags before; Selected after SelectNew.
    struct Row {
        std::uint32_t before;
        bool afterNew;
    };
    const std::vector<Row> rows = {
        {0, true},          // new, unselected -> selected
        {K, false},         // stored whole -> not selected
        {K | S, false},     // stored whole, selected for reload -> dropped
        {K | N, true},      // stored copy shorter -> selected ("Дописать")
        {S | N, true},      // wrong magic -> selected
    };
    TMeasureListMFD list;
    for (const Row& r : rows) list.AddEntry({})->Status.SetAll(r.before);
    // The result is not a count: rows 0, 3 and 4 end up selected, three in all, and 4 is the index
    // of the last one. When nothing gets selected the result is -1, as the two lists further down
    // show.
    EXPECT_EQ(download::SelectNew(list), 4);
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i)->IsSelected(), rows[size_t(i)].afterNew) << i;

    download::UnselectAll(list);
    for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Get(i)->IsSelected()) << i;
    download::SelectAll(list);
    for (int i = 0; i < list.Count(); ++i) EXPECT_TRUE(list.Get(i)->IsSelected()) << i;
    // Other flags are left alone.
    EXPECT_TRUE(list.Get(3)->IsNeedsDownload());
    EXPECT_TRUE(list.Get(1)->IsStored());

    TMeasureListMFD nothingNew;
    // This entry is stored whole, so SelectNew drops its selection and ends with the same -1 as
    // for an empty list.
    nothingNew.AddEntry({})->Status.SetAll(K | S);
    EXPECT_EQ(download::SelectNew(nothingNew), -1);
    TMeasureListMFD empty;
    EXPECT_EQ(download::SelectNew(empty), -1);
}

TEST(StorageGaugeDownload, MarkEntryOfAWrongMagic)
{
    TMeasureStorageMFD storage;
    TMeasureMFD entry;
    entry.Entry = TMeasureMFD_SearchRec::FromGauge(0x1234, 100, 0, 50);
    // Stored is set beforehand to show that MarkEntry clears it: an entry of another magic counts
    // as new.
    entry.Set(TMeasure::kStored);
    EXPECT_EQ(download::MarkEntry(storage, &entry), -3001);
    EXPECT_TRUE(entry.IsSelected());
    EXPECT_TRUE(entry.IsNeedsDownload());
    EXPECT_FALSE(entry.IsStored());
    EXPECT_EQ(download::ActionText(&entry), QStringLiteral("Новое. Загрузить"));
}

TEST(StorageGaugeDownload, ChecksBeforeOpening)
{
    EXPECT_EQ(TZORVDownload(nullptr).Check(), TZORVDownload::kNotDevice);
}

TEST(StorageGaugeDownload, OutcomeSaysWhatTheDownloadDid)
{
    struct Case {
        bool wasStored, wasGrown;
        int code;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, 0, "stored"},
        {true, true, 0, "appended"},
        {true, false, 0, "stored"},  // stored again in full
        {false, false, -100, "abandoned"},
    };
    // A failure code outweighs both flags: true, true reads "appended" with code 0, but "failed: "
    // with -3107 below.
    for (const Case& c : cases)
        EXPECT_EQ(download::OutcomeText(c.wasStored, c.wasGrown, c.code), QString::fromUtf8(c.expected)) << c.expected;
    const QString failed = download::OutcomeText(true, true, -3107);
    EXPECT_TRUE(failed.startsWith(QStringLiteral("failed: "))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("-3107"))) << failed.toStdString();
    // ErrorText's carriage return must be gone here, so that the outcome stays on one line.
    EXPECT_FALSE(failed.contains(QLatin1Char('\r')));
}
