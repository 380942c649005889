// Validation of a gauge-family task: every rule with its message and severity, and the groups.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Check.h"
#include "unitSchemes_IniLayout.h"
#include "unitSchemes_Validate.h"
#include "unitCore_IniFile.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// This record passes all four groups of rules: period 1 s, the same channels measured and written,
// an immediate start and no end. The cases start from it, so when a rule is added this record has
// to satisfy it, or unrelated cases will fail.
TEDeviceZORVQueryRecord goodTask()
{
    TEDeviceZORVQueryRecord r;
    r.Params = {120, 120, 1, 2};
    r.Begin.Condition = 1;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValuePUOM = 1;
    r.End.Condition = 1;
    r.End.ValueUOM = 2;
    r.End.ValueTUOM = 1;
    r.End.ValuePUOM = 1;
    return r;
}

QString u(const char* s) { return QString::fromUtf8(s); }

// The limits are inclusive: 100 ms and 24 hours pass, 50 ms and 25 hours do not. Unit 0 passes the
// unit rule but gives no usable length, so it ends in this message too.
const char* const kPeriodRange =
    "Дискретность измерений должна находиться в диапазоне:\n\tминимум: 100 мсек\n\tмаксимум: 1 день";
// Applies only when the stop condition includes a duration: 30 s fails, 60 s and 30 days pass, 31
// days fails, while a stop after 5 cycles is not held against it. The case with every known stop
// bit includes the duration bit, hence its Value of 60.
const char* const kDurationRange =
    "Интервал работы задания должен находиться в диапазоне:\n\tминимум: 1 минута\n\tмаксимум: 30 день";

struct Case {
    const char* name;
    std::function<void(TEDeviceZORVQueryRecord&)> change;
    int groups;
    zorvtask::TValidateContext where;
    // -1 is an error, 1 a warning and 0 a pass. The result is not the largest number: an error
    // wins over a warning, though the messages of both are kept.
    int severity;
    std::vector<const char*> messages;
};

