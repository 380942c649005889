// Screens of the gauge dialog (a wellhead and a downhole gauge of the bench, live), of the
// download dialog in the middle of a download (the first measurement stored, the second being read)
// and of the download's progress window with its abort button.
#include "unitScreens.h"

#include "unitEDevice_MFD_ZORV_Dialog_Download.h"
#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitGauge_DialogHooks.h"
#include "unitProcess.h"
#include "unitUI_Boxes.h"

#include "unitApplicationDB.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The bench's gauge on one connection kind, connected and polling; none when it cannot be.
TEDeviceZORV* ConnectKind(TScreenContext& ctx, std::uint8_t kind)
{
    // Searches the USB points of the one kind, takes the first gauge found and starts it.
    // QPointers guard each step, since a device deleted in the meantime turns them null, and the
    // caller then gets null too.
    auto manager = GetConnectDevices();
    TDeviceSocketParamList points;
    AddUsbSearchPoints(points, {kind});
    TEDeviceLocateList list;
    manager->LocatePoints(points, list);
    if (list.Count() < 1) return nullptr;
    QPointer<TEDevice> d = CreateLocatedDevice(*manager, *list.Item(0));
    if (!d) return nullptr;
    // Zero from StartDevice means success. The pointer is tested again because the device may be
    // gone by the time the call returns.
    if (manager->StartDevice(d) != 0 || !d) return nullptr;
    QPointer<TEDeviceZORV> g = qobject_cast<TEDeviceZORV*>(d.data());
    if (!g) return nullptr;
    // The target is relative to the rounds already counted: a gauge at 5 is waited for until it
    // reaches 7. The wait also ends if the device disappears, so the function does not sit out the
    // 20 seconds on a dead gauge.
    const std::uint32_t target = g->PollRounds() + 2;
    ctx.WaitFor([&] { return !g || g->PollRounds() >= target; }, 20000);
    return g;
}

void ReleaseAll(TScreenContext& ctx)
{
    auto manager = GetConnectDevices();
    // Counting down keeps the remaining indexes valid if a release takes its entry out of the list
    // at once.
    for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
    // A release may finish later than its call, so the count is watched until it reaches zero, for
    // 10 seconds at the longest.
    ctx.WaitFor([manager] { return manager->DeviceCount() == 0; }, 10000);
}

// The window stops following device events before the gauges are released (it would tell of the
// disconnection in a modal box).
void LetGo(TScreenContext& ctx, const QPointer<QWidget>& window)
{
    // The QPointer is null if the window has already been deleted; then there is nothing to
    // unsubscribe and only the gauges are released.
    if (auto manager = GetConnectDevices(); manager && window) manager->Unsubscribe(window, devevent::kMessage);
    ReleaseAll(ctx);
}

QWidget* GaugeDialog(TScreenContext& ctx, std::uint8_t kind)
{
    // Set before connecting, so that a failure further down still releases whatever was started.
    // It is replaced once there is a window to detach as well.
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    TEDeviceZORV* device = ConnectKind(ctx, kind);
    if (!device) {
        ctx.failure = QStringLiteral("no gauge on the bench for connection kind %1").arg(kind);
        return nullptr;
    }
    auto* dialog = new TfrmEDevice_MFD_ZORV_Dialog_Main(nullptr, device);
    if (const int code = dialog->Prepare(); code != 0) {
        ctx.failure = QStringLiteral("the gauge dialog refused the gauge: %1").arg(code);
        delete dialog;
        return nullptr;
    }
    ctx.cleanup = [&ctx, window = QPointer<QWidget>(dialog)] { LetGo(ctx, window); };
    // The hint is raised to the minimum in each direction separately: a hint of 500x600 gives a
    // window of 640x600.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(640, 560)));
    dialog->show();
    ctx.Settle(300);
    dialog->RefreshValues();
    return dialog;
}

