// The task editor wizard and the check dialog off screen: loading a task into the controls, building
// it back, the enabling and channel rules, cancel, and the check dialog's rows.
#include "unitEDevice_MFD_ZORV_Sheme_Check.h"
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Library.h"
#include "unitTestSupport.h"
#include "unitUI_Boxes.h"

#include <QComboBox>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEDeviceZORVQueryRecord goodTask()
{
    TEDeviceZORVQueryRecord r;
    r.Params = {248, 16, 30, 2};
    r.Begin.Condition = 1;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValuePUOM = 1;
    r.End.Condition = 2;
    r.End.Value = 10;
    r.End.ValueUOM = 1;
    r.End.QueryE = 0xC0;
    r.End.ValueTUOM = 1;
    r.End.ValuePUOM = 1;
    return r;
}

struct BoxCatcher {
    std::vector<QString> texts;
    BoxCatcher() { uibox::SetHook([this](uibox::Kind, const QString& t) { texts.push_back(t); }); }
    ~BoxCatcher() { uibox::SetHook({}); }
};

TEST(UISchemesEdit, ExistingTaskLoadsAndBuildsBackTheSameRecord)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* a = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    auto* b = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    a->Record = goodTask();
    TEDeviceZORVQueryRecord r = goodTask();
    r.Begin = {8 | 4, 90, 3, 2 | 4 | 0x80, -20, 1, 50, 2};
    r.Params = {16 | 32 | 64 | 128, 16 | 128, 5, 3};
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

TEST(UISchemesEdit, NewTaskKeepsTheDefaultsAndCancelRestores)
{
    TEDeviceZORV_U_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    t->Record.Begin.Condition = 8;  // Measure 0: treated as new whatever else it holds
    const TEDeviceZORVQueryRecord before = t->Record;
    {
        TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
        EXPECT_TRUE(editor.IsNewTask());
        EXPECT_TRUE(editor.startAtOnce->isChecked());
        EXPECT_TRUE(editor.stopForever->isChecked());
        EXPECT_EQ(editor.measureList->count(), 3);  // wellhead: PWR, T, P
        EXPECT_TRUE(editor.windowTitle().startsWith(u("Создание задания № 1")));
        EXPECT_NE(t->Record, before);
        editor.reject();
    }
    EXPECT_EQ(t->Record, before);
}

TEST(UISchemesEdit, BuildingRules)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    editor.stopCycles->setChecked(true);
    editor.stopExitNext->setChecked(true);
    EXPECT_EQ(t->Record.End.QueryE, 0xC0);
    EXPECT_TRUE(editor.stopExitNumber->isEnabled() == false);
    // Ring recording stores no exit, whatever was chosen before.
    editor.stopForever->setChecked(true);
    EXPECT_EQ(t->Record.End.Condition, 1);
    EXPECT_EQ(t->Record.End.QueryE, 0);
    EXPECT_FALSE(editor.stopExitNext->isEnabled());
    // The break temperature box alone: stop bit 0x10, break sensor bit 1.
    editor.breakT->setChecked(true);
    EXPECT_EQ(t->Record.End.Condition, 1 | 0x10);
    EXPECT_EQ(t->Record.End.Sensor, 1);
    EXPECT_TRUE(editor.breakExitFinish->isEnabled());
    EXPECT_FALSE(editor.breakAnd->isEnabled());
    editor.breakTBelow->setChecked(true);
    EXPECT_EQ(t->Record.End.Sensor, 2);
    // A temperature condition keeps T measured.
    EXPECT_EQ(t->Record.Params.Measure & 16, 16);
    // Start by pressure: condition bit 4, sensor bit 4.
    editor.startP->setChecked(true);
    EXPECT_EQ(t->Record.Begin.Condition, 1 | 4);
    EXPECT_EQ(t->Record.Begin.Sensor & 0x0F, 4);
    EXPECT_EQ(t->Record.Params.Measure & 96, 96);
}

