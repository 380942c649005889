// The texts of a gauge-family task (grid lines, description, diagram box), the check dialog's rows
// and the editor's range checks.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The base record measures and writes nothing, has a period of 30 s, starts at once and never
// stops. The unit codes are filled in because values are printed by them; each case then changes
// just what it tests.
TEDeviceZORVQueryRecord task()
{
    TEDeviceZORVQueryRecord r;
    r.Params = {0, 0, 30, 2};
    r.Begin.Condition = 1;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValuePUOM = 1;
    r.End.Condition = 1;
    r.End.ValueUOM = 2;
    r.End.ValueTUOM = 1;
    r.End.ValuePUOM = 1;
    return r;
}

struct LineCase {
    std::int32_t measure, write;
    const char* form1;
    const char* form2;
};

TEST(SchemesTexts, GridLinesInTheirChannelOrders)
{
    // The two forms list the channels in different orders: GridLine puts PWR last, GridLine2 puts
    // it first. The bits are 8 for PWR, 16 for T, 32 and 64 for P and 128 for HR, and a star marks
    // a channel that is both measured and written. With Measure 248 and Write 16 | 128, T and HR
    // get the star while P and PWR do not.
    const LineCase cases[] = {
        {0, 0, "---", "#3 : --- (30 секунд)"},
        {120, 0, "T, P, PWR", "#3 : PWR, T, P (30 секунд)"},
        {120, 120, "T*, P*, PWR*", "#3 : PWR*, T*, P* (30 секунд)"},
        {248, 16 | 128, "T*, P, HR*, PWR", "#3 : PWR, T*, P, HR* (30 секунд)"},
        {32, 96, "P*", "#3 : P* (30 секунд)"},    // one pressure bit is enough
        {16, 32, "T", "#3 : T (30 секунд)"},      // written without being measured: not written
    };
    for (const LineCase& c : cases) {
        TEDeviceZORVQueryRecord r = task();
        r.Params.Measure = c.measure;
        r.Params.Write = c.write;
        EXPECT_EQ(zorvtask::GridLine(r), u(c.form1)) << c.measure << "/" << c.write;
        EXPECT_EQ(zorvtask::GridLine2(r, 3), u(c.form2)) << c.measure << "/" << c.write;
    }
}

TEST(SchemesTexts, PeriodThatCannotBeWrittenIsZero)
{
    // 90 s is split into 1 minute 30 seconds. An unknown unit and a zero length both end as a
    // plain 0 without a unit.
    TEDeviceZORVQueryParams p{16, 0, 90, 2};
    EXPECT_EQ(zorvtask::PeriodText(p), u("1 минута 30 секунд"));
    p.PeriodUOM = 9;
    EXPECT_EQ(zorvtask::PeriodText(p), u("0"));
    p = {16, 0, 0, 2};
    EXPECT_EQ(zorvtask::PeriodText(p), u("0"));
}

TEST(SchemesTexts, CalendarMomentIsWallTimeSince2000)
{
    EXPECT_EQ(zorvtask::CalendarText(0), u("01/01/2000 00:00"));
    // One day, one hour and two minutes after the start of 2000 is 2 January 01:02. The text
    // counts straight from that midnight with no time zone shift, so it must not depend on the
    // zone of the machine.
    EXPECT_EQ(zorvtask::CalendarText(86400 + 3600 + 120), u("02/01/2000 01:02"));
}

struct DescCase {
    const char* name;
    std::function<void(TEDeviceZORVQueryRecord&)> change;
    int number;
    // Number of leading groups to print, in the order start, work, stop, break. A larger value
    // such as 9 prints all that apply.
    int groups;
    const char* text;
};