// A press and release of the left button at `local` (the operator's click).
void ClickAt(QWidget& w, QPoint local)
{
    // sendEvent delivers directly, so both events have been handled when the function returns. The
    // release carries NoButton as its held buttons, because Qt reports there the state after the
    // event.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

// The download dialog with a scratch store of its own (the tour's store stays as the demo left it).
class TDownloadScreen : public TfrmEDevice_MFD_ZORV_Dialog_Download {
public:
    TDownloadScreen(TEDevice* device, std::shared_ptr<IApplicationDB> db, std::unique_ptr<QTemporaryDir> folder)
        : TfrmEDevice_MFD_ZORV_Dialog_Download(nullptr, device, std::move(db)), m_folder(std::move(folder))
    {
    }

private:
    // Owned by the window because the window outlives the screen function; the directory is
    // removed from disk together with it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

}  // namespace

VORLANE_SCREEN(screenGaugeDialogWellhead, "gauge_dialog_wellhead", "The gauge dialog of a wellhead gauge, live from the bench")
{
    return GaugeDialog(ctx, ckUSB);
}

VORLANE_SCREEN(screenGaugeDialogDownhole, "gauge_dialog_downhole", "The gauge dialog of a downhole gauge behind a 1-Wire repeater")
{
    return GaugeDialog(ctx, ckOneWire);
}

// The first measurement really is downloaded into the scratch store; the second only gets its busy
// flag set by hand, so the picture holds still while it is taken.
VORLANE_SCREEN(screenGaugeDownloadMidway, "gauge_download_midway",
               "The download dialog mid-way: the first measurement stored, the next one being read")
{
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    TEDeviceZORV* device = ConnectKind(ctx, ckUSB);
    if (!device) {
        ctx.failure = QStringLiteral("no wellhead gauge on the bench");
        return nullptr;
    }
    auto folder = std::make_unique<QTemporaryDir>();
    const QString data = folder->path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    // The database gets its surroundings through two functions: one turns a model into its name,
    // or nothing for an unknown type, the other answers the data directory's key and returns a
    // null string for any other.
    auto db = std::make_shared<TApplicationDB>(
        [](const TEGUID& model) -> std::optional<TName> {
            if (const TEDeviceIdentify* t = GetApplicationDevices()->FindType(model)) return t->name;
            return std::nullopt;
        },
        [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    auto* dialog = new TDownloadScreen(device, db, std::move(folder));
    // Set before Prepare: if that fails and the dialog is deleted, the captured pointer turns null
    // and the cleanup only releases the gauges.
    ctx.cleanup = [&ctx, window = QPointer<QWidget>(dialog)] { LetGo(ctx, window); };
    if (const int code = dialog->Prepare(); code != 0) {
        ctx.failure = QStringLiteral("the download dialog refused the gauge: %1").arg(code);
        delete dialog;
        return nullptr;
    }
    dialog->show();
    ctx.Settle(50);
    // Two rows are needed, one measurement to store and one to show as being read.
    if (dialog->ReadDirectory() != 0 || dialog->Grid()->rowCount() < 2) {
        ctx.failure = QStringLiteral("the bench gauge lists %1 measurement(s), 2 or more wanted").arg(dialog->Grid()->rowCount());
        delete dialog;
        return nullptr;
    }
    // The first measurement downloaded, the next one being read.
    TMeasureListMFD* list = dialog->Service().List();
    // Clearing the selection first leaves item 0 as the only one selected for the download.
    download::UnselectAll(*list);
    list->Item(0)->Set(TMeasure::kSelected);
    dialog->Download();
    download::SelectNew(*list);
    list->Item(1)->Set(TMeasure::kBusy);
    // The flags were changed directly in the list, so the grid is redrawn from it before the
    // picture.
    dialog->RefreshGrid();
    dialog->Grid()->setCurrentCell(1, 1);
    ctx.Settle(100);
    ctx.cleanup = [&ctx, list, window = QPointer<QWidget>(dialog)] {
        if (list && list->Count() > 1) list->Item(1)->Unset(TMeasure::kBusy);
        LetGo(ctx, window);
    };
    return dialog;
}

VORLANE_SCREEN(screenGaugeDownloadProgress, "gauge_download_progress",
               "The progress window of a download with its abort button, a measurement being read")
{
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    // The screen needs the concrete panel, a widget it can grab and click, so any other installed
    // implementation ends it here.
    auto* panel = dynamic_cast<TProcess*>(GetProcess().get());
    if (!panel) {
        ctx.failure = QStringLiteral("the progress panel is not installed");
        return nullptr;
    }
    TEDeviceZORV* device = ConnectKind(ctx, ckUSB);
    if (!device) {
        ctx.failure = QStringLiteral("no wellhead gauge on the bench");
        return nullptr;
    }
    // Declared before the database and the dialog, so it is destroyed after them and the store's
    // directory exists as long as they do.
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    auto db = std::make_shared<TApplicationDB>(
        [](const TEGUID& model) -> std::optional<TName> {
            if (const TEDeviceIdentify* t = GetApplicationDevices()->FindType(model)) return t->name;
            return std::nullopt;
        },
        [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, db);
    if (const int code = dialog.Prepare(); code != 0) {
        ctx.failure = QStringLiteral("the download dialog refused the gauge: %1").arg(code);
        return nullptr;
    }
    dialog.show();
    ctx.Settle(50);
    if (dialog.ReadDirectory() != 0 || dialog.Grid()->rowCount() < 1) {
        ctx.failure = QStringLiteral("the bench gauge lists no measurement");
        return nullptr;
    }
    TMeasureListMFD* list = dialog.Service().List();
    download::UnselectAll(*list);
    list->Item(0)->Set(TMeasure::kSelected);
    list->BlockSize = 16;  // a slow read, as behind a repeater
    // Once the bar has moved: picture the panel, then the operator clicks "Прервать" and says yes.
    QPixmap picture;
    QTimer watch;
    // Runs from the event loop while Download() below is still on the stack, which is why
    // capturing locals by reference works. The picture doubles as a done flag: at position 0 the
    // tick is skipped, at the first position above it the panel is grabbed, then clicked, and
    // later ticks do nothing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const TProcessParams p = panel->GetParams();
        if (!picture.isNull() || !panel->isVisible() || !p.abortButton || p.position <= 0) return;
        picture = panel->grab();
        ClickAt(*panel, panel->Layout().abort.center());
    });
    watch.start(5);
    // Both hooks are process-wide, so they are set just before the download and reset right after
    // it. They answer the abort question and swallow message boxes, which would otherwise wait for
    // an operator.
    gaugedialog::Hooks().askYesNo = [](QWidget*, const QString&) { return true; };
    uibox::SetHook([](uibox::Kind, const QString&) {});  // "Отказ от выгрузки" is no screen of this tour
    dialog.Download();
    uibox::SetHook({});
    gaugedialog::Hooks() = {};
    watch.stop();
    // The dialog is a local and is destroyed before the cleanup releases the gauges, so it is
    // detached from device events here and the plain ReleaseAll is enough.
    if (auto manager = GetConnectDevices()) manager->Unsubscribe(&dialog, devevent::kMessage);
    if (picture.isNull()) {
        ctx.failure = QStringLiteral("the download's progress never showed its abort button with the bar moving");
        return nullptr;
    }
    auto* label = new QLabel;
    label->setPixmap(picture);
    // The pixmap's size is in device pixels, the label's in logical ones: 800x300 at a ratio of 2
    // gives a label of 400x150.
    label->setFixedSize(picture.size() / picture.devicePixelRatio());
    return label;
}
