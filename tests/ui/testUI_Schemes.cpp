// The scheme windows off screen: the task editor (loading a task into the controls, building it
// back, the enabling and channel rules, cancel), the check dialog's rows, the diagram's boxes and
// arrows, and the library window on a scratch folder (create, rename, delete, tasks, settings,
// unreadable files).
#include "unitEDevice_MFD_ZORV_Sheme_Check.h"
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Diagram.h"
#include "unitSchemes_DiagramView.h"
#include "unitSchemes_EditParams.h"
#include "unitSchemes_FolderCheck.h"
#include "unitSchemes_Library.h"
#include "unitTestSupport.h"

#include "unitConfig_Sections.h"
#include "unitCore_IniFile.h"
#include "unitSchemes_Texts.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

// GoogleTest finds PrintTo through argument-dependent lookup, so the overload must sit in the
// namespace of QString. The macros open that namespace when Qt was built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Failures print the text, not its code units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Expected texts are Russian literals in the source, so the file has to stay encoded as UTF-8 for
// the comparisons to match.
QString u(const char* s) { return QString::fromUtf8(s); }

// Baseline record the other cases start from: all channels measured, one written, a reading every
// 30 seconds, an immediate start and a stop after 10 cycles that goes on to the next task. In a
// scheme with one task that exit leads nowhere, so a case that wants no messages must clear
// End.QueryE first.
TEDeviceZORVQueryRecord goodTask()
{
    TEDeviceZORVQueryRecord r;
    // The order is Measure, Write, Period, PeriodUOM. Measure 248 is 8 (PWR) + 16 (T) + 32 + 64
    // (both bits of P) + 128 (HR); Write 16 stores T alone.
    r.Params = {248, 16, 30, 2};
    r.Begin.Condition = 1;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValuePUOM = 1;
    r.End.Condition = 2;
    r.End.Value = 10;
    r.End.ValueUOM = 1;
    // An exit is a mode plus a task number: 0xC0 is the next task, 0x40 + n is a jump to task n
    // (0x41 is task 1), and 0 finishes the work.
    r.End.QueryE = 0xC0;
    r.End.ValueTUOM = 1;
    r.End.ValuePUOM = 1;
    return r;
}

// Collects the message texts instead of letting a box stop the test. The hook is shared by the
// whole program and holds this object's address, so the catcher must stay in place while installed
// and is meant to be used one at a time.
struct BoxCatcher {
    std::vector<QString> texts;
    BoxCatcher() { uibox::SetHook([this](uibox::Kind, const QString& t) { texts.push_back(t); }); }
    // Without this the hook would go on writing into a destroyed vector in the tests that follow.
    ~BoxCatcher() { uibox::SetHook({}); }
};

// Round trip through the controls: the constructor loads the record, Rebuild composes it again
// from the widgets, and equality shows that no field is lost or changed on the way. The second
// task is used so that the number in the title is seen to come from its position.
TEST(UISchemesEdit, ExistingTaskLoadsAndBuildsBackTheSameRecord)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* a = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    auto* b = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    a->Record = goodTask();
    TEDeviceZORVQueryRecord r = goodTask();
    // Condition 8 | 4 is a delay or a sensor start. Sensor 2 | 4 | 0x80 means T below, P above,
    // and both required at once, which is why startDelay, startTBelow and startAnd are expected to
    // be checked.
    r.Begin = {8 | 4, 90, 3, 2 | 4 | 0x80, -20, 1, 50, 2};
    r.Params = {16 | 32 | 64 | 128, 16 | 128, 5, 3};
    // Condition 4 | 0x10 is a stop by running time plus a break by sensor. Exit 0x41 must show as
    // "go to" with number 1, sensor bit 8 is P below, and the final 0xC0 is the break exit, kept
    // apart from the stop exit.
    r.End = {4 | 0x10, 12, 4, 0x41, 8, 0, 1, 700, 1, 0xC0};
    b->Record = r;
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*b);
    EXPECT_FALSE(editor.IsNewTask());
    EXPECT_EQ(editor.windowTitle(), u("Изменение задания № 2"));
    editor.Rebuild();
    EXPECT_EQ(b->Record, r);
    EXPECT_TRUE(editor.startDelay->isChecked());
    EXPECT_TRUE(editor.startTBelow->isChecked());
    EXPECT_TRUE(editor.startAnd->isChecked());
    EXPECT_TRUE(editor.stopExitGoto->isChecked());
    EXPECT_EQ(editor.stopExitNumber->value(), 1);
    EXPECT_TRUE(editor.breakPBelow->isChecked());
}

// The editor works on the task's own record while it is open, so cancelling has to put back the
// record as it was found, including the odd start condition that the defaults replaced.
TEST(UISchemesEdit, NewTaskKeepsTheDefaultsAndCancelRestores)
{
    TEDeviceZORV_U_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    t->Record.Begin.Condition = 8;  // Measure 0: treated as new whatever else it holds
    // Taken before the editor exists, since its constructor already writes the defaults into the
    // record.
    const TEDeviceZORVQueryRecord before = t->Record;
    {
        TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
        EXPECT_TRUE(editor.IsNewTask());
        EXPECT_TRUE(editor.startAtOnce->isChecked());
        EXPECT_TRUE(editor.stopForever->isChecked());
        EXPECT_EQ(editor.measureList->count(), 3);  // wellhead: PWR, T, P
        EXPECT_TRUE(editor.windowTitle().startsWith(u("Создание задания № 1")));
        // Shows that the defaults really reached the task; otherwise the comparison after reject
        // would pass without testing any restoring.
        EXPECT_NE(t->Record, before);
        editor.reject();
    }
    EXPECT_EQ(t->Record, before);
}

// Each click is expected to reach the record at once, with no call to Rebuild. The steps build on
// one another, so the order matters: the break bits are checked on top of the ring mode chosen
// before them.
TEST(UISchemesEdit, BuildingRules)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    editor.stopCycles->setChecked(true);
    editor.stopExitNext->setChecked(true);
    // No number is needed for "next", so the number box stays disabled while the exit is already
    // complete.
    EXPECT_EQ(t->Record.End.QueryE, 0xC0);
    EXPECT_TRUE(editor.stopExitNumber->isEnabled() == false);
    // Ring recording stores no exit, whatever was chosen before.
    editor.stopForever->setChecked(true);
    // Condition 1 is ring recording, which has no natural end; the 0xC0 chosen a moment ago must
    // be cleared, not just hidden behind a disabled control.
    EXPECT_EQ(t->Record.End.Condition, 1);
    EXPECT_EQ(t->Record.End.QueryE, 0);
    EXPECT_FALSE(editor.stopExitNext->isEnabled());
    // The break temperature box alone: stop bit 0x10, break sensor bit 1.
    editor.breakT->setChecked(true);
    EXPECT_EQ(t->Record.End.Condition, 1 | 0x10);
    EXPECT_EQ(t->Record.End.Sensor, 1);
    EXPECT_TRUE(editor.breakExitFinish->isEnabled());
    // Combining with AND needs two sensor conditions, and only temperature is ticked here.
    EXPECT_FALSE(editor.breakAnd->isEnabled());
    editor.breakTBelow->setChecked(true);
    // Above and below are separate bits, 1 and 2 for temperature. Switching direction has to
    // replace the bit: a result of 3 would claim both.
    EXPECT_EQ(t->Record.End.Sensor, 2);
    // A temperature condition keeps T measured.
    EXPECT_EQ(t->Record.Params.Measure & 16, 16);
    // Start by pressure: condition bit 4, sensor bit 4.
    editor.startP->setChecked(true);
    // The immediate start bit 1 from the defaults stays set; the sensor start is added to it,
    // giving 5.
    EXPECT_EQ(t->Record.Begin.Condition, 1 | 4);
    // The mask leaves the four direction bits, T above and below and P above and below, and drops
    // the 0x80 bit that joins them.
    EXPECT_EQ(t->Record.Begin.Sensor & 0x0F, 4);
    // Pressure takes two bits of the measure mask, 32 + 64, and a start by pressure must set both.
    EXPECT_EQ(t->Record.Params.Measure & 96, 96);
}

