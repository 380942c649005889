// The device windows off-screen: the information tree of a gauge connected on the virtual bench,
// the dialog's enabled states, edits, device events and unplugging, the error path, the owner's
// 1331 notes, and the name editor through its headless run.
#include "unitEDevice_EditNames.h"
#include "unitEDevice_ShowInfo.h"
#include "unitEmbedded_Device_Helper_Info_Tree.h"
#include "unitUI_Boxes.h"
#include "unitUI_Strings.h"

#include "unitTest_DeviceBench.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_DeadLog.h"
#include "unitCore_SystemLocale.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"

#include "unitTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace benchtest;

namespace {

// Drives the device information dialog and the name editor without a user, on a gauge of the
// virtual bench or on a stub device whose edit answer is preset. Boxes go to a list through
// BoxCatcher, and run hooks stand in for the modal loops, so checks can be made while a dialog is
// open. Prepare has to fill the tree before nodes are looked up, and a dialog made by hand needs
// Subscribe before it hears of device changes. The service switches are process-wide, so the tests
// that set them clear them at the end.
struct TBox {
    uibox::Kind kind;
    QString text;
};

// Collects the boxes instead of showing them.
class BoxCatcher {
public:
    // The hook holds this object's address, so the catcher must stay where it is while the hook is
    // installed.
    BoxCatcher()
    {
        uibox::SetHook([this](uibox::Kind k, const QString& t) { boxes.push_back({k, t}); });
    }
    // Installs an empty hook and does not bring back an earlier one, so only one catcher can be in
    // use at a time.
    ~BoxCatcher() { uibox::SetHook({}); }
    std::vector<TBox> boxes;
};

// Sets the two switches that unlock editing in the dialog. They are registered on each call, so a
// test can start here without any other set-up.
void SetServiceLevel(bool su, bool calibrate)
{
    auto system = GetApplicationSystem();
    system->RegisterSwitch("su_mode");
    system->RegisterSwitch("calibrate_mode");
    system->SetSwitch("su_mode", su);
    system->SetSwitch("calibrate_mode", calibrate);
}

// Captions of the root nodes in display order, so one comparison covers both which groups exist
// and their sequence.
QStringList TopCaptions(const QTreeWidget* view)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i) out << view->topLevelItem(i)->text(0);
    return out;
}

// A device whose edit answers what the test wants.
class TEditDevice : public TEDeviceMFD {
public:
    int answer = 0;
    int edits = 0;
    // Counts the call and returns the preset answer without looking at the item, so a test can
    // tell a request that was refused from one that reached the device.
    int EditInfo(const TDataInfoItem*) override
    {
        ++edits;
        return answer;
    }
};

