// The scheme and its tasks: numbering, copying, swapping, the editor flow and the estimates.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Results.h"

#include "unitStorage.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

namespace {

// A scheme and a task of some other family.
class TOtherQuery : public TEmbeddedQuery {
public:
    TQueryValidation Validate(int) const override { return {}; }
    void CopyFrom(const TEmbeddedQuery&) override {}
    int CopyFromRaw(const QByteArray&) override { return 0; }
    void Reset() override {}
    int SaveToStorage(TStorage&) override { return 0; }
    int LoadFromStorage(TStorage&) override { return 0; }
};

class TOtherSheme : public TEmbeddedSheme {
public:
    TOtherSheme() : TEmbeddedSheme(4) {}
};

// NewQuery returns the base type and gives null once the scheme holds thirty tasks. The cast and
// the write to Record rely on a ZORV scheme with room left, so call this only below that limit.
TEDeviceZORVQuery* addTask(TEDeviceZORVSheme& sheme, std::int32_t measure)
{
    auto* q = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    q->Record.Params.Measure = measure;
    return q;
}

// A number is the task's current place in the list, counted from 1, and -1 for a task in no list.
// It is not fixed when the task is made: removing the first of three turns number 2 into 1.
TEST(SchemesModel, NumbersFollowTheList)
{
    TEDeviceZORVQuery alone;
    EXPECT_EQ(alone.Number(), -1);

    TEDeviceZORV_G_Sheme sheme;
    TEDeviceZORVQuery* a = addTask(sheme, 1);
    TEDeviceZORVQuery* b = addTask(sheme, 2);
    TEDeviceZORVQuery* c = addTask(sheme, 3);
    EXPECT_EQ(a->Number(), 1);
    EXPECT_EQ(c->Number(), 3);
    EXPECT_EQ(b->ValidSensor, zorvchannel::kDownholeMask);
    EXPECT_EQ(sheme.Queries().ByNumber(2), b);
    EXPECT_EQ(sheme.Queries().ByNumber(4), nullptr);
    EXPECT_EQ(sheme.Queries().Item(-1), nullptr);
    sheme.Queries().Remove(a);
    EXPECT_EQ(b->Number(), 1);
    EXPECT_EQ(sheme.Queries().NumberOf(&alone), -1);
}

TEST(SchemesModel, ListHoldsThirtyTasks)
{
    TEDeviceZORV_U_Sheme sheme;
    for (int i = 0; i < 30; ++i) ASSERT_NE(sheme.NewQuery(), nullptr);
    EXPECT_EQ(sheme.NewQuery(), nullptr);
    EXPECT_EQ(sheme.AppendTaskRecord(TZORVTaskWords{}), nullptr);
    EXPECT_EQ(sheme.Queries().Count(), 30);
}

// Swapping moves the records between the task objects while the objects keep their places.
// Pointers held by a caller stay at the same number but show other settings: after swapping 1 and
// 3, one is still number 1 and now measures 64.
TEST(SchemesModel, SwapExchangesSettingsNotTasks)
{
    TEDeviceZORV_U_Sheme sheme;
    TEDeviceZORVQuery* one = addTask(sheme, 16);
    addTask(sheme, 32);
    TEDeviceZORVQuery* three = addTask(sheme, 64);
    one->Record.End.QueryE = 0xC0;
    EXPECT_TRUE(sheme.SwapQueries(1, 3));
    EXPECT_EQ(sheme.Task(0), one);
    EXPECT_EQ(sheme.Task(2), three);
    EXPECT_EQ(one->Record.Params.Measure, 64);
    EXPECT_EQ(three->Record.Params.Measure, 16);
    EXPECT_EQ(three->Record.End.QueryE, 0xC0);
    EXPECT_EQ(one->Number(), 1);
    EXPECT_FALSE(sheme.SwapQueries(1, 4));
}

TEST(SchemesModel, CopyingSchemesAndTasks)
{
    TEDeviceZORV_G_Sheme source;
    addTask(source, 8)->Record.Begin.ValueT = -20;
    addTask(source, 128);

    TEDeviceZORV_U_Sheme target;
    addTask(target, 1);
    // Source and target are different kinds, G and U, which is allowed within the family. The copy
    // replaces the target's list, so its earlier task does not remain in front of the two new
    // ones.
    target.CopyFrom(source);
    ASSERT_EQ(target.Queries().Count(), 2);
    EXPECT_EQ(target.Task(0)->Record.Params.Measure, 8) << "the old tasks are gone";
    EXPECT_EQ(target.Task(0)->Record, source.Task(0)->Record);
    EXPECT_NE(target.Task(0), source.Task(0));
    EXPECT_EQ(target.Task(1)->ValidSensor, zorvchannel::kWellheadMask) << "new tasks carry the target's mask";

    TOtherSheme other;
    // EXPECT_THROW cannot compare the message, so the exception is caught by hand. Without
    // ADD_FAILURE a call that throws nothing would pass unnoticed.
    try {
        target.CopyFrom(other);
        ADD_FAILURE() << "no exception";
    } catch (const EShemeError& e) {
        EXPECT_EQ(e.Message(), "TEDeviceZORVSheme.CopyFrom. Source is not TEDeviceZORVSheme");
    }
    // The type has to be checked before the old tasks are dropped, otherwise a refused copy would
    // cost the target its list.
    EXPECT_EQ(target.Queries().Count(), 2) << "the tasks stay untouched";

    TEDeviceZORVQuery q;
    q.CopyFrom(*source.Task(0));
    EXPECT_EQ(q.Record.Begin.ValueT, -20);
    TOtherQuery foreign;
    EXPECT_THROW(q.CopyFrom(foreign), EShemeError);
    try {
        q.CopyFrom(foreign);
    } catch (const EShemeError& e) {
        EXPECT_EQ(e.Message(), "TEDeviceZORVQuery.CopyFrom. Unknown source");
    }
}

TEST(SchemesModel, GenericSchemeHasNoStorage)
{
    struct Op {
        std::function<void(TCustomEmbeddedSheme&)> run;
        const char* message;
    };
    const Op ops[] = {
        {[](TCustomEmbeddedSheme& s) { s.Load(); }, "TCustomEmbeddedSheme.Load not override"},
        {[](TCustomEmbeddedSheme& s) { s.Save(); }, "TCustomEmbeddedSheme.Save not override"},
        {[](TCustomEmbeddedSheme& s) { s.DeleteStorage(); }, "TCustomEmbeddedSheme.DeleteStorage not override"},
    };
    TCustomEmbeddedSheme bare;
    for (const Op& op : ops) {
        try {
            op.run(bare);
            ADD_FAILURE() << op.message;
        } catch (const EShemeError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(op.message));
        }
    }
    EXPECT_FALSE(bare.FileName.isEmpty());
    EXPECT_FALSE(bare.ShemeUID.isNull());
    EXPECT_NE(bare.ShemeUID, TCustomEmbeddedSheme().ShemeUID);
}