TEST(SchemesValidate, RulesMessagesAndSeverities)
{
    // A context is the task's number and the count of tasks in the scheme. The exit rules need
    // both to tell whether the target exists, whether it is the task itself and whether a next one
    // follows.
    const zorvtask::TValidateContext first{1, 3};
    const zorvtask::TValidateContext second{2, 3};
    const zorvtask::TValidateContext last{3, 3};
    const zorvtask::TValidateContext outside{-1, 3};
    // Conditions are bit sets. 0x10 is no start bit, so alone it means both nothing set and
    // something unknown; 99 is 0x63, where bits 1 and 2 are known, so only the unknown ones are
    // reported. In an exit byte 0x40 means go to a task, 0xC0 means the next one, and the low bits
    // hold a number: 0x45 is task 5, missing among 3, a warning, while 0x42 in task 2 points to
    // itself, an error. 0x40 alone carries number 0, which gives two messages. Without 0x40 the
    // number is ignored.
    const Case cases[] = {
        {"a clean task", [](auto&) {}, 4, first, 0, {}},
        {"no start condition", [](auto& r) { r.Begin.Condition = 0; }, 1, first, -1,
         {"Необходимо задать условие для начала работы задания"}},
        {"a start bit the gauge does not know, alone", [](auto& r) { r.Begin.Condition = 0x10; }, 1, first, -1,
         {"Необходимо задать условие для начала работы задания", "Неизвестное условие начала работы задания"}},
        {"start Condition=99", [](auto& r) { r.Begin.Condition = 99; }, 1, first, -1,
         {"Неизвестное условие начала работы задания"}},
        {"stop Condition=99", [](auto& r) { r.End.Condition = 99; }, 3, first, -1,
         {"Неизвестное условие завершения задания"}},
        {"every known stop bit", [](auto& r) { r.End.Condition = 0x1F; r.End.Value = 60; }, 3, first, 0, {}},
        {"start temperature unit", [](auto& r) { r.Begin.ValueTUOM = 2; }, 1, first, -1,
         {"Неверная единица измерения температуры при запуске"}},
        {"start temperature unit 0 is allowed", [](auto& r) { r.Begin.ValueTUOM = 0; }, 4, first, 0, {}},
        {"start pressure unit", [](auto& r) { r.Begin.ValuePUOM = 6; }, 1, first, -1,
         {"Неверная единица измерения давления при запуске"}},
        {"start pressure unit 5", [](auto& r) { r.Begin.ValuePUOM = 5; }, 4, first, 0, {}},
        {"period unit", [](auto& r) { r.Params.PeriodUOM = 6; }, 2, first, -1,
         {"Неверная единица измерения времени при измерениях"}},
        {"period of 50 ms", [](auto& r) { r.Params = {120, 120, 50, 1}; }, 2, first, -1, {kPeriodRange}},
        {"period of 100 ms", [](auto& r) { r.Params = {120, 120, 100, 1}; }, 2, first, 0, {}},
        {"period of 1 day", [](auto& r) { r.Params = {120, 120, 24, 4}; }, 2, first, 0, {}},
        {"period of 25 hours", [](auto& r) { r.Params = {120, 120, 25, 4}; }, 2, first, -1, {kPeriodRange}},
        {"period unit 0", [](auto& r) { r.Params.PeriodUOM = 0; }, 2, first, -1, {kPeriodRange}},
        {"nothing measured", [](auto& r) { r.Params.Measure = 0; }, 2, first, -1, {"Каналы измерений не выбраны"}},
        {"nothing written is a warning", [](auto& r) { r.Params.Write = 0; }, 2, first, 1,
         {"Каналы записи не выбраны"}},
        {"an error wins over a warning", [](auto& r) { r.Params.Measure = 0; r.Params.Write = 0; }, 2, first, -1,
         {"Каналы измерений не выбраны", "Каналы записи не выбраны"}},
        {"stop unit", [](auto& r) { r.End.ValueUOM = 7; }, 3, first, -1,
         {"Неверная единица измерения времени при завершении задания"}},
        {"duration of 30 s", [](auto& r) { r.End.Condition = 4; r.End.Value = 30; }, 3, first, -1, {kDurationRange}},
        {"duration of 1 minute", [](auto& r) { r.End.Condition = 4; r.End.Value = 60; }, 3, first, 0, {}},
        {"duration of 30 days",
         [](auto& r) { r.End.Condition = 4; r.End.Value = 30; r.End.ValueUOM = 5; }, 3, first, 0, {}},
        {"duration of 31 days",
         [](auto& r) { r.End.Condition = 4; r.End.Value = 31; r.End.ValueUOM = 5; }, 3, first, -1, {kDurationRange}},
        {"a cycle count is not a duration", [](auto& r) { r.End.Condition = 2; r.End.Value = 5; }, 3, first, 0, {}},
        {"exit without a number names no task either", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0x40; }, 3, first, -1,
         {"Не указан номер задания для перехода", "Задание для перехода не найдено"}},
        {"exit to itself", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0x42; }, 3, second, -1,
         {"Задание для перехода на это же задание"}},
        {"exit to a task that is not there", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0x45; }, 3, first, 1,
         {"Задание для перехода не найдено"}},
        {"exit to task 3", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0x43; }, 3, first, 0, {}},
        {"next task from the middle", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0xC0; }, 3, second, 0, {}},
        {"next task from the last", [](auto& r) { r.End.Condition = 2; r.End.QueryE = 0xC0; }, 3, last, 1,
         {"Задание для перехода не найдено"}},
        {"next task of a task outside the list", [](auto& r) { r.End.QueryE = 0xC0; }, 3, outside, 1,
         {"Задание для перехода не найдено"}},
        {"an exit without 0x40 finishes the task", [](auto& r) { r.End.QueryE = 0x05; }, 3, first, 0, {}},
        {"break temperature unit", [](auto& r) { r.End.ValueTUOM = 3; }, 4, first, -1,
         {"Неверная единица измерения температуры при прерывании задания"}},
        {"break pressure unit", [](auto& r) { r.End.ValuePUOM = -1; }, 4, first, -1,
         {"Неверная единица измерения давления при прерывании задания"}},
        {"break exit to itself", [](auto& r) { r.End.QueryB = 0x41; }, 4, first, -1,
         {"Задание для перехода на это же задание"}},
        {"break exit next from the last", [](auto& r) { r.End.QueryB = 0xC0; }, 4, last, 1,
         {"Задание для перехода не найдено"}},
        // Groups: later groups are not looked at.
        {"start only", [](auto& r) { r.Params.Measure = 0; r.End.ValueUOM = 9; }, 1, first, 0, {}},
        {"up to work", [](auto& r) { r.End.QueryE = 0x40; }, 2, first, 0, {}},
        {"up to stop", [](auto& r) { r.End.QueryB = 0x40; r.End.ValueTUOM = 5; }, 3, first, 0, {}},
        {"none", [](auto& r) { r.Begin.Condition = 0; }, 0, first, 0, {}},
        {"more than four groups check all", [](auto& r) { r.End.QueryB = 0x40; }, 5, first, -1,
         {"Не указан номер задания для перехода", "Задание для перехода не найдено"}},
        {"both exits without a number", [](auto& r) { r.End.QueryE = 0x40; r.End.QueryB = 0x80 | 0x40 | 0x3F; }, 4, last, -1,
         {"Не указан номер задания для перехода", "Задание для перехода не найдено", "Задание для перехода не найдено"}},
        {"messages in rule order",
         [](auto& r) { r.Begin.Condition = 0; r.Params.Write = 0; r.End.QueryB = 0xC0; }, 4, last, -1,
         {"Необходимо задать условие для начала работы задания", "Каналы записи не выбраны",
          "Задание для перехода не найдено"}},
    };
    for (const Case& c : cases) {
        TEDeviceZORVQueryRecord r = goodTask();
        c.change(r);
        const TQueryValidation v = zorvtask::Validate(r, c.groups, c.where);
        EXPECT_EQ(v.severity, c.severity) << c.name;
        QStringList expected;
        for (const char* m : c.messages) expected << u(m);
        // Whole lists are compared, so an extra message or another order fails as well. Messages
        // follow the order start, work, stop, break, whatever their severity.
        EXPECT_EQ(v.messages, expected) << c.name;
        EXPECT_EQ(v.Text(), expected.join('\n')) << c.name;
    }
}