// An owner window that keeps the 1331 notes it receives.
class TOwner : public QWidget {
public:
    // Kept in order of arrival. A null entry is a note too: it comes when the dialog is finished.
    QList<QWidget*> notes;
    bool event(QEvent* e) override
    {
        // The type is compared first because the cast is valid only for this event. Returning true
        // marks it as handled; everything else goes on to QWidget.
        if (e->type() == TDeviceInfoDialogEvent::EventType()) {
            notes << static_cast<TDeviceInfoDialogEvent*>(e)->dialog;
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace

TEST(DeviceInfoDialog, ShowsTheTreeOfAGaugeOnTheBenchAndEmptiesWhenItIsUnplugged)
{
    Bench bench;
    auto manager = std::static_pointer_cast<TConnectDevices>(GetConnectDevices());
    manager->WatchBackend(DeviceLinkUsbBackend());  // the bench's arrivals and removals, as at start-up
    // A guarded pointer: it turns null if the device object is destroyed, so later checks do not
    // work on a dangling address.
    QPointer<TEDevice> device = manager->ConnectType(*TypeOf(vsim::GaugeModel::ZW1));
    ASSERT_TRUE(device);
    ASSERT_EQ(manager->StartDevice(device), 0);
    BoxCatcher boxes;
    // Starts without any service level, so that the edit action is first seen disabled on an item
    // that can be edited.
    SetServiceLevel(false, false);

    {
        // The dialog lives in a block of its own: it has to be gone before the subscriptions are
        // checked and the device is freed.
        TfrmEDevice_ShowInfo dialog(nullptr, device);
        ASSERT_EQ(dialog.Prepare(), 0);
        // This dialog is not opened through ShowDeviceInfo, so the test subscribes it; the change
        // report and the unplugging below depend on that.
        dialog.Subscribe();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("ЗВ-1 --- № 21000001 --- Информация о приборе"));
        TInfoTreeView* view = dialog.tvInfo;
        EXPECT_EQ(view->headerItem()->text(0), QString::fromUtf8("Параметр"));
        EXPECT_EQ(view->headerItem()->text(1), QString::fromUtf8("Значение"));
        EXPECT_EQ(view->EmptyText(), QString::fromUtf8("Нет данных"));
        EXPECT_EQ(view->NodeHeight(), 21);
        EXPECT_EQ(TopCaptions(view), QStringList({QString::fromUtf8("Общая информация о приборе"),
                                                  QString::fromUtf8("Информация о метрологии"),
                                                  QString::fromUtf8("Информация о датчиках"),
                                                  QString::fromUtf8("Информация о питании"),
                                                  QString::fromUtf8("Информация о часах"),
                                                  QString::fromUtf8("Информация о памяти")}));

        // Rows by id: caption and value as the device tells them.
        struct Row {
            int id;
            const char* caption;
            QString value;
        };
        // The last row is a group node, which has a caption but an empty value.
        const Row rows[] = {
            {101, "Тип прибора", QString::fromUtf8("Манометр-термометр")},
            {102, "Модель", QString::fromUtf8("ЗВ-1")},
            {105, "Серийный номер", "21000001"},
            {107, "Версия платы", "2.1.0.3"},
            {108, "Версия ПО", "1.4.2.117"},
            {100, "Общая информация о приборе", ""},
        };
        for (const Row& r : rows) {
            QTreeWidgetItem* node = dialog.Info().NodeById(r.id);
            ASSERT_NE(node, nullptr) << r.id;
            EXPECT_EQ(node->text(0), QString::fromUtf8(r.caption)) << r.id;
            EXPECT_EQ(node->text(1), r.value) << r.id;
        }
        // Sensors: one node per sensor, bound; the battery has its nominal.
        QTreeWidgetItem* sensors = dialog.Info().NodeById(300);
        // The sensor nodes follow the device's own list, so child 0 must show the summary of
        // sensor 0.
        EXPECT_EQ(sensors->childCount(), device->sensors.Count());
        EXPECT_EQ(sensors->child(0)->text(1), device->sensors.Item(0)->SummaryText());
        EXPECT_NE(dialog.Info().NodeById(304), nullptr);
        // The plain register device has no poll cycle: it never read its memory, and says so
        // instead of showing a size of 0 (the gauge driver's size is in the CLI's info tests).
        EXPECT_EQ(dialog.Info().NodeById(601)->text(1), "---");
        EXPECT_EQ(dialog.Info().NodeById(201)->text(1), "---");

        // The first column: the widest caption plus 32.
        int widest = 0;
        // Walks through all nodes, collapsed ones included, because the width must also fit
        // captions that are not visible yet. If the widest took 150 pixels, the column would be
        // 182.
        QTreeWidgetItemIterator it(view);
        for (; *it; ++it) widest = std::max(widest, view->fontMetrics().horizontalAdvance((*it)->text(0)));
        EXPECT_EQ(view->columnWidth(0), widest + 32);

        // Missing node and node without an item.
        QTreeWidgetItem bare;
        EXPECT_EQ(TEDeviceHelperInfoTree::CellText(nullptr, 1), "N/A");
        EXPECT_EQ(TEDeviceHelperInfoTree::CellText(&bare, 1), "N/D");

        // Enabled states: editing needs an editable item and a service level.
        EXPECT_TRUE(view->isEnabled());
        EXPECT_TRUE(dialog.actExpandAll->isEnabled());
        view->setCurrentItem(dialog.Info().NodeById(105));
        ASSERT_NE(dialog.Selected(), nullptr);
        EXPECT_EQ(dialog.Selected()->id, 105);
        EXPECT_FALSE(dialog.actEditValue->isEnabled());
        SetServiceLevel(false, true);
        // The selection has not changed since the switch was set, so the action states are
        // recomputed by hand.
        dialog.UpdateActions();
        EXPECT_TRUE(dialog.actEditValue->isEnabled());
        // The level still allows editing here, so it is the item alone that keeps the action
        // disabled.
        view->setCurrentItem(dialog.Info().NodeById(102));
        EXPECT_FALSE(dialog.actEditValue->isEnabled());
        dialog.actExpandAll->trigger();
        EXPECT_TRUE(dialog.Info().NodeById(106)->isExpanded());
        dialog.actCollapseAll->trigger();
        EXPECT_FALSE(dialog.Info().NodeById(100)->isExpanded());

        // A finished exchange repaints: a changed serial shows at once.
        device->factory.serial = 21000099;
        // The serial was written straight into the device object, so this report is what makes the
        // dialog show it.
        manager->ReportChange(nullptr, device, 1329);
        EXPECT_EQ(dialog.Info().NodeById(105)->text(1), "21000099");

        // Unplugged with no owner window: the tree empties, only closing stays, the operator is told.
        const QString path = device->Link()->Point().path;
        // The path is read while the link still exists, as the bench needs it to find the unit to
        // remove.
        ASSERT_TRUE(bench.control->unplug(path));
        // The removal reaches the dialog through the event loop. The number of rounds is limited
        // so that a lost notice fails the next check instead of hanging the test.
        for (int i = 0; i < 1000 && dialog.Device(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(dialog.Device(), nullptr);
        EXPECT_EQ(view->topLevelItemCount(), 0);
        EXPECT_FALSE(view->isEnabled());
        EXPECT_FALSE(dialog.actExpandAll->isEnabled());
        EXPECT_FALSE(dialog.actCollapseAll->isEnabled());
        EXPECT_FALSE(dialog.actEditValue->isEnabled());
        EXPECT_TRUE(dialog.actClose->isEnabled());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, uibox::Kind::Information);
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("Устройство было отключено"));
        // The device object is still reported on after the dialog has let go of it; the dialog
        // must take this without touching its emptied tree.
        manager->ReportChange(nullptr, device, 1329);  // nothing left to repaint
        dialog.accept();
    }
    EXPECT_TRUE(manager->Subscriptions().empty());  // the dialog unsubscribed when it went
    manager->FreeDevice(device);
    // Detaches the manager from the bench's backend before the bench itself goes at the end of the
    // test.
    manager->WatchBackend(nullptr);
    Flush();
    SetServiceLevel(false, false);
}

TEST(DeviceInfoDialog, EditAnswersGiveTheirBoxes)
{
    struct Case {
        int answer;
        // A positive answer gives an information box, a negative one an error box, and 0 gives
        // none at all.
        std::vector<std::pair<uibox::Kind, const char*>> boxes;
    };
    const Case cases[] = {
        {1, {{uibox::Kind::Information, "Успешно"}}},
        {-2, {{uibox::Kind::Error, "Не удалось изменить"}}},
        {0, {}},
    };
    // The first switch alone is enough here, while the bench test unlocks editing with the second
    // alone: either one will do.
    SetServiceLevel(true, false);
    for (const Case& c : cases) {
        BoxCatcher boxes;
        // The stub is never connected to a link; the dialog can build its tree from the bare
        // object. It is released only after the dialog's block has closed.
        auto* device = new TEditDevice;
        device->answer = c.answer;
        {
            TfrmEDevice_ShowInfo dialog(nullptr, device);
            ASSERT_EQ(dialog.Prepare(), 0);
            dialog.tvInfo->setCurrentItem(dialog.Info().NodeById(105));
            ASSERT_TRUE(dialog.actEditValue->isEnabled());
            dialog.EditSelected();
            EXPECT_EQ(device->edits, 1);
            // Fatal on purpose: the loop below indexes the caught boxes by the expected count and
            // would run past the end if fewer had come.
            ASSERT_EQ(boxes.boxes.size(), c.boxes.size()) << c.answer;
            for (size_t i = 0; i < c.boxes.size(); ++i) {
                EXPECT_EQ(boxes.boxes[i].kind, c.boxes[i].first);
                EXPECT_EQ(boxes.boxes[i].text, QString::fromUtf8(c.boxes[i].second));
            }
            // Not editable: nothing is asked of the device.
            dialog.tvInfo->setCurrentItem(dialog.Info().NodeById(101));
            // Called directly and not through the disabled action, so EditSelected itself has to
            // refuse the item; the edit count stays at 1.
            dialog.EditSelected();
            EXPECT_EQ(device->edits, 1);
        }
        device->Release();
        Flush();
    }
    SetServiceLevel(false, false);
}

TEST(DeviceInfoDialog, NotADeviceIsACodedLoggedError)
{
    BoxCatcher boxes;
    // Old logs are removed first, so that the single file and the two entries counted below come
    // from this test.
    QDir(deadlog::Folder()).removeRecursively();
    QObject notADevice;
    // An object of another class and a null pointer are both turned away with -1, before any
    // dialog is opened.
    EXPECT_EQ(ShowDeviceInfo(nullptr, &notADevice), -1);
    EXPECT_EQ(ShowDeviceInfo(nullptr, nullptr), -1);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].kind, uibox::Kind::Error);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("Ошибка в работе\rКод: -1"));
    const QStringList files = QDir(deadlog::Folder()).entryList({"*.dead.log"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray log = testsupport::readAll(deadlog::Folder() + "/" + files[0]);
    // The marker must appear twice, once for each failed call, both in the same file.
    EXPECT_EQ(log.count("{5DE4AEFC-EB63-4D33-A4D6-3C1D7798735C}"), 2);
}

TEST(DeviceInfoDialog, OwnerIsToldAndHandlesTheDevicesLeaving)
{
    BoxCatcher boxes;
    auto manager = std::static_pointer_cast<TConnectDevices>(GetConnectDevices());
    auto* device = new TEditDevice;
    TOwner owner;
    bool ran = false;
    // Runs in place of the modal loop, so everything in it is checked while ShowDeviceInfo is
    // still in progress.
    showinfo::SetRunHook([&](TfrmEDevice_ShowInfo& dialog) {
        ran = true;
        // The owner has its first note, the dialog's address, before the dialog starts to run.
        EXPECT_EQ(owner.notes, QList<QWidget*>{&dialog});
        bool subscribed = false;
        for (const auto& s : manager->Subscriptions())
            subscribed |= s.key == &dialog && s.message == 1324 && s.name == "Embedded Device ShowInfo Dialog";
        EXPECT_TRUE(subscribed);
        EXPECT_GT(dialog.tvInfo->topLevelItemCount(), 0);
        TOnChangeMessage other;
        // This message names no device, so the dialog must keep its own; the same code with the
        // device filled in then empties it.
        dialog.HandleDeviceEvent(1327, other);  // another device: nothing changes
        EXPECT_EQ(dialog.Device(), device);
        TOnChangeMessage leaving;
        leaving.kind = TOnChangeMessage::kInterface;
        leaving.device = device;
        dialog.HandleDeviceEvent(1327, leaving);
        EXPECT_EQ(dialog.Device(), nullptr);
        EXPECT_EQ(dialog.tvInfo->topLevelItemCount(), 0);
        EXPECT_FALSE(dialog.actExpandAll->isEnabled());
        EXPECT_TRUE(boxes.boxes.empty());  // the owner tells the operator
    });
    // The result is still 0 although the device left while the dialog was open: that is a normal
    // end, not an error.
    EXPECT_EQ(ShowDeviceInfo(&owner, device), 0);
    showinfo::SetRunHook({});
    // Without this a hook that was never called would let the test pass with none of its inner
    // checks made.
    EXPECT_TRUE(ran);
    ASSERT_EQ(owner.notes.size(), 2);
    // The second note is null and tells the owner that there is no dialog any more. The first
    // address is not used here, since that dialog is gone.
    EXPECT_EQ(owner.notes[1], nullptr);
    EXPECT_TRUE(manager->Subscriptions().empty());
    device->Release();
    Flush();
}

TEST(EditNames, ConfirmedEditsComeBackCancelledOnesDoNot)
{
    // The default captions are looked up by number in the locale, so the strings must be
    // registered before the editor opens.
    RegisterStrings_UI();
    EXPECT_EQ(GetSystemLocale()->GetString(9204), QString::fromUtf8("Изменение"));
    struct Case {
        // An empty caption selects the default text. The first case passes three empty ones and
        // expects "Изменение", "Наименование" and "Описание".
        QStringList captions;  // dialog, first label, second label
        QStringList shown;
        bool confirm;
    };
    const Case cases[] = {
        {{"", "", ""}, {"Изменение", "Наименование", "Описание"}, true},
        {{"Прибор", "Имя", "Заметка"}, {"Прибор", "Имя", "Заметка"}, true},
        {{"", "", ""}, {"Изменение", "Наименование", "Описание"}, false},
    };
    for (const Case& c : cases) {
        editnames::SetRunHook([&](TfrmEDevice_EditNames& d) {
            EXPECT_EQ(d.windowTitle(), c.shown[0]);
            EXPECT_EQ(d.lblName->text(), c.shown[1]);
            EXPECT_EQ(d.lblDescription->text(), c.shown[2]);
            EXPECT_EQ(d.editName->text(), QString::fromUtf8("ЗВ-1 №5"));
            EXPECT_EQ(d.editDescription->text(), "old");
            EXPECT_GE(d.editName->width(), d.lblName->sizeHint().width());
            d.editName->setText(QString::fromUtf8("Скважина 12"));
            d.editDescription->setText("new");
            // The hook's result stands for the button: true confirms, false cancels. The fields
            // are changed in both cases, so the cancelled one shows that typed text is dropped.
            return c.confirm;
        });
        // Both strings are passed in and out: they fill the fields at the start and receive the
        // new text only on confirmation.
        QString name = QString::fromUtf8("ЗВ-1 №5"), description = "old";
        EXPECT_EQ(EditNames(name, description, c.captions[0], c.captions[1], c.captions[2]), c.confirm);
        EXPECT_EQ(name, c.confirm ? QString::fromUtf8("Скважина 12") : QString::fromUtf8("ЗВ-1 №5"));
        EXPECT_EQ(description, c.confirm ? "new" : "old");
    }
    // The hook refers to the loop's variables, so it must not outlive the test.
    editnames::SetRunHook({});
}