TEST(SchemesModel, EditorFlowThroughTheHook)
{
    const QString dir = testsupport::scratchDir("schemes-edit");
    TEDeviceZORV_U_Sheme sheme;
    sheme.Folder = dir;
    sheme.Extension = "vl.escf";

    // No editor: nothing is added.
    SetShemeEditorHooks({});
    EXPECT_FALSE(sheme.EditQuery(nullptr));
    EXPECT_EQ(sheme.Queries().Count(), 0);
    EXPECT_EQ(sheme.Check(), -1);

    // The editor lambda captures both flags by reference, and the hooks outlive this scope unless
    // they are replaced. They are cleared at the end of the test, or a later edit would use dead
    // locals.
    bool answer = false;
    bool sawNew = false;
    SetShemeEditorHooks({[&](TEmbeddedSheme&, TEmbeddedQuery& q, bool isNew) {
                             sawNew = isNew;
                             static_cast<TEDeviceZORVQuery&>(q).Record.Params.Measure = 16;
                             return answer;
                         },
                         [](TEmbeddedSheme&) { return -2; }});
    // The hook has already set Measure in the new task when it answers false, so the task exists
    // before the editor opens and has to be taken out again on cancel.
    EXPECT_FALSE(sheme.EditQuery(nullptr));
    EXPECT_TRUE(sawNew);
    EXPECT_EQ(sheme.Queries().Count(), 0) << "a cancelled new task is removed again";

    answer = true;
    TEmbeddedQuery* created = nullptr;
    EXPECT_TRUE(sheme.EditQuery(nullptr, &created));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(sheme.Queries().Count(), 1);
    EXPECT_EQ(static_cast<TEDeviceZORVQuery*>(created)->ValidSensor, zorvchannel::kWellheadMask);
    EXPECT_TRUE(QFileInfo::exists(sheme.FullPath())) << "OK saves the scheme";
    EXPECT_EQ(sheme.Check(), -2);

    // Editing an existing task and deleting it.
    static_cast<TEDeviceZORVQuery*>(created)->ValidSensor = 0;
    EXPECT_TRUE(sheme.EditQuery(created));
    EXPECT_FALSE(sawNew);
    EXPECT_EQ(static_cast<TEDeviceZORVQuery*>(created)->ValidSensor, zorvchannel::kWellheadMask);
    EXPECT_EQ(sheme.DeleteQuery(created), shemecode::kOk);
    TEDeviceZORV_U_Sheme reread;
    reread.Folder = dir;
    // A new scheme makes up its own file name, so folder, name and extension are all set to reach
    // the file saved before. Finding no task in it shows that DeleteQuery saved the scheme by
    // itself.
    reread.FileName = sheme.FileName;
    reread.Extension = "vl.escf";
    EXPECT_EQ(reread.Load(), shemecode::kOk);
    EXPECT_EQ(reread.Queries().Count(), 0);
    SetShemeEditorHooks({});
}

struct CountCase {
    const char* name;
    std::vector<TEDeviceZORVQueryRecord> tasks;
    std::int64_t expect;
};