// A channel can only be written if it is measured, so ticking one for writing also ticks its
// measurement, and dropping the measurement drops the writing. A channel that a start condition
// depends on resists being dropped.
TEST(UISchemesEdit, ChannelListsFollowEachOther)
{
    BoxCatcher boxes;
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    // Rows: PWR, T, P, HR.
    ASSERT_EQ(editor.writeList->count(), 4);
    // The fourth row is HR, bit 128. The new task had no channels, so this single tick must leave
    // exactly 128 in both masks.
    editor.writeList->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(editor.measureList->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(t->Record.Params.Measure, 128);
    EXPECT_EQ(t->Record.Params.Write, 128);
    editor.measureList->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(editor.writeList->item(3)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(boxes.texts.empty());
    // P used by the start condition cannot be unchecked.
    editor.startP->setChecked(true);
    // Unlike the HR step, this is refused: the list has to set the tick back by itself and tell
    // the operator once, so one click must not produce a second message.
    editor.measureList->item(2)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith(u("Нельзя отключить этот параметр\r")));
    EXPECT_EQ(editor.measureList->item(2)->checkState(), Qt::Checked);
    // "все каналы"
    for (QPushButton* b : editor.findChildren<QPushButton*>())
        if (b->text() == u("все каналы")) b->click();
    // 248 = 8 + 16 + 96 + 128, the four rows of the downhole list together.
    EXPECT_EQ(t->Record.Params.Measure, 248);
}

// The validation runs again on each edit. The record starts valid so that the disabled button can
// be put down to the period alone.
TEST(UISchemesEdit, ErrorDisablesNextAndShowsTheMessages)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    t->Record = goodTask();
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    editor.SetPage(2);
    EXPECT_FALSE(editor.HasError());
    EXPECT_TRUE(editor.NextButton()->isEnabled());
    EXPECT_TRUE(editor.InfoText().contains(u("Во время работы")));
    // Zero is below the shortest allowed period, which makes the page invalid at once, without
    // leaving the field.
    editor.period.value->setValue(0);
    EXPECT_TRUE(editor.HasError());
    EXPECT_FALSE(editor.NextButton()->isEnabled());
    // "[*]" is Qt's placeholder for the modified mark, and windowTitle returns it literally. An
    // untouched task has a title without it.
    EXPECT_TRUE(editor.windowTitle().endsWith(u(" [*]")));
}

// The dialog opens before anything is checked and must not be closable until RunCheck has gone
// through the tasks, one row for each.
TEST(UISchemesCheck, RowsAndCloseAfterThePass)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* a = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    a->Record = goodTask();
    auto* b = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    b->Record = goodTask();
    // Exit 0x45 names task 5 in a scheme of two. The first task keeps 0xC0, which is valid because
    // a second task follows it, so its result cell stays empty.
    b->Record.End.QueryE = 0x45;  // a task that is not there: a warning
    TfrmEDevice_MFD_ZORV_Sheme_Check dialog(sheme);
    EXPECT_EQ(dialog.windowTitle(), u("Проверка задания"));
    EXPECT_FALSE(dialog.CloseButton()->isEnabled());
    EXPECT_EQ(dialog.Result(), -1);
    dialog.RunCheck();
    EXPECT_TRUE(dialog.CloseButton()->isEnabled());
    // The value moves from -1, no pass made yet, to -2 after a pass that found a warning.
    EXPECT_EQ(dialog.Result(), -2);
    ASSERT_EQ(dialog.Grid()->rowCount(), 2);
    // The asterisk marks a channel that is also written. Only bit 16 is in Write, so T alone
    // carries it.
    EXPECT_EQ(dialog.Grid()->item(0, 1)->text(), u("T*, P, HR, PWR"));
    EXPECT_TRUE(dialog.Grid()->item(0, 2)->text().isEmpty());
    EXPECT_EQ(dialog.Grid()->item(1, 2)->text(), u("Задание для перехода не найдено"));
}

// The limits belong to the spin boxes, so an out-of-range value cannot be entered in the editor at
// all and does not have to be caught later by the check.
TEST(UISchemesEdit, EditRangesAreTheTasksLimits)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    const struct {
        const char* edit;
        QSpinBox* box;
        int min, max;
    } cases[] = {
        {"start temperature", editor.startTEdit.value, -55, 150},
        {"start pressure", editor.startPEdit.value, 1, 1000},
        {"break temperature", editor.breakTEdit.value, -55, 150},
        {"break pressure", editor.breakPEdit.value, 1, 1000},
        {"stop exit task", editor.stopExitNumber, 0, 30},
        {"break exit task", editor.breakExitNumber, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        EXPECT_EQ(c.box->minimum(), c.min);
        EXPECT_EQ(c.box->maximum(), c.max);
        // For the start temperature this asks for 151 and must read back 150; the lower end asks
        // for -56 and must read back -55. Each box is left at its minimum.
        c.box->setValue(c.max + 1);  // a value past the limit is held at it
        EXPECT_EQ(c.box->value(), c.max);
        c.box->setValue(c.min - 1);
        EXPECT_EQ(c.box->value(), c.min);
    }
    // The pressure typed for a start condition goes into the task as it stands.
    editor.startP->setChecked(true);
    // The box was left at 1 by the loop, so finding 1000 in the record proves that the new value
    // was passed on, and without any unit conversion.
    editor.startPEdit.value->setValue(1000);
    EXPECT_EQ(t->Record.Begin.ValueP, 1000);
}