TEST(UISchemesEdit, ChannelListsFollowEachOther)
{
    BoxCatcher boxes;
    TEDeviceZORV_G_Sheme sheme;
    auto* t = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*t);
    // Rows: PWR, T, P, HR.
    ASSERT_EQ(editor.writeList->count(), 4);
    editor.writeList->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(editor.measureList->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(t->Record.Params.Measure, 128);
    EXPECT_EQ(t->Record.Params.Write, 128);
    editor.measureList->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(editor.writeList->item(3)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(boxes.texts.empty());
    // P used by the start condition cannot be unchecked.
    editor.startP->setChecked(true);
    editor.measureList->item(2)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith(u("Нельзя отключить этот параметр\r")));
    EXPECT_EQ(editor.measureList->item(2)->checkState(), Qt::Checked);
    // "все каналы"
    for (QPushButton* b : editor.findChildren<QPushButton*>())
        if (b->text() == u("все каналы")) b->click();
    EXPECT_EQ(t->Record.Params.Measure, 248);
}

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
    editor.period.value->setValue(0);
    EXPECT_TRUE(editor.HasError());
    EXPECT_FALSE(editor.NextButton()->isEnabled());
    EXPECT_TRUE(editor.windowTitle().endsWith(u(" [*]")));
}

TEST(UISchemesCheck, RowsAndCloseAfterThePass)
{
    TEDeviceZORV_G_Sheme sheme;
    auto* a = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    a->Record = goodTask();
    auto* b = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    b->Record = goodTask();
    b->Record.End.QueryE = 0x45;  // a task that is not there: a warning
    TfrmEDevice_MFD_ZORV_Sheme_Check dialog(sheme);
    EXPECT_EQ(dialog.windowTitle(), u("Проверка задания"));
    EXPECT_FALSE(dialog.CloseButton()->isEnabled());
    EXPECT_EQ(dialog.Result(), -1);
    dialog.RunCheck();
    EXPECT_TRUE(dialog.CloseButton()->isEnabled());
    EXPECT_EQ(dialog.Result(), -2);
    ASSERT_EQ(dialog.Grid()->rowCount(), 2);
    EXPECT_EQ(dialog.Grid()->item(0, 1)->text(), u("T*, P, HR, PWR"));
    EXPECT_TRUE(dialog.Grid()->item(0, 2)->text().isEmpty());
    EXPECT_EQ(dialog.Grid()->item(1, 2)->text(), u("Задание для перехода не найдено"));
}

TEST(UISchemesLibrary, BrowseByKindAddTaskThroughTheEditorAndDelete)
{
    const QString folder = testsupport::scratchDir("ui-schemes-library");
    TApplicationEmbeddedShemes library;
    library.SetFolder(folder);
    library.SetExtension(QStringLiteral("escf"));
    RegisterShemeKinds_ZORV(library);
    ASSERT_NE(library.CreateSheme(zorvkind::kWellhead, u("устье"), QString()), nullptr);
    ASSERT_NE(library.CreateSheme(zorvkind::kDownhole, u("забой"), QString()), nullptr);
    // The editor hook answers OK after choosing a cycle stop; the task then lands in the file.
    SetShemeEditorHooks({[](TEmbeddedSheme&, TEmbeddedQuery& q, bool isNew) {
                             EXPECT_TRUE(isNew);
                             TfrmEDevice_MFD_ZORV_Sheme_Edit editor(static_cast<TEDeviceZORVQuery&>(q));
                             editor.measureList->item(0)->setCheckState(Qt::Checked);
                             editor.accept();
                             return true;
                         },
                         {}});
    TfrmShemeLibrary window(library, false);
    ASSERT_EQ(window.kinds->count(), 2);
    ASSERT_EQ(window.schemes->count(), 1);
    EXPECT_EQ(window.schemes->item(0)->text(), u("устье"));
    window.SelectKind(1);
    ASSERT_EQ(window.schemes->count(), 1);
    EXPECT_EQ(window.schemes->item(0)->text(), u("забой"));
    window.addTaskButton->click();
    ASSERT_EQ(window.tasks->rowCount(), 1);
    EXPECT_EQ(window.tasks->item(0, 1)->text(), u("#1 : PWR (1 секунда)"));
    // The scheme was saved with its task: a fresh load of the folder finds it.
    {
        TApplicationEmbeddedShemes again;
        again.SetFolder(folder);
        again.SetExtension(QStringLiteral("escf"));
        RegisterShemeKinds_ZORV(again);
        again.LoadFolder();
        int tasks = 0;
        for (int i = 0; i < again.ShemeCount(); ++i) tasks += again.Sheme(i)->Queries().Count();
        EXPECT_EQ(tasks, 1);
    }
    SetShemeEditorHooks({});
    window.deleteButton->click();
    EXPECT_EQ(window.schemes->count(), 0);
    EXPECT_EQ(library.ShemeCount(), 1);
}

}  // namespace