TEDeviceZORVQueryRecord stopAfter(std::uint16_t condition, std::int32_t value, std::int32_t unit,
                                  std::int32_t period = 1, std::int32_t periodUnit = 2)
{
    TEDeviceZORVQueryRecord r;
    r.Params.Period = period;
    r.Params.PeriodUOM = periodUnit;
    r.End.Condition = condition;
    r.End.Value = value;
    r.End.ValueUOM = unit;
    return r;
}

TEST(SchemesModel, MeasurementCountEstimate)
{
    // A cycle stop adds its count, and a duration adds its length divided by the period: 2 hours
    // at 1 s give 7200, and 3 hours at 90 s give 10800 / 90 = 120. A zero period adds nothing, as
    // there is nothing to divide by. One task without end makes the whole result -1, whether it
    // stands first or later.
    const CountCase cases[] = {
        {"no task", {}, 0},
        {"first task works forever", {stopAfter(1, 0, 2), stopAfter(2, 10, 0)}, -1},
        {"cycles", {stopAfter(2, 100, 0)}, 100},
        {"cycles then a duration", {stopAfter(2, 100, 0), stopAfter(4, 2, 4)}, 100 + 7200},
        {"duration with a 90 s period", {stopAfter(4, 3, 4, 90, 2)}, 120},
        {"duration over a 0 ms period adds nothing", {stopAfter(4, 2, 4, 0, 2)}, 0},
        {"a later forever task", {stopAfter(2, 5, 0), stopAfter(1, 0, 0)}, -1},
        {"calendar stop adds nothing", {stopAfter(8, 812345678, 0)}, 0},
    };
    for (const CountCase& c : cases) {
        TEDeviceZORV_G_Sheme sheme;
        for (const auto& r : c.tasks) static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = r;
        EXPECT_EQ(sheme.MeasureCountEstimate(), c.expect) << c.name;
    }
}

TEST(SchemesModel, RemainingDaysEstimate)
{
    TEDeviceZORV_G_Sheme sheme;
    EXPECT_EQ(sheme.RemainingDaysEstimate(1000000), 0.0);
    TEDeviceZORVQuery* q = addTask(sheme, 248);
    q->Record.Params.Period = 10;
    q->Record.Params.PeriodUOM = 2;
    // Measure stays at 248 and only Write varies. A cycle costs 1.43 at least; bits 8 and 128 add
    // 0.11 once as a group, and bits 16, 32 and 64 add 11 once as a group, so 248 costs 1.43 +
    // 0.11 + 11 = 12.54.
    struct {
        std::int32_t write;
        double perCycle;
    } const cases[] = {{0, 1.43}, {8, 1.54}, {128, 1.54}, {16, 12.43}, {96, 12.43}, {248, 12.54}};
    for (const auto& c : cases) {
        // With a period of 10 s the expected value comes down to 1000 / perCycle: about 699.3 days
        // with nothing written and 79.7 with everything.
        q->Record.Params.Write = c.write;
        EXPECT_NEAR(sheme.RemainingDaysEstimate(8640000), 8640000 / c.perCycle * 10 / 86400, 1e-9) << c.write;
    }
}

TEST(SchemesModel, TaskStoredWithAMeasurement)
{
    TEDeviceZORVQuery q(zorvchannel::kDownholeMask);
    q.Record.Params = {248, 56, 30, 2};
    q.Record.Begin = {8, 600, 2, 0x82, -20, 1, 15, 4};
    q.Record.End = {4, 2, 4, 0xC0, 4, 90, 1, 25, 1, 0x41};
    TStorage storage;
    ASSERT_EQ(q.SaveToStorage(storage), 0);
    // The three parts of the record have 22 fields. Two of them are not stored, and the sensor
    // mask is stored as well, which gives 22 - 2 + 1 = 21 chunks.
    EXPECT_EQ(storage.Chunks.Count(), 21);
    EXPECT_EQ(storage.Chunks.Find(4006)->Size(), 2);
    EXPECT_EQ(storage.Chunks.Find(4009)->Size(), 4);

    TEDeviceZORVQuery back;
    ASSERT_EQ(back.LoadFromStorage(storage), 0);
    EXPECT_EQ(back.ValidSensor, zorvchannel::kDownholeMask);
    EXPECT_EQ(back.Record.Params, q.Record.Params);
    EXPECT_EQ(back.Record.Begin.TimeUOM, 0) << "the delay's unit is not stored";
    EXPECT_EQ(back.Record.End.QueryB, 0) << "QueryB is not stored";
    back.Record.Begin.TimeUOM = 2;
    EXPECT_EQ(back.Record.Begin, q.Record.Begin);
    back.Record.End.QueryB = 0x41;
    EXPECT_EQ(back.Record.End, q.Record.End);

    // A short or missing chunk leaves its field alone.
    storage.Chunks.Find(4004)->SetData(QByteArray(2, '\x01'));
    TEDeviceZORVQuery partial;
    partial.Record.Params.Period = 77;
    partial.LoadFromStorage(storage);
    EXPECT_EQ(partial.Record.Params.Period, 77);
    EXPECT_EQ(partial.Record.Params.Measure, 248);
}

}  // namespace