// Each case spoils one field of the baseline and runs the whole check on a scheme holding only
// that task, so the text and colour found belong to one rule.
TEST(UISchemesCheck, MessagesOfEachRule)
{
    using Edit = std::function<void(TEDeviceZORVQueryRecord&)>;
    // The baseline exit 0xC0 would give a warning in a single-task scheme, so the cases that are
    // not about the stop exit set QueryE to 0. The units and the break jump are checked even
    // though the baseline uses neither sensor starts nor breaks: a wrong unit is an error while
    // its condition is off.
    const struct {
        const char* rule;
        Edit edit;
        const char* message;  // what "Результат" says (its start for the range messages)
        // Negative is an error, positive a warning, zero no message. A missing jump target only
        // warns, while a jump to the task itself is an error.
        int severity;
    } cases[] = {
        {"clean", [](TEDeviceZORVQueryRecord& r) { r.End.QueryE = 0; }, "", 0},
        {"no start condition", [](TEDeviceZORVQueryRecord& r) { r.Begin.Condition = 0; r.End.QueryE = 0; },
         "Необходимо задать условие для начала работы задания", -1},
        {"start temperature unit", [](TEDeviceZORVQueryRecord& r) { r.Begin.ValueTUOM = 3; r.End.QueryE = 0; },
         "Неверная единица измерения температуры при запуске", -1},
        {"start pressure unit", [](TEDeviceZORVQueryRecord& r) { r.Begin.ValuePUOM = 6; r.End.QueryE = 0; },
         "Неверная единица измерения давления при запуске", -1},
        {"period unit", [](TEDeviceZORVQueryRecord& r) { r.Params.PeriodUOM = 7; r.End.QueryE = 0; },
         "Неверная единица измерения времени при измерениях", -1},
        {"period of 50 ms", [](TEDeviceZORVQueryRecord& r) { r.Params.Period = 50; r.Params.PeriodUOM = 1; r.End.QueryE = 0; },
         "Дискретность измерений должна находиться в диапазоне:\n\tминимум: 100 ", -1},
        {"nothing measured", [](TEDeviceZORVQueryRecord& r) { r.Params.Measure = 0; r.End.QueryE = 0; },
         "Каналы измерений не выбраны", -1},
        {"nothing written", [](TEDeviceZORVQueryRecord& r) { r.Params.Write = 0; r.End.QueryE = 0; },
         "Каналы записи не выбраны", 1},
        {"stop unit", [](TEDeviceZORVQueryRecord& r) { r.End.ValueUOM = 6; r.End.QueryE = 0; },
         "Неверная единица измерения времени при завершении задания", -1},
        {"a 30 second run", [](TEDeviceZORVQueryRecord& r) { r.End.Condition = 4; r.End.Value = 30; r.End.ValueUOM = 2; r.End.QueryE = 0; },
         "Интервал работы задания должен находиться в диапазоне:\n\tминимум: 1 ", -1},
        {"jump without a number (which names no task either)", [](TEDeviceZORVQueryRecord& r) { r.End.QueryE = 0x40; },
         "Не указан номер задания для перехода\nЗадание для перехода не найдено", -1},
        {"jump to itself", [](TEDeviceZORVQueryRecord& r) { r.End.QueryE = 0x41; }, "Задание для перехода на это же задание", -1},
        {"next after the last", [](TEDeviceZORVQueryRecord& r) { r.End.QueryE = 0xC0; }, "Задание для перехода не найдено", 1},
        {"break temperature unit", [](TEDeviceZORVQueryRecord& r) { r.End.ValueTUOM = 2; r.End.QueryE = 0; },
         "Неверная единица измерения температуры при прерывании задания", -1},
        {"break pressure unit", [](TEDeviceZORVQueryRecord& r) { r.End.ValuePUOM = 9; r.End.QueryE = 0; },
         "Неверная единица измерения давления при прерывании задания", -1},
        {"break jump to a missing task", [](TEDeviceZORVQueryRecord& r) { r.End.QueryE = 0; r.End.QueryB = 0x45; },
         "Задание для перехода не найдено", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // A fresh scheme for each case keeps the new task number 1. That matters for the
        // self-jump, where 0x41 has to point at the very task under test.
        TEDeviceZORV_G_Sheme sheme;
        TEDeviceZORVQueryRecord r = goodTask();
        c.edit(r);
        static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = r;
        TfrmEDevice_MFD_ZORV_Sheme_Check dialog(sheme);
        dialog.RunCheck();
        ASSERT_EQ(dialog.Grid()->rowCount(), 1);
        const QTableWidgetItem* result = dialog.Grid()->item(0, 2);
        // The tooltip holds the whole message with its line breaks, as when a jump without a
        // number breaks two rules and gives two lines.
        const QString full = result->toolTip();
        // A trailing space in the expected text marks a range message, compared by its beginning
        // only: "минимум: 100 " matches whatever unit and upper limit come after it. Losing that
        // space when editing the table turns the case into an exact comparison.
        if (QByteArray(c.message).endsWith(' ')) {
            EXPECT_TRUE(full.startsWith(u(c.message))) << full.toStdString();
        } else {
            EXPECT_EQ(full, u(c.message));
        }
        const QColor expected = c.severity < 0 ? QColor(Qt::red) : c.severity > 0 ? QColor(0xB0, 0x60, 0x00) : QColor();
        // The cell of a task without messages has no prescribed colour, so it is left unchecked.
        if (c.severity != 0) {
            EXPECT_EQ(result->foreground().color(), expected);
        }
    }
}

// ---- the diagram ------------------------------------------------------------------------------

// Every box 100 x 60, text lines 10 high: the placement does not depend on a font.
const shemediagram::TMeasure kFixed = [](const shemediagram::TBox&) { return QSize(100, 60); };
// Free places and moved boxes keep to multiples of 8, and the first box starts one step in from
// both edges, at (8, 8).
const shemediagram::TGrid kGrid{8, 8};

// Ring recording with no exit, hence a box without arrows; it serves as a neutral neighbour or
// target in the diagram cases.
TEDeviceZORVQueryRecord foreverTask()
{
    TEDeviceZORVQueryRecord r = goodTask();
    r.End.Condition = 1;
    r.End.QueryE = 0;
    return r;
}

// A stop after cycles, whose exit may be given in full: 0xC0 for next, 0x40 + n for a jump, 0 for
// finish.
TEDeviceZORVQueryRecord cyclesTo(std::uint16_t exit)
{
    TEDeviceZORVQueryRecord r = goodTask();
    r.End.QueryE = exit;
    return r;
}

// Ring recording that leaves only through its break exit, at a temperature above 90. An arrow from
// such a task can therefore come from QueryB alone.
TEDeviceZORVQueryRecord breakTo(std::uint16_t exit)
{
    TEDeviceZORVQueryRecord r = foreverTask();
    r.End.Condition = 1 | 0x10;
    r.End.Sensor = 1;
    r.End.ValueT = 90;
    r.End.QueryB = exit;
    return r;
}

// One scheme and the diagram expected from it. The rects and both label lists are read by box
// index without a size check, so each needs one entry per task, with "" where a box has no label.
struct DiagramCase {
    const char* name;
    std::vector<TEDeviceZORVQueryRecord> tasks;
    std::vector<QRect> rects;
    // Task numbers count from 1 as on the screen, and the arrows are compared in the order in
    // which they were built.
    std::vector<std::tuple<int, int, bool>> arrows;  // from, to, break exit
    std::vector<const char*> stopLabels;
    std::vector<const char*> breakLabels;
};

// Each case goes through Build at a width of 250 with fixed box sizes, which makes the coordinates
// plain arithmetic.
TEST(UISchemesDiagram, BoxesTextsPlacesAndArrows)
{
    // In the first case the second box starts at 8 + 100 + 8 = 116. The third would start at 224
    // and end at 324, past 250, so it opens a row at 8 + 60 + 8 = 76. A forward target stands
    // further off, at 140, leaving 32 after the source's right edge for its arrow.
    const std::vector<DiagramCase> cases = {
        {"three ring tasks wrap onto a second row",
         {foreverTask(), foreverTask(), foreverTask()},
         {QRect(8, 8, 100, 60), QRect(116, 8, 100, 60), QRect(8, 76, 100, 60)},
         {},
         {"Завершение: по кругу", "Завершение: по кругу", "Завершение: по кругу"},
         {"", "", ""}},
        {"next task: the target moves right of its source; the last task's next goes nowhere",
         {cyclesTo(0xC0), cyclesTo(0xC0)},
         {QRect(8, 8, 100, 60), QRect(140, 8, 100, 60)},
         {{1, 2, false}},
         {"Завершение: к заданию № 2", "Завершение: к заданию № 3"},
         {"", ""}},
        {"break exit: the target goes below the break label",
         {breakTo(0x42), foreverTask()},
         {QRect(8, 8, 100, 60), QRect(140, 96, 100, 60)},
         {{1, 2, true}},
         {"Завершение: по кругу", "Завершение: по кругу"},
         {"Прерывание: к заданию № 2", ""}},
        {"a jump back to an earlier task moves nothing",
         {foreverTask(), cyclesTo(0x41)},
         {QRect(8, 8, 100, 60), QRect(116, 8, 100, 60)},
         {{2, 1, false}},
         {"Завершение: по кругу", "Завершение: к заданию № 1"},
         {"", ""}},
        {"jumps to itself, to no number and to a missing task draw nothing",
         {cyclesTo(0x41), cyclesTo(0x40), cyclesTo(0x49)},
         {QRect(8, 8, 100, 60), QRect(116, 8, 100, 60), QRect(8, 76, 100, 60)},
         {},
         {"Завершение: к заданию № 1", "Завершение: к заданию № 0", "Завершение: к заданию № 9"},
         {"", "", ""}},
        {"a finishing task",
         {cyclesTo(0)},
         {QRect(8, 8, 100, 60)},
         {},
         {"Завершение: конец работы"},
         {""}},
    };
    for (const DiagramCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEDeviceZORV_G_Sheme sheme;
        // Tasks are numbered by the order in which they are created, and the exits in the records
        // refer to those numbers.
        for (const TEDeviceZORVQueryRecord& r : c.tasks) static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = r;
        const shemediagram::TDiagram d = shemediagram::Build(sheme, 250, kGrid, kFixed, 10, {});
        // This must be an ASSERT: the loop below indexes the expected lists by box.
        ASSERT_EQ(d.boxes.size(), c.tasks.size());
        for (std::size_t i = 0; i < d.boxes.size(); ++i) {
            const shemediagram::TBox& b = d.boxes[i];
            EXPECT_EQ(b.number, int(i) + 1);
            EXPECT_EQ(b.caption, u("Задание #") + QString::number(i + 1));
            EXPECT_EQ(b.summary, zorvtask::BoxSummary(c.tasks[i], int(i) + 1));
            EXPECT_EQ(b.rect, c.rects[i]) << "box " << i + 1;
            // The label repeats what the exit says even when no such task exists, for example № 3
            // in a scheme of two, while an arrow needs a real target other than the task itself.
            EXPECT_EQ(b.stopLabel, u(c.stopLabels[i]));
            EXPECT_EQ(b.breakLabel, u(c.breakLabels[i]));
        }
        ASSERT_EQ(d.arrows.size(), c.arrows.size());
        for (std::size_t i = 0; i < d.arrows.size(); ++i) {
            EXPECT_EQ(d.arrows[i].from, std::get<0>(c.arrows[i]));
            EXPECT_EQ(d.arrows[i].to, std::get<1>(c.arrows[i]));
            EXPECT_EQ(d.arrows[i].breakExit, std::get<2>(c.arrows[i]));
        }
    }
}

// Reads the summary line by line for a wellhead task with a combined start: a delay OR a pair of
// sensor conditions joined by AND.
TEST(UISchemesDiagram, BoxSummaryTextsOfTheBoxes)
{
    TEDeviceZORV_U_Sheme sheme;
    TEDeviceZORVQueryRecord r = foreverTask();
    // The measure mask is 120: PWR, T and both bits of P, with no HR. With Write at 16 the channel
    // line must read "T*, P, PWR".
    r.Params = {8 | 16 | 32 | 64, 16, 30, 2};
    r.Begin.Condition = 8 | 4;
    r.Begin.Time = 2;
    r.Begin.TimeUOM = 3;
    // Bit 1 is T above, 8 is P below and 0x80 requires both, which gives the "И" between the two
    // comparisons. The "ИЛИ" line comes from Condition 8 | 4 instead.
    r.Begin.Sensor = 1 | 8 | 0x80;
    r.Begin.ValueT = 20;
    r.Begin.ValueP = 5;
    static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = r;
    const shemediagram::TDiagram d = shemediagram::Build(sheme, 600, kGrid, kFixed, 10, {});
    ASSERT_EQ(d.boxes.size(), 1u);
    const QStringList lines = d.boxes[0].summary.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], u("Задание № 1"));
    EXPECT_EQ(lines[1], u("Запуск"));
    EXPECT_TRUE(lines[2].startsWith(u("\tчерез 2 ")));
    EXPECT_EQ(lines[3], u("\tИЛИ"));
    EXPECT_TRUE(lines[4].startsWith(u("\tТ > 20.00"))) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].contains(u(" И P < 5.00"))) << lines[4].toStdString();
    EXPECT_EQ(lines[5], u("Измерять"));
    EXPECT_EQ(lines[6], u("\tT*, P, PWR"));
}

