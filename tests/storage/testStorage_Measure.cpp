// Measurements and their list, the stored-object base and the bundle.
#include "unitStorage.h"
#include "unitStorage_DataSeries.h"
#include "unitStorage_Measure.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to its base; it exists so that a dynamic_cast can tell an item made by the
// overridden factory from a plain TMeasure.
class TMyMeasure : public TMeasure {};

class TMyMeasureList : public TMeasureList {
protected:
    // Add on the list calls this for each new item, which is how a derived list decides the class
    // of its measurements.
    std::unique_ptr<TMeasure> CreateItem() override { return std::make_unique<TMyMeasure>(); }
};

// A stored object that records its calls and returns a set result.
class TProbe : public TMeasureChunk {
public:
    // Keeps a reference to the log, so the vector has to be declared before the probes and outlive
    // them. Several probes share one log, which makes their order visible.
    TProbe(std::vector<int>& log, int tag, int result) : m_log(log), m_tag(tag), m_result(result) {}
    QString ClassName() const override { return QStringLiteral("TProbe"); }
    int SaveToStorage(TStorage&) override { return call(); }
    int LoadFromStorage(TStorage&) override { return call(); }

private:
    // The tag is logged before the result is returned, so a failing call leaves its mark too.
    int call()
    {
        m_log.push_back(m_tag);
        return m_result;
    }
    std::vector<int>& m_log;
    int m_tag;
    int m_result;
};

}  // namespace

TEST(Measure, FlagsAndRawImage)
{
    TMeasure m;
    EXPECT_FALSE(m.IsSelected());
    m.Set(TMeasure::kSelected | TMeasure::kStored);
    EXPECT_TRUE(m.IsSelected());
    EXPECT_TRUE(m.IsStored());
    // Each flag flips on its own: stored was set and goes off, needs-download was clear and comes
    // on. Once selected is removed, needs-download is the only bit left.
    m.Toggle(TMeasure::kStored | TMeasure::kNeedsDownload);
    EXPECT_FALSE(m.IsStored());
    EXPECT_TRUE(m.IsNeedsDownload());
    m.Unset(TMeasure::kSelected);
    EXPECT_EQ(m.Status.bits(), TMeasure::kNeedsDownload);
    m.Set(TMeasure::kBusy);
    EXPECT_TRUE(m.IsBusy());

    m.AppendRaw(QByteArray("head"));
    m.RawImage.Seek(0);
    m.AppendRaw(QByteArray("tail"));  // always at the end
    EXPECT_EQ(m.RawImage.Bytes(), QByteArray("headtail"));
    const QString path = testsupport::scratchDir("raw") + "/m.vl.img";
    ASSERT_TRUE(m.SaveRawToFile(path));
    EXPECT_EQ(testsupport::readAll(path), QByteArray("headtail"));
    // Asking for the folder again also empties it, which does no harm as the saved file has
    // already been read back.
    EXPECT_FALSE(m.SaveRawToFile(testsupport::scratchDir("raw")));  // a folder
    m.ClearRawImage();
    EXPECT_EQ(m.RawImage.Size(), 0);
}

TEST(MeasureList, FactoryAndChangeEvents)
{
    TMyMeasureList list;
    std::vector<TMeasure*> events;
    list.OnChange = [&](TMeasure* m) { events.push_back(m); };
    TMeasure* a = list.Add();
    TMeasure* b = list.Add();
    EXPECT_NE(dynamic_cast<TMyMeasure*>(a), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), b);
    EXPECT_EQ(list.Get(2), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Each Add reports its new item, and Clear reports one null for the whole list instead of one
    // call per removed item.
    EXPECT_EQ(events, (std::vector<TMeasure*>{a, b, nullptr}));
}

TEST(MeasureVide, ItemsInOrderUntilTheFirstFailure)
{
    std::vector<int> log;
    TProbe p1(log, 1, 0), p2(log, 2, -7), p3(log, 3, 0);
    TMeasureVide vide;
    vide.Add(&p1);
    vide.Add(&p2);
    vide.Add(&p3);
    // Null is ignored, so the count stays at 3 and the loops over the items never meet one.
    vide.Add(nullptr);
    EXPECT_EQ(vide.Count(), 3);
    TStorage st;
    EXPECT_EQ(vide.SaveToStorage(st), -7);
    EXPECT_EQ(vide.LoadFromStorage(st), -7);
    // The -7 from the second probe ends each pass and becomes the bundle's result, so tag 3 does
    // not appear in either.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2}));
    vide.Clear();  // the items are not owned
    EXPECT_EQ(vide.SaveToStorage(st), 0);
}

TEST(MeasureChunk, OperationsAClassDoesNotProvideRaise)
{
    std::vector<int> log;
    TProbe p(log, 0, 0);
    TStorage st;
    try {
        p.UpdateStorage(st);
        // Reached only if the call returns normally, which turns a missing exception into a test
        // failure.
        FAIL() << "no error raised";
    } catch (const EMeasureChunkError& e) {
        EXPECT_EQ(e.Message(), "TMeasureChunk.UpdateStorage not override for TProbe");
    }
    TIniFile ini;
    EXPECT_THROW(p.ToCache(ini), EMeasureChunkError);
    EXPECT_THROW(p.FromCache(ini), EMeasureChunkError);

    const QString path = testsupport::scratchDir("chunkdump") + "/d.txt";
    TMeasureVide vide;
    vide.Add(&p);
    vide.Add(&p);
    // Dump does not raise for a class without its own version. It writes a line naming the class
    // instead, and the same item added twice gives two lines.
    ASSERT_TRUE(vide.Dump(path));
    EXPECT_EQ(testsupport::readAll(path),
              QByteArray("Not override method TMeasureChunk.Dump for TProbe\nNot override method TMeasureChunk.Dump for TProbe\n"));
}

TEST(MeasureData, RecalculatesEverySeriesAndStoresThroughItsList)
{
    class TData : public TMeasureData {
    public:
        int Attach(const std::any&) override { return 0; }
        int BuildSeries() override { return 0; }
    } data;
    for (std::uint8_t t : {0, 3}) {
        TMeasureDataSeries* s = data.Series.AddNew(t);
        // Layout 0 gets the times 100 and 50 with the values -1 and 9, layout 3 the times 103 and
        // 50 with -4 and 9. The latest point is added first, so the ranges cannot simply be taken
        // from the first and last record.
        s->AddPoint(100 + t, 0, -1 - t, 0);
        s->AddPoint(50, 0, 9, 0);
    }
    data.RecalcTimeRanges();
    data.RecalcValueRanges();
    EXPECT_EQ(data.Series.Get(1)->OnTimeMin, 50);
    EXPECT_EQ(data.Series.Get(1)->OnTimeMax, 103);
    EXPECT_EQ(data.Series.Get(0)->ValueMin, -1);
    EXPECT_EQ(data.Series.Get(0)->ValueMax, 9);
    TStorage st;
    ASSERT_EQ(data.SaveToStorage(st), 0);
    EXPECT_EQ(st.Chunks.Count(), 2);
    // Set before Clear, which removes the series but keeps the creator. The load that follows
    // needs it to rebuild both.
    data.Series.SetSeriesCreator(PlainDataSeriesCreator());
    data.Series.Clear();
    ASSERT_EQ(data.LoadFromStorage(st), 0);
    EXPECT_EQ(data.Series.Count(), 2);
}