// Validate takes the number and the count from the scheme the task sits in. The same exit 0xC0 is
// fine in task 2 of 3 and a warning in task 3, because nothing follows it.
TEST(SchemesValidate, TaskKnowsItsPlaceInTheScheme)
{
    TEDeviceZORV_U_Sheme sheme;
    for (int i = 0; i < 3; ++i) static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = goodTask();
    sheme.Task(2)->Record.End.QueryE = 0xC0;
    sheme.Task(1)->Record.End.QueryE = 0xC0;
    EXPECT_EQ(sheme.Task(1)->Validate(querygroup::kAll).severity, 0);
    const TQueryValidation last = sheme.Task(2)->Validate(querygroup::kAll);
    EXPECT_EQ(last.severity, 1);
    EXPECT_EQ(last.Text(), u("Задание для перехода не найдено"));

    TEDeviceZORVQuery alone(zorvchannel::kWellheadMask);
    alone.Record = goodTask();
    alone.Record.End.QueryE = 0x41;  // task 1 of no scheme
    // Outside a scheme the number is -1, so an exit to task 1 is not an exit to itself, which
    // would be an error, but one to a task that is not there, a warning.
    EXPECT_EQ(alone.Validate(querygroup::kAll).severity, 1);
}

}  // namespace

namespace {

TEST(SchemesValidate, TaskReadFromTheGaugeIsCheckedLikeAnyOther)
{
    TEDeviceZORV_G_Sheme sheme;
    TZORVTaskWords words{};
    words[0] = 248;
    words[1] = 248;
    words[3] = 50;      // 50 ms
    words[4] = 1;
    words[10] = 0x02;   // cycles
    words[12] = 10;
    // The scheme holds just this one task, so task 7 is missing and a warning joins the error
    // about the 50 ms period. The error decides the severity.
    words[13] = 0x47;   // go to task 7
    TEDeviceZORVQuery* task = sheme.AppendTaskRecord(words);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->ValidSensor, zorvchannel::kDownholeMask);
    const TQueryValidation v = task->Validate(querygroup::kAll);
    EXPECT_EQ(v.severity, -1);
    ASSERT_EQ(v.messages.size(), 2);
    EXPECT_TRUE(v.messages[0].startsWith(u("Дискретность измерений")));
    EXPECT_EQ(v.messages[1], u("Задание для перехода не найдено"));
}

}  // namespace