// Covers the three parts that moving a box depends on: places kept from the file win over the
// layout, arrows are routed again from the current rectangles, and positions fall onto the grid.
TEST(UISchemesDiagram, KeptPlacesSnapAndArrowSides)
{
    TEDeviceZORV_G_Sheme sheme;
    static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = cyclesTo(0xC0);
    static_cast<TEDeviceZORVQuery*>(sheme.NewQuery())->Record = foreverTask();
    // The file keeps task 2 below and left of task 1: it stays there, the arrow leaves task 1 on
    // its left side and enters task 2 on its right side.
    const std::vector<std::optional<shemefile::TPreviewBox>> kept = {std::nullopt, shemefile::TPreviewBox{0, 200, 90, 50}};
    shemediagram::TDiagram d = shemediagram::Build(sheme, 600, kGrid, kFixed, 10, kept);
    ASSERT_EQ(d.boxes.size(), 2u);
    EXPECT_FALSE(d.boxes[0].fromPreview);
    EXPECT_TRUE(d.boxes[1].fromPreview);
    EXPECT_EQ(d.boxes[1].rect, QRect(0, 200, 90, 50));
    ASSERT_EQ(d.arrows.size(), 1u);
    // The start height is the middle of the last text line: bottom edge 68, less a margin of 4,
    // less the line of 10, plus half a line, which is 59.
    EXPECT_EQ(d.arrows[0].start, QPoint(8, 8 + 60 - 4 - 10 + 5));
    // QRect::right() is left + width - 1, so the right side of a box 90 wide at 0 is 89. The
    // height 225 is the middle of the box, 200 + 25.
    EXPECT_EQ(d.arrows[0].end, QPoint(89, 225));
    // Moved to the right of task 1: right side into left side.
    d.Box(2)->rect.moveTopLeft(QPoint(300, 8));
    // Arrows store finished points, so changing a rectangle leaves them where they were until
    // Route works them out again.
    shemediagram::Route(d);
    EXPECT_EQ(d.arrows[0].start, QPoint(107, 59));
    // The box kept its height of 50, so the arrow enters at 8 + 25 = 33, on the left edge.
    EXPECT_EQ(d.arrows[0].end, QPoint(300, 33));

    // Snapping rounds down and not to the nearest step: 13 becomes 8 although 16 is closer, and 7
    // becomes 0. A corner already on the grid stays, and the size is not touched.
    const struct {
        QRect in;
        QRect out;
    } snaps[] = {{QRect(13, 21, 50, 40), QRect(8, 16, 50, 40)},
                 {QRect(16, 16, 50, 40), QRect(16, 16, 50, 40)},
                 {QRect(7, 0, 5, 5), QRect(0, 0, 5, 5)}};
    for (const auto& s : snaps) EXPECT_EQ(shemediagram::Snap(s.in, kGrid), s.out);
}

