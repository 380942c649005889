// Screens of the measurement list in the main window: a gauge of the demo road with a dozen stored
// measurements over several days (the bench's own downloads copied to earlier days, some drawn as
// charts so they have thumbnails), in each of the three layouts, and its menu with the dictionary's
// information grid.
#include "unitScreens.h"

#include "unitApp_MainPlugins.h"
#include "unitCore_DeviceTime.h"
#include "unitDevice_Manager.h"
#include "unitDictionary_View.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitMain.h"
#include "unitMeasureDataVide_ZORV.h"
#include "unitStorage.h"
#include "unitStorage_MeasureInfoMFD.h"
#include "unitZORV_Resource.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Opens the main window on the demo gauge that has the most measurements and shows its list in the
// layout a screen asks for. The first call that succeeds also fills the gauge's folder with twelve
// redated copies, and a static flag lets later screens reuse them. The copies are on disk before
// the window is made, and the window's start-up must finish before the gauge's node is looked up
// and focused. The menu screen builds on the same window and opens two menus over it.
struct TListed {
    TEGUID model;
    std::int64_t serial = 0;
};

// The demo gauge's folder with the most measurements: <Data>/{model}/<serial>.
QString busiestDevice(const QString& data)
{
    QString best;
    // Starting at -1 lets a gauge folder without measurements win over none at all, so the result
    // is empty only when there is no gauge folder.
    int bestCount = -1;
    for (const QFileInfo& model : QDir(data).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QFileInfo& device : QDir(model.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            int count = 0;
            QDirIterator it(device.filePath(), {QStringLiteral("*.vl.data")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                // Files whose name starts with '-' are not counted, and fillDevice() leaves them
                // out as sources too.
                if (!it.fileName().startsWith(QLatin1Char('-'))) ++count;
            }
            // A tie keeps the earlier folder in name order: counts of 3, 5 and 5 give the second.
            if (count > bestCount) {
                bestCount = count;
                best = device.filePath();
            }
        }
    return best;
}

// Copies the device's downloads to earlier days (new start time, name and description), so the list
// has a dozen measurements of real bench data; draws a few as charts so they get their thumbnails.
bool fillDevice(TScreenContext& ctx, const QString& deviceFolder)
{
    QStringList sources;
    QDirIterator it(deviceFolder, {QStringLiteral("*.vl.data")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileName().startsWith(QLatin1Char('-'))) sources << path;
    }
    // QDirIterator promises no order; sorting makes each copy come from the same source when the
    // folder holds the same files.
    sources.sort();
    if (sources.isEmpty()) return false;
    const char* names[] = {"Замер на устье", "Контрольный замер", "Исследование КВД", "Замер после ремонта", "Фоновый замер",
                           "Замер на забое"};
    QStringList made;
    // Read once, so all twelve offsets count from the same moment.
    const std::uint32_t now = devicetime::nowDevice();
    for (int i = 0; i < 12; ++i) {
        TStorage file;
        // Sources are reused in turn: with five of them, copy 5 starts again from the first.
        file.FileName = sources[i % sources.size()];
        // The first load or save that fails ends the fill; copies already written stay on disk.
        if (file.Load() != 0) return false;
        TMeasureInfoMFD info;
        info.LoadFromStorage(file);
        // Two or three a day over the last six days, each at its own hour.
        info.OnTime = now - std::uint32_t((i / 2 + 1) * 86400 + (i % 2) * 5 * 3600 + 3600 * (i % 3));
        info.Name = QString::fromUtf8(names[i % std::size(names)]);
        info.Description = QStringLiteral("Скважина %1, спуск %2").arg(101 + i % 3).arg(i + 1);
        // A missing count gets an invented one that differs from copy to copy: 120 for copy 0, 134
        // for copy 2.
        info.MeasureCount = info.MeasureCount > 0 ? info.MeasureCount : 120 + i * 7;
        info.UpdateStorage(file);
        // Copy 5 lies 3 days, 5 hours and 2 hours back, 284400 seconds in all. The twelve offsets
        // all differ, so no copy overwrites another. The start time becomes the path below the
        // gauge's folder, as in 2026/03/07-09-05-00.vl.data, zero-padded so that name order is
        // time order.
        const TWallTime t = devicetime::fromDevice(info.OnTime);
        const QString target = QStringLiteral("%1/%2/%3/%4-%5-%6-%7.vl.data")
                                   .arg(deviceFolder)
                                   .arg(t.year, 4, 10, QLatin1Char('0'))
                                   .arg(t.month, 2, 10, QLatin1Char('0'))
                                   .arg(t.day, 2, 10, QLatin1Char('0'))
                                   .arg(t.hour, 2, 10, QLatin1Char('0'))
                                   .arg(t.minute, 2, 10, QLatin1Char('0'))
                                   .arg(t.second, 2, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(target).path());
        // The name changes between Load() and Save(), so the copy goes to the new path and the
        // source keeps its own contents.
        file.FileName = target;
        if (file.Save() != 0) return false;
        made << target;
    }
    // Thumbnails: the chart window writes one when it closes after drawing.
    TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetThumbnailDelay(0);
    TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetAskHook([](const QString&) { return true; });
    // Every second copy is drawn, six of the twelve, so the thumbnail layout shows entries both
    // with and without a chart drawn here.
    for (int i = 0; i < made.size(); i += 2) {
        auto* chart = new TfrmEDevice_MFD_ZORV_Dialog_ChartView(made[i]);
        chart->show();
        // The result is ignored on purpose of the loop: a chart that fails to open or takes over
        // 15 seconds is closed like the others and does not fail the fill.
        ctx.WaitFor([chart] { return chart->IsReady() || chart->OpenFailed(); }, 15000);
        chart->close();
        delete chart;
    }
    TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetAskHook(nullptr);
    return true;
}

// The main window with the list of the busiest gauge, all its measurements loaded, in a layout.
TfrmMain* mainWithList(TScreenContext& ctx, int vide, TMeasureDataVide_ZORV** listOut = nullptr)
{
    // A static initialiser runs once per process, so the plugins are installed once although
    // several screens call this function.
    static const bool plugged = (InstallMainWindowPlugins(), true);
    (void)plugged;
    // Chosen anew on each call. The fill adds files only to the leading gauge, so later calls find
    // the same one.
    const QString device = busiestDevice(ctx.dataFolder);
    static bool filled = false;
    // The flag is set only after a successful fill, so after a failure the next screen tries
    // again.
    if (!filled) {
        if (device.isEmpty() || !fillDevice(ctx, device)) {
            ctx.failure = QStringLiteral("no demo measurements to list in %1").arg(ctx.dataFolder);
            return nullptr;
        }
        filled = true;
    }
    TMeasureDataVide_ZORV::THooks hooks;
    hooks.ask = [](const QString&) { return true; };
    // Set before the window is made, so the hook is in place for any list the window creates.
    TMeasureDataVide_ZORV::SetHooks(hooks);

    auto* w = new TfrmMain;
    w->SetSearchOnStartup(false);
    w->move(0, 0);
    w->show();
    // On a timeout the window is deleted here, as ctx.cleanup has not been set yet and main() gets
    // null.
    if (!ctx.WaitFor([w] { return w->StartupDone(); }, 60000)) {
        ctx.failure = QStringLiteral("the main window's start-up did not finish");
        delete w;
        return nullptr;
    }
    w->resize(1240, 820);
    // Set before the remaining steps, so the early returns below are cleaned up too. It holds ctx
    // by reference and the window by pointer, so it must run while both exist. It closes the
    // gauges and waits up to 10 seconds for the device count to reach zero before the window is
    // deleted.
    ctx.cleanup = [&ctx, w] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top)) menu->hide();
        TMeasureDataVide_ZORV::SetHooks({});
        w->CloseAllGauges();
        ctx.WaitFor([] { return GetConnectDevices()->DeviceCount() == 0; }, 10000);
    };
    auto* dictionary = dynamic_cast<TDictionaryView*>(w->Dictionary());
    const QFileInfo folder(device);
    // The folder path is the key to the node: the parent folder's name is the model and the last
    // part is the serial. A name that does not parse gives a default TEGUID.
    const TEGUID model = TEGUID::fromString(folder.dir().dirName()).value_or(TEGUID());
    const std::int64_t serial = folder.fileName().toLongLong();
    const TDictionaryItem* item = dictionary ? dictionary->Items().FindDevice(model, serial) : nullptr;
    if (!item) {
        ctx.failure = QStringLiteral("the dictionary has no node for %1").arg(device);
        return w;  // grabbed as it is; the failure names why
    }
    dictionary->Focus(item);
    TMeasureDataVide_ZORV* list = nullptr;
    // The list is fetched again on each check, since the area may change after Focus(). The cast
    // gives null for another kind of view, and the serial tells this gauge's list from another's.
    ctx.WaitFor([&] {
        list = qobject_cast<TMeasureDataVide_ZORV*>(w->MeasureArea());
        return list && list->Device().serial == serial;
    });
    if (!list) {
        ctx.failure = QStringLiteral("no measurement list was shown");
        return w;
    }
    // The copies reach back 151 hours, so a narrower filter could hide some. Rows are loaded
    // before one is focused by its index.
    list->SetFilter(TMeasureDataVide_ZORV::kFilterAll);
    list->LoadAll();
    list->SetVide(vide);
    list->SetFocused(1);
    ctx.Settle(300);
    if (listOut) *listOut = list;
    return w;
}

}  // namespace