TEST(SchemesTexts, DescriptionByGroups)
{
    // In the expected texts a backspace character opens a group heading and tabs give the depth.
    // The task number matters for the calendar start: it is described on task 1 only, and a zero
    // Time there means the date is asked before the run. QueryE decides the heading of a stop
    // group that ends: 0xC0 goes to the next task, 0x44 is 0x40 plus number 4, and without 0x40
    // the task just finishes.
    const DescCase cases[] = {
        {"at once", [](auto&) {}, 1, 1, "\bНачать выполнение задания\n\tсразу после запуска"},
        {"delay", [](auto& r) { r.Begin = {8, 90, 3, 0, 0, 1, 0, 1}; }, 2, 1,
         "\bНачать выполнение задания\n\tчерез 1 час 30 минут после запуска"},
        {"calendar on task 1", [](auto& r) { r.Begin.Condition = 2; r.Begin.Time = 86400; }, 1, 1,
         "\bНачать выполнение задания\n\tпо календарю\n\t\t02/01/2000 00:00"},
        {"calendar asked", [](auto& r) { r.Begin.Condition = 2; }, 1, 1,
         "\bНачать выполнение задания\n\tпо календарю\n\t\tс запросом время/дата перед запуском"},
        {"calendar only on task 1", [](auto& r) { r.Begin.Condition = 2; }, 2, 1, "\bНачать выполнение задания"},
        {"sensors and time",
         [](auto& r) {
             r.Begin.Condition = 1 | 4;
             // Bit 1 is temperature above, bit 8 is pressure below, and 0x80 joins the two with И;
             // without it they are joined with ИЛИ, as the BoxSummary test shows. The immediate
             // start and the sensor start are themselves alternatives. Pressure unit 4 is bar, so
             // 10 is printed with its value in MPa, 1.00, in brackets.
             r.Begin.Sensor = 1 | 8 | 0x80;
             r.Begin.ValueT = 40;
             r.Begin.ValueP = 10;
             r.Begin.ValuePUOM = 4;
         },
         1, 1,
         "\bНачать выполнение задания\n\tсразу после запуска\n\tИЛИ\n\tпри изменении температуры больше 40.00 °C\n\tИ\n"
         "\tпри изменении давления меньше 10.00 бар (1.00 МПа)"},
        {"pressure in MPa has no bracket",
         [](auto& r) { r.Begin = {4, 0, 0, 4, 0, 1, 1500, 1}; }, 1, 1,
         "\bНачать выполнение задания\n\tпри изменении давления больше 1,500.00 МПа"},
        {"work", [](auto& r) { r.Params = {16 | 32 | 64, 16, 30, 2}; }, 1, 2,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tс интервалом 30 секунд\n"
         "\tвыполнять измерение каналов:\n\t\t• Температура (с записью в память)\n\t\t• Давление"},
        {"no measuring", [](auto&) {}, 1, 2,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений"},
        {"forever", [](auto&) {}, 1, 3,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bРаботать бесконечно\n\t\t• запись данных по кругу\n\t\t• новые измерения замещают старые\n"
         "\t\t• авто создание измерения каждые сутки"},
        {"one cycle then next", [](auto& r) { r.End.Condition = 2; r.End.Value = 1; r.End.QueryE = 0xC0; }, 1, 3,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bПерейти к следующему заданию\n\tпосле выполнения 1 цикла измерений"},
        {"cycles then task 4", [](auto& r) { r.End.Condition = 2; r.End.Value = 5; r.End.QueryE = 0x44; }, 1, 3,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bПерейти к заданию  № 4\n\tпосле выполнения 5 циклов измерений"},
        {"duration then finish", [](auto& r) { r.End.Condition = 4; r.End.Value = 2; r.End.ValueUOM = 5; }, 1, 3,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bЗавершить работу задания\n\tспустя 2 дня"},
        {"break by temperature",
         [](auto& r) {
             // 0x10 adds the break by sensor to the endless stop, so both the third and the fourth
             // group appear. QueryB, not QueryE, names where the break leads: 0xC0 gives the next
             // task.
             r.End.Condition = 1 | 0x10;
             r.End.Sensor = 2;
             r.End.ValueT = -20;
             r.End.QueryB = 0xC0;
         },
         1, 4,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bРаботать бесконечно\n\t\t• запись данных по кругу\n\t\t• новые измерения замещают старые\n"
         "\t\t• авто создание измерения каждые сутки\n\bПерейти к следующему заданию\n"
         "\tпри изменении температуры меньше -20.00 °C"},
        {"no break group without sensor bits", [](auto&) {}, 1, 9,
         "\bНачать выполнение задания\n\tсразу после запуска\n\bВо время работы\n\tне выполнять измерений\n"
         "\bРаботать бесконечно\n\t\t• запись данных по кругу\n\t\t• новые измерения замещают старые\n"
         "\t\t• авто создание измерения каждые сутки"},
    };
    for (const DescCase& c : cases) {
        TEDeviceZORVQueryRecord r = task();
        c.change(r);
        EXPECT_EQ(zorvtask::Description(r, c.number, c.groups), u(c.text)) << c.name;
    }
}

TEST(SchemesTexts, BoxSummary)
{
    TEDeviceZORVQueryRecord r = task();
    // With nothing measured the box ends at the dashes and leaves out the interval line.
    EXPECT_EQ(zorvtask::BoxSummary(r, 2), u("Задание № 2\nЗапуск\n\tсразу\n---"));
    r.Begin = {4, 0, 0, 1 | 4, 25, 1, 3, 1};
    r.Params = {16 | 32, 16, 10, 3};
    EXPECT_EQ(zorvtask::BoxSummary(r, 1),
              u("Задание № 1\nЗапуск\n\tТ > 25.00 °C ИЛИ P > 3.00 МПа\nИзмерять\n\tT*, P\nИнтервал 10 минут"));
}

TEST(SchemesTexts, CheckRowsCarryTheCheckMessages)
{
    TEDeviceZORV_G_Sheme sheme;
    TEDeviceZORVQueryRecord good = task();
    good.Params = {120, 120, 1, 2};
    // The copy differs only in its start condition, so the error in the second row can come from
    // nothing else.
    TEDeviceZORVQueryRecord bad = good;
    bad.Begin.Condition = 0;
    auto* a = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    a->Record = good;
    auto* b = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    b->Record = bad;
    const std::vector<zorvtask::TCheckRow> rows = zorvtask::CheckRows(sheme);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].params, u("T*, P*, PWR*"));
    EXPECT_TRUE(rows[0].result.isEmpty());
    EXPECT_EQ(rows[1].severity, -1);
    EXPECT_TRUE(rows[1].result.contains(u("Необходимо задать условие для начала работы задания")));
}

TEST(SchemesTexts, EditorRanges)
{
    using zorvtask::TEditField;
    // The limits themselves are accepted: -55 to 150 for temperature, 1 to 1000 for pressure, 0 to
    // 30 for a task number. The upper end of the last one equals the number of tasks a scheme can
    // hold.
    const struct {
        TEditField field;
        double value;
        bool ok;
    } cases[] = {
        {TEditField::kTemperature, -55, true}, {TEditField::kTemperature, -55.01, false},
        {TEditField::kTemperature, 150, true}, {TEditField::kTemperature, 150.5, false},
        {TEditField::kPressure, 1, true},      {TEditField::kPressure, 0.9, false},
        {TEditField::kPressure, 1000, true},   {TEditField::kPressure, 1001, false},
        {TEditField::kTaskNumber, 0, true},    {TEditField::kTaskNumber, 30, true},
        {TEditField::kTaskNumber, 31, false},  {TEditField::kTaskNumber, -1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvtask::InEditRange(c.field, c.value), c.ok) << int(c.field) << " " << c.value;
}

}  // namespace