// Follows a moved box from the view into the scheme file and back into a second view, then reloads
// the folder to see that writing the places did not damage the tasks.
TEST(UISchemesDiagram, ViewKeepsMovedBoxesInTheSchemeFile)
{
    const QString folder = testsupport::scratchDir("ui-schemes-diagram");
    TApplicationEmbeddedShemes library;
    library.SetFolder(folder);
    library.SetExtension(QStringLiteral("escf"));
    RegisterShemeKinds_ZORV(library);
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(library.CreateSheme(zorvkind::kDownhole, u("две"), QString()));
    ASSERT_NE(sheme, nullptr);
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = cyclesTo(0xC0);
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = foreverTask();
    ASSERT_EQ(sheme->Save(), 0);
    {
        TShemeDiagramView view;
        view.SetSheme(sheme, 800);
        ASSERT_EQ(view.Diagram().boxes.size(), 2u);
        view.SetSelected(2);
        EXPECT_EQ(sheme->SelectedQuery, 2);
        // 45 goes down to 5 * 8 = 40 and 277 to 34 * 8 = 272; the snapped corner is what gets
        // stored.
        view.MoveBox(2, QPoint(45, 277));
        EXPECT_EQ(view.Diagram().Box(2)->rect.topLeft(), QPoint(40, 272));
        // The places are read straight from the file after this, so they must have been written by
        // the time the view is torn down.
        view.TearDown();
    }
    shemefile::TPreviewBox kept;
    ASSERT_TRUE(sheme->ReadPreview(2, &kept));
    EXPECT_EQ(kept.L, 40);
    EXPECT_EQ(kept.T, 272);
    // Box 1 was never moved, yet its place is stored as well, with the left edge of 8 that the
    // layout gave it.
    ASSERT_TRUE(sheme->ReadPreview(1, &kept));
    EXPECT_EQ(kept.L, 8);
    // Shown again, task 2 is where it was left; the tasks were not touched by the preview write.
    TShemeDiagramView again;
    again.SetSheme(sheme, 800);
    EXPECT_EQ(again.Diagram().Box(2)->rect.topLeft(), QPoint(40, 272));
    again.SetSheme(nullptr);
    TApplicationEmbeddedShemes reread;
    reread.SetFolder(folder);
    reread.SetExtension(QStringLiteral("escf"));
    RegisterShemeKinds_ZORV(reread);
    ASSERT_EQ(reread.LoadFolder(), 1);
    // A second library reads the file from disk, so the count does not rest on the tasks still
    // held in memory by the first one.
    EXPECT_EQ(reread.Sheme(0)->Queries().Count(), 2);
}

// ---- the library window -------------------------------------------------------------------------

struct LibraryFixture : ::testing::Test {
    // Each test gets a folder named after itself, so files left by one test cannot be counted by
    // another.
    QString folder;
    TApplicationEmbeddedShemes library;
    std::vector<QString> questions;
    // This and the next field are read when a question is asked, not when the hook is installed,
    // so a test may change its answer between two actions.
    bool answer = true;
    bool dontShowAgain = false;
    // Plays the operator in the dialog for a scheme's name and kind: it fills in the fields and
    // returns true for OK. Left empty, the dialog counts as cancelled.
    std::function<bool(TfrmEmbeddedShemeEditParams&)> params;