VORLANE_SCREEN(screenListGrid, "database_list_grid", "The measurement list of a gauge as a grid with its column groups")
{
    return mainWithList(ctx, TMeasureDataVide_ZORV::kGrid);
}

VORLANE_SCREEN(screenListExtGrid, "database_list_extgrid", "The measurement list as the extended grid")
{
    return mainWithList(ctx, TMeasureDataVide_ZORV::kExtGrid);
}

VORLANE_SCREEN(screenListThumbs, "database_list_thumbnails", "The measurement list as thumbnails (the charts drawn so far)")
{
    return mainWithList(ctx, TMeasureDataVide_ZORV::kThumbnails);
}

VORLANE_SCREEN(screenListMenu, "database_list_menu", "The list's menu under \"Измерения\" and the dictionary's information grid")
{
    TMeasureDataVide_ZORV* list = nullptr;
    TfrmMain* w = mainWithList(ctx, TMeasureDataVide_ZORV::kGrid, &list);
    // Without a list no menu is opened and the popup flag stays unset, so the window is grabbed
    // alone.
    if (!w || !list) return w;
    QAction* heading = w->Action(QStringLiteral("actDeviceMeasure"));
    const QRect r = w->menuBar()->actionGeometry(heading);
    if (QMenu* menu = heading->menu()) {
        // popup() returns at once, where exec() would hold the tour until the menu closed. The
        // menu must be shown before the submenu is placed, because its position comes from the
        // geometry of an entry in the open menu.
        menu->popup(w->menuBar()->mapToGlobal(r.bottomLeft()));
        ctx.Settle(100);
        QAction* sortBy = list->Resource()->actMeasureSortBy;
        if (sortBy->menu()) sortBy->menu()->popup(menu->mapToGlobal(menu->actionGeometry(sortBy).topRight()));
    }
    // Makes main() read the screen area around the window and both menus instead of rendering the
    // window alone.
    ctx.grabWithPopups = true;
    return w;
}