namespace {

// A scheme file of `tasks` good tasks (one changed by `change`), read back as the commands read it.
std::unique_ptr<TEDeviceZORV_U_Sheme> fileOf(const QString& name, int tasks,
                                             const std::function<void(TEDeviceZORVQueryRecord&)>& change = {})
{
    const QString folder = testsupport::scratchDir(name);
    // Used only for its kind: the file needs the DeviceUID of the scheme type that will load it.
    TEDeviceZORV_U_Sheme kind;
    TIniFile ini(folder + QStringLiteral("/S.ESCF"));
    ini.WriteString(shemefile::SectionCommon(), QStringLiteral("DeviceUID"), kind.OwnKind().toString());
    ini.WriteString(shemefile::SectionCommon(), QStringLiteral("Name"), name);
    // Sections are written straight to the file because a scheme object refuses a 31st task, and
    // the cut on loading needs exactly such a file. With tasks at 0 only the common section is
    // written.
    for (int n = 1; n <= tasks; ++n) {
        TEDeviceZORVQueryRecord r = goodTask();
        if (n == 1 && change) change(r);
        shemefile::WriteTask(ini, n, r);
    }
    // The text must be on disk before Load opens the file under the same path.
    EXPECT_TRUE(ini.UpdateFile());
    auto sheme = std::make_unique<TEDeviceZORV_U_Sheme>();
    sheme->Folder = folder;
    sheme->FileName = QStringLiteral("S.ESCF");
    // FileName already carries the ending, so Extension is emptied to keep the path equal to the
    // file written above.
    sheme->Extension.clear();
    // Load succeeds even with 0 or 31 task sections; judging the number of tasks is left to
    // CheckSheme.
    EXPECT_EQ(sheme->Load(), 0);
    return sheme;
}

TEST(SchemesCheck, OneVerdictForTheWholeScheme)
{
    struct Case {
        const char* what;
        int tasks;
        std::function<void(TEDeviceZORVQueryRecord&)> change;
        bool acceptCut;
        int errors;
        const char* verdict;
    };
    // acceptCut changes how lost sections are treated: the same file of 31 tasks gives either an
    // error or a plain note, and with the note the verdict is still ok. Warnings leave errors at
    // 0, so a scheme with nothing written has the verdict warnings and yet Ok() is true. A scheme
    // with no task is an error although no single task has failed.
    const Case cases[] = {
        {"one good task", 1, {}, false, 0, "ok"},
        {"no task", 0, {}, false, 1, "errors"},
        {"thirty tasks", 30, {}, false, 0, "ok"},
        {"31 tasks are cut: an error", 31, {}, false, 1, "errors"},
        {"31 tasks, the cut accepted", 31, {}, true, 0, "ok"},
        {"a period of 25 hours", 1, [](auto& r) { r.Params = {120, 120, 25, 4}; }, false, 1, "errors"},
        {"start Condition=99", 2, [](auto& r) { r.Begin.Condition = 99; }, false, 1, "errors"},
        {"nothing written", 1, [](auto& r) { r.Params.Write = 0; }, false, 0, "warnings"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own folder name, check0, check1 and so on, so the shared
        // file name S.ESCF does not collide.
        auto sheme = fileOf(QStringLiteral("check%1").arg(n++), c.tasks, c.change);
        const zorvtask::TShemeCheck check = zorvtask::CheckSheme(*sheme, c.acceptCut);
        EXPECT_EQ(check.errors, c.errors) << c.what;
        EXPECT_EQ(check.Verdict(), QString::fromUtf8(c.verdict)) << c.what;
        EXPECT_EQ(check.Ok(), c.errors == 0) << c.what;
        EXPECT_EQ(int(check.tasks.size()), std::min(c.tasks, 30)) << c.what;
        if (c.tasks > 30) {
            // The text about the cut goes to one of two lists, depending on acceptCut. It counts
            // the sections left out, 31 - 30 = 1.
            const QStringList& said = c.acceptCut ? check.schemeNotes : check.schemeErrors;
            ASSERT_EQ(said.size(), 1) << c.what;
            EXPECT_TRUE(said[0].contains(QStringLiteral("1 task section"))) << said[0].toStdString();
        }
    }
}

}  // namespace