    void SetUp() override
    {
        folder = testsupport::scratchDir(QStringLiteral("ui-schemes-library-")
                                         + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        library.SetFolder(folder);
        library.SetExtension(QStringLiteral("escf"));
        RegisterShemeKinds_ZORV(library);
        TfrmEmbeddedShemeSetup::SetQuestionHook([this](const QString& q, bool* dont) {
            questions.push_back(q);
            // Some questions have no "do not show again" box and pass no pointer for it.
            if (dont) *dont = dontShowAgain;
            return answer;
        });
        TfrmEmbeddedShemeSetup::SetParamsHook([this](TfrmEmbeddedShemeEditParams& d) { return params && params(d); });
    }
    void TearDown() override
    {
        // The hooks are static and capture the fixture, which is destroyed after each test. The
        // editor hooks are cleared too, because tests set them with lambdas that refer to their
        // own local variables.
        TfrmEmbeddedShemeSetup::SetQuestionHook({});
        TfrmEmbeddedShemeSetup::SetParamsHook({});
        SetShemeEditorHooks({});
    }
    // QDir matches name filters without regard to case by default, so "*.ESCF" finds the files
    // whichever case the extension was written in.
    QStringList files(const QString& filter) const { return QDir(folder).entryList({filter}, QDir::Files); }
    static QStringList children(QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
        return out;
    }
};

// Takes one scheme through its life by way of the window's actions, comparing after each step the
// tree, the library in memory and the files in the folder.
TEST_F(LibraryFixture, CreateRenameAndDeleteOnTheFolder)
{
    TfrmEmbeddedShemeSetup window(library, false);
    EXPECT_EQ(window.windowTitle(), u("Схемы работы"));
    ASSERT_EQ(window.tree->topLevelItemCount(), 2);
    EXPECT_EQ(window.tree->topLevelItem(0)->text(0), u("М/Т Кервит устьевой"));
    EXPECT_EQ(window.tree->topLevelItem(1)->text(0), u("М/Т Кервит глубинный"));
    EXPECT_TRUE(window.actNew->isEnabled());
    EXPECT_FALSE(window.actEdit->isEnabled());
    EXPECT_FALSE(window.actQueryAdd->isEnabled());

    // The selected kind decides what the new-scheme dialog offers first, which the callback checks
    // through KindId.
    window.tree->setCurrentItem(window.tree->topLevelItem(1));
    params = [](TfrmEmbeddedShemeEditParams& d) {
        EXPECT_EQ(d.windowTitle(), u("Добавить схему"));
        EXPECT_TRUE(d.kind->isEnabled());
        EXPECT_EQ(d.KindId(), zorvkind::kDownhole);  // preset from the selected kind
        EXPECT_FALSE(d.okButton->isEnabled());
        // A name of spaces alone counts as empty. Spaces around a real name are accepted and cut
        // off later, so the scheme is expected as "Забой: по минуте", with the colon kept in its
        // name.
        d.name->setText(u("   "));
        EXPECT_FALSE(d.okButton->isEnabled());
        d.name->setText(u("  Забой: по минуте "));
        d.description->setPlainText(u("для скважины 12"));
        EXPECT_TRUE(d.okButton->isEnabled());
        return true;
    };
    window.actNew->trigger();
    ASSERT_EQ(library.ShemeCount(), 1);
    TEmbeddedSheme* created = library.Sheme(0);
    EXPECT_EQ(created->Name, u("Забой: по минуте"));
    EXPECT_EQ(created->Description, u("для скважины 12"));
    EXPECT_EQ(created->DeviceUID, zorvkind::kDownhole);
    EXPECT_EQ(window.CurrentSheme(), created);
    EXPECT_EQ(children(window.tree->topLevelItem(1)), QStringList{u("Забой: по минуте")});
    EXPECT_EQ(files(QStringLiteral("*.ESCF")).size(), 1);
    EXPECT_TRUE(window.actEdit->isEnabled());
    EXPECT_TRUE(window.actQueryAdd->isEnabled());
    EXPECT_FALSE(window.actQueryEdit->isEnabled());

    params = [](TfrmEmbeddedShemeEditParams& d) {
        EXPECT_EQ(d.windowTitle(), u("Изменить схему"));
        EXPECT_FALSE(d.kind->isEnabled());
        EXPECT_EQ(d.name->text(), u("Забой: по минуте"));
        d.name->setText(u("Забой"));
        return true;
    };
    window.actEdit->trigger();
    EXPECT_EQ(window.tree->topLevelItem(1)->child(0)->text(0), u("Забой"));
    // Reads the header from disk into a separate object, because the tree and the library would
    // show the new name even if it had never been saved.
    TCustomEmbeddedSheme header;
    header.Folder = folder;
    header.Extension = QStringLiteral("escf");
    header.FileName = created->FileName;
    ASSERT_TRUE(header.ReadHeader());
    EXPECT_EQ(header.Name, u("Забой"));

    // A "no" must leave the scheme alone. The question is asked on both attempts, which is why two
    // are counted below.
    answer = false;
    window.actDelete->trigger();
    EXPECT_EQ(library.ShemeCount(), 1);
    answer = true;
    window.actDelete->trigger();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1], u("Удалить текущую схему?"));
    EXPECT_EQ(library.ShemeCount(), 0);
    EXPECT_EQ(window.tree->topLevelItem(1)->childCount(), 0);
    EXPECT_TRUE(files(QStringLiteral("*.ESCF")).isEmpty());
    // Deleting takes the scheme out of the library but leaves one file with the extension "del",
    // so its contents are not wiped at once.
    EXPECT_EQ(files(QStringLiteral("*.del")).size(), 1);
    EXPECT_FALSE(window.actDelete->isEnabled());
}

// Drives the task actions on one scheme and watches the message label, which is recalculated after
// each change. The first task's exit is "next", so its message comes and goes with the task that
// stands after it.
TEST_F(LibraryFixture, TasksAddMoveDeleteAndTheMessageLabel)
{
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(library.CreateSheme(zorvkind::kWellhead, u("устье"), QString()));
    ASSERT_NE(sheme, nullptr);
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = cyclesTo(0xC0);
    ASSERT_EQ(sheme->Save(), 0);
    // The editor answers OK after ticking the first channel for writing; the task lands in the file.
    SetShemeEditorHooks({[](TEmbeddedSheme&, TEmbeddedQuery& q, bool isNew) {
                             EXPECT_TRUE(isNew);
                             TfrmEDevice_MFD_ZORV_Sheme_Edit editor(static_cast<TEDeviceZORVQuery&>(q));
                             editor.writeList->item(0)->setCheckState(Qt::Checked);
                             editor.accept();
                             return true;
                         },
                         {}});
    TfrmEmbeddedShemeSetup window(library, false);
    // The window opens with the first scheme already selected, with no click needed.
    EXPECT_EQ(window.CurrentSheme(), sheme);
    EXPECT_EQ(window.diagram->Sheme(), sheme);
    // Its only task goes on to a task that is not there yet.
    EXPECT_EQ(window.MessageText(), u("Внимание\n    • Задание #1: Задание для перехода не найдено"));
    window.actQueryAdd->trigger();
    EXPECT_TRUE(window.MessageText().isEmpty());
    ASSERT_EQ(sheme->Queries().Count(), 2);
    EXPECT_EQ(window.CurrentTask(), 2);
    EXPECT_EQ(children(window.tree->topLevelItem(0)->child(0)), (QStringList{u("Задание № 1"), u("Задание № 2")}));
    EXPECT_EQ(window.diagram->Diagram().boxes.size(), 2u);
    EXPECT_EQ(window.diagram->Selected(), 2);

    // Enabled states by the selected node.
    struct Row {
        int task;
        bool edit, up, down;
    };
    // Task 0 stands for the scheme node itself, where nothing can be edited or moved. The first
    // task cannot go up and the last cannot go down.
    for (const Row r : {Row{0, false, false, false}, Row{1, true, false, true}, Row{2, true, true, false}}) {
        window.SelectSheme(sheme, r.task);
        EXPECT_EQ(window.actQueryEdit->isEnabled(), r.edit) << r.task;
        EXPECT_EQ(window.actQueryDelete->isEnabled(), r.edit) << r.task;
        EXPECT_EQ(window.actQueryUp->isEnabled(), r.up) << r.task;
        EXPECT_EQ(window.actQueryDown->isEnabled(), r.down) << r.task;
    }

    // Task 1 goes to the next task; moved down it is the last one and its jump finds nothing.
    window.SelectSheme(sheme, 1);
    window.actQueryDown->trigger();
    EXPECT_EQ(window.CurrentTask(), 2);
    // Task() counts from 0 while CurrentTask() and the labels count from 1, so index 1 is task 2
    // here. The exit value travels with the task unchanged; only what "next" means has changed.
    EXPECT_EQ(sheme->Task(1)->Record.End.QueryE, 0xC0);
    EXPECT_EQ(window.MessageText(), u("Внимание\n    • Задание #2: Задание для перехода не найдено"));
    {
        // The move must already be on disk, since nothing in the test saves the scheme after it.
        TApplicationEmbeddedShemes reread;
        reread.SetFolder(folder);
        reread.SetExtension(QStringLiteral("escf"));
        RegisterShemeKinds_ZORV(reread);
        ASSERT_EQ(reread.LoadFolder(), 1);
        auto* kept = dynamic_cast<TEDeviceZORVSheme*>(reread.Sheme(0));
        ASSERT_EQ(kept->Queries().Count(), 2);
        EXPECT_EQ(kept->Task(1)->Record.End.QueryE, 0xC0);
    }
    window.actQueryUp->trigger();
    EXPECT_EQ(window.CurrentTask(), 1);
    EXPECT_TRUE(window.MessageText().isEmpty());

    window.SelectSheme(sheme, 2);
    window.actQueryDelete->trigger();
    EXPECT_EQ(questions.back(), u("Удалить текущее задание?"));
    EXPECT_EQ(sheme->Queries().Count(), 1);
    // After a deletion the selection falls back to the scheme node and does not jump to a
    // neighbouring task.
    EXPECT_EQ(window.CurrentTask(), 0);
    EXPECT_EQ(window.CurrentSheme(), sheme);
    // Task 1 now jumps to a task that is gone.
    EXPECT_TRUE(window.MessageText().startsWith(u("Внимание\n")));
}

// In choose mode the window only accepts a scheme of the kind asked for. Others can still be
// looked at, but selecting one disables the action.
TEST_F(LibraryFixture, ChooseModeOffersOnlyTheRequestedKind)
{
    TEmbeddedSheme* u1 = library.CreateSheme(zorvkind::kWellhead, u("устье"), QString());
    TEmbeddedSheme* g1 = library.CreateSheme(zorvkind::kDownhole, u("забой"), QString());
    TfrmEmbeddedShemeSetup window(library, true);
    window.SetChooseKind(zorvkind::kDownhole);
    EXPECT_EQ(window.CurrentSheme(), g1);
    EXPECT_TRUE(window.actSelect->isEnabled());
    EXPECT_TRUE(window.selectButton->isEnabled());
    window.SelectSheme(u1);
    EXPECT_FALSE(window.actSelect->isEnabled());
    window.SelectSheme(g1);
    window.actSelect->trigger();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.CurrentSheme(), g1);

    TfrmEmbeddedShemeSetup browse(library, false);
    EXPECT_FALSE(browse.actSelect->isEnabled());
    // The window is never shown, so isVisible would be false for any button. isVisibleTo tells
    // whether it would appear together with its window.
    EXPECT_FALSE(browse.selectButton->isVisibleTo(&browse));
}

// Passes one settings item through several windows in turn: what the first leaves in it, the
// switched-off offer and the list width, must govern the next.
TEST_F(LibraryFixture, SettingsSectionRoundTrip)
{
    TConfigItemShemeSetup setup(QStringLiteral("ShemeSetup"));
    ASSERT_TRUE(setup.m_emptyShemes);
    ASSERT_EQ(setup.m_queryListWidth, 0);
    // An empty library, "Больше не показывать" ticked: nothing is made and the offer is off.
    dontShowAgain = true;
    {
        TfrmEmbeddedShemeSetup window(library, false);
        window.SetSetupItem(&setup);
        // The hook answers "yes" here as well, yet with the box ticked no schemes are made and the
        // offer is switched off for good.
        EXPECT_FALSE(window.OfferDefaults());
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], u("Список схем работ не содержит записей\rСоздать список по умолчанию?"));
        EXPECT_FALSE(setup.m_emptyShemes);
        // Asked again, the window stays silent: the count of questions does not grow.
        EXPECT_FALSE(window.OfferDefaults());
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(library.ShemeCount(), 0);
        // The splitter gets real sizes only once the window is laid out, so it is shown before its
        // widths are set or read.
        window.show();
        window.splitter->setSizes({222, 600});
        window.reject();
    }
    EXPECT_EQ(setup.m_queryListWidth, 222);
    EXPECT_FALSE(setup.Place().isEmpty());
    // The next window opens with the stored width.
    {
        TfrmEmbeddedShemeSetup window(library, false);
        window.SetSetupItem(&setup);
        window.show();
        EXPECT_EQ(window.splitter->sizes().value(0), 222);
        window.reject();
    }
    // With the offer on and "yes", the defaults of both kinds are made and listed.
    setup.m_emptyShemes = true;
    dontShowAgain = false;
    TfrmEmbeddedShemeSetup window(library, false);
    window.SetSetupItem(&setup);
    EXPECT_TRUE(window.OfferDefaults());
    // Six default schemes for each of the two kinds, which also ends the state in which the offer
    // is made.
    EXPECT_EQ(library.ShemeCount(), 12);
    EXPECT_EQ(window.tree->topLevelItem(0)->childCount(), 6);
    EXPECT_EQ(window.tree->topLevelItem(1)->childCount(), 6);
    EXPECT_NE(window.CurrentSheme(), nullptr);
    EXPECT_EQ(window.diagram->Diagram().boxes.size(), 1u);
    EXPECT_FALSE(window.OfferDefaults());  // no longer empty
}

// A task whose scheme file cannot be written is kept on screen and the operator is told, with the code.
TEST_F(LibraryFixture, AFailedSaveOfATaskIsReported)
{
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(library.CreateSheme(zorvkind::kWellhead, u("устье"), QString()));
    ASSERT_NE(sheme, nullptr);
    bool answerOk = true;
    // The hook stands in for the editor and changes the record whatever it returns. answerOk is
    // captured by reference so that the same hook can later act as a cancelled edit.
    SetShemeEditorHooks({[&](TEmbeddedSheme&, TEmbeddedQuery& q, bool) {
                             static_cast<TEDeviceZORVQuery&>(q).Record = goodTask();
                             return answerOk;
                         },
                         {}});
    TfrmEmbeddedShemeSetup window(library, false);
    window.SelectSheme(sheme);
    BoxCatcher boxes;
    window.actQueryAdd->trigger();  // the folder is fine: saved, nothing to say
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_EQ(sheme->Queries().Count(), 1);

    // The folder's place is taken by a plain file: no save can succeed.
    const QString blocker = QDir(folder).filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(testsupport::writeAll(blocker, "a file, not a folder"));
    const QString goodFolder = sheme->Folder;
    sheme->Folder = blocker + QStringLiteral("/schemes");
    int code = 0;
    TEmbeddedQuery* created = nullptr;
    // The first argument is null for a new task. The edit itself succeeds and the failed save is
    // reported only through the code, so the return value alone does not mean that the task is on
    // disk.
    EXPECT_TRUE(sheme->EditQuery(nullptr, &created, &code));
    EXPECT_LT(code, 0);
    EXPECT_NE(created, nullptr);
    // Takes the trial task out again, so the window starts from one task and its own attempt makes
    // the second.
    sheme->DeleteQuery(created);
    // The code comes from the trial call and is not written as a number, so the test holds
    // whatever error the failed save returns.
    const QString expected = u("Задание не сохранено\rКод: ") + QString::number(code);

    window.SelectSheme(sheme);
    window.actQueryAdd->trigger();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], expected);
    ASSERT_EQ(sheme->Queries().Count(), 2);  // the edit is not lost
    EXPECT_EQ(window.CurrentTask(), 2);

    window.actQueryEdit->trigger();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], expected);
    answerOk = false;  // a cancelled edit saves nothing and says nothing
    window.actQueryEdit->trigger();
    EXPECT_EQ(boxes.texts.size(), 2u);

    answer = true;
    window.SelectSheme(sheme, 2);
    window.actQueryDelete->trigger();
    ASSERT_EQ(boxes.texts.size(), 3u);
    // Deleting a task saves the whole scheme, so the message speaks of the scheme and not of the
    // task.
    EXPECT_EQ(boxes.texts[2], u("Схема не сохранена\rКод: ") + QString::number(code));
    // The window still holds this scheme when it is destroyed at the end of the test, so the
    // scheme gets its real folder back first.
    sheme->Folder = goodFolder;
}

// Separates files that are broken from those that are simply not ours. A well-formed identifier of
// an unregistered kind, another extension and a deleted scheme must all stay out of the list.
TEST_F(LibraryFixture, UnreadableFilesAreListedWithTheirError)
{
    ASSERT_NE(library.CreateSheme(zorvkind::kWellhead, u("хорошая"), QString()), nullptr);
    TEmbeddedSheme* gone = library.CreateSheme(zorvkind::kDownhole, u("удалённая"), QString());
    library.DeleteSheme(gone);
    // The binary content needs its length, 12, spelled out: it begins with a zero byte, and a
    // QByteArray made from a plain string would end there and be empty.
    const struct {
        const char* file;
        QByteArray content;
        const char* error;  // nullptr: not listed
    } cases[] = {
        {"binary.escf", QByteArray("\x00\x01\x02\xff garbage", 12), "нет раздела [common]: это не файл схемы работы"},
        {"nouid.escf", "[common]\r\nName=x\r\n", "в разделе [common] не указан DeviceUID"},
        {"baduid.escf", "[common]\r\nDeviceUID=not-a-guid\r\n", "неверный DeviceUID: not-a-guid"},
        {"foreign.escf", "[common]\r\nDeviceUID={11111111-2222-3333-4444-555555555555}\r\n", nullptr},
        {"notes.txt", "[common]\r\n", nullptr},
    };
    for (const auto& c : cases) ASSERT_TRUE(testsupport::writeAll(QDir(folder).filePath(QString::fromLatin1(c.file)), c.content));
    ASSERT_EQ(library.LoadFolder(), 1);

    const std::vector<TBrokenShemeFile> broken = FindBrokenShemeFiles(library);
    // Looking the errors up by file name keeps the comparison independent of the order in which
    // the files are found.
    std::map<QString, QString> found;
    for (const TBrokenShemeFile& b : broken) found[b.fileName] = b.error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto it = found.find(QString::fromLatin1(c.file));
        if (!c.error) {
            EXPECT_EQ(it, found.end());
            continue;
        }
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->second, u(c.error));
    }
    // Catches additional entries that the loop does not look for, such as the good scheme or the
    // deleted one.
    EXPECT_EQ(broken.size(), 3u);

    TfrmEmbeddedShemeSetup window(library, false);
    EXPECT_TRUE(window.brokenBox->isVisibleTo(&window));
    ASSERT_EQ(window.brokenFiles->count(), 3);
    // The window lists them by name, so "baduid" comes before "binary" and "nouid".
    EXPECT_EQ(window.brokenFiles->item(0)->text(), u("baduid.escf: неверный DeviceUID: not-a-guid"));
}

// Damage inside a file that can still be loaded is a separate case: the scheme stays usable in the
// library and is reported by FindDamagedShemeFiles, not as a broken file, though the window shows
// both in one list.
TEST_F(LibraryFixture, PartlyReadSchemesAreListedWithWhatWasLost)
{
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(library.CreateSheme(zorvkind::kDownhole, u("повреждённая"), QString()));
    ASSERT_NE(sheme, nullptr);
    static_cast<TEDeviceZORVQuery*>(sheme->NewQuery())->Record = foreverTask();
    ASSERT_EQ(sheme->Save(), 0);
    const QString path = sheme->FullPath();
    QByteArray text = testsupport::readAll(path);
    // Guards the replacement below: if the file wrote the period differently, nothing would be
    // damaged and the later checks would fail for a misleading reason.
    ASSERT_TRUE(text.contains("Period=30"));
    text.replace("Period=30", "Period=abc");
    ASSERT_TRUE(testsupport::writeAll(path, text));
    ASSERT_EQ(library.LoadFolder(), 1);

    const std::vector<TBrokenShemeFile> damaged = FindDamagedShemeFiles(library);
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].fileName, QFileInfo(path).fileName());
    EXPECT_EQ(damaged[0].error, u("значений прочитано как 0: 1"));
    EXPECT_TRUE(damaged[0].details.contains(u("Period"))) << damaged[0].details.toStdString();
    EXPECT_TRUE(FindBrokenShemeFiles(library).empty());

    TfrmEmbeddedShemeSetup window(library, false);
    ASSERT_EQ(window.brokenFiles->count(), 1);
    EXPECT_TRUE(window.brokenFiles->item(0)->text().endsWith(u(": значений прочитано как 0: 1")));
    // The scheme is listed all the same, its period read as 0 (which the validation then reports).
    window.SelectSheme(library.Sheme(0));
    // The label starts with "Ошибка" and not "Внимание", because a period of 0 is outside the
    // allowed range and counts as an error.
    EXPECT_TRUE(window.MessageText().startsWith(u("Ошибка\n")));
}

TEST_F(LibraryFixture, NoUnreadableFilesNoList)
{
    ASSERT_NE(library.CreateSheme(zorvkind::kWellhead, u("хорошая"), QString()), nullptr);
    TfrmEmbeddedShemeSetup window(library, false);
    EXPECT_FALSE(window.brokenBox->isVisibleTo(&window));
}

// The dialog sorts kinds by their text, so downhole comes before wellhead, the reverse of the
// order in the library tree. Code that needs the choice should ask KindId and not rely on the row.
TEST(UISchemesParams, KindsSortedAndReadOnlyWhenOnlyOne)
{
    TApplicationEmbeddedShemes library;
    RegisterShemeKinds_ZORV(library);
    TfrmEmbeddedShemeEditParams add(library, TfrmEmbeddedShemeEditParams::Mode::Add, nullptr);
    ASSERT_EQ(add.kind->count(), 2);
    EXPECT_EQ(add.kind->itemText(0), u("М/Т Кервит глубинный"));
    EXPECT_EQ(add.kind->itemText(1), u("М/Т Кервит устьевой"));
    EXPECT_TRUE(add.kind->isEnabled());

    TApplicationEmbeddedShemes single;
    single.RegisterKind(ShemeKind_ZORV_U());
    TfrmEmbeddedShemeEditParams one(single, TfrmEmbeddedShemeEditParams::Mode::Add, nullptr);
    // With one kind there is nothing to choose: the box is disabled, but that kind must still be
    // the one selected.
    EXPECT_FALSE(one.kind->isEnabled());
    EXPECT_EQ(one.KindId(), zorvkind::kWellhead);
}

}  // namespace
