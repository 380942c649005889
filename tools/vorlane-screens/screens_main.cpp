// Screens of the main window: empty, with the bench's gauges, its menus open, the about box.
#include "unitScreens.h"

#include "unitApp_MainPlugins.h"
#include "unitDevice_Manager.h"
#include "unitMain.h"
#include "unitSTD_AboutBox.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// A main window through its deferred start-up; `search`: with step 303 (the bench's gauges).
TfrmMain* StartedMain(TScreenContext& ctx, bool search)
{
    // The window as the program shows it: with the dictionary, the gauge widgets and the other
    // window families plugged in.
    static const bool plugged = (InstallMainWindowPlugins(), true);
    (void)plugged;
    // The caller owns the window from here on; each failure path has to delete it before returning
    // null.
    auto* w = new TfrmMain;
    // Set before the window is shown and events run, so the start-up that goes on during the wait
    // below already sees the choice.
    w->SetSearchOnStartup(search);
    w->move(0, 0);
    w->show();
    // WaitFor processes events, which a deferred start-up needs to make progress. If it takes over
    // 60 s the window is deleted here, because the caller gets only null.
    if (!ctx.WaitFor([w] { return w->StartupDone(); }, 60000)) {
        ctx.failure = QStringLiteral("the main window's start-up did not finish");
        delete w;
        return nullptr;
    }
    w->resize(1100, 760);
    // Holds w as a plain pointer, so it may run only while the window exists. The tour calls it
    // after the grab and before the deletion.
    ctx.cleanup = [&ctx, w] {
        // Open pop-up menus are top-level windows of their own, so they are found among those of
        // the application and not through w.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top)) menu->hide();
        w->CloseAllGauges();
        // Waits until the manager holds no device, so that the next screen does not start with
        // gauges of this one.
        ctx.WaitFor([] { return GetConnectDevices()->DeviceCount() == 0; }, 10000);
    };
    return w;
}

}  // namespace

VORLANE_SCREEN(screenMainEmpty, "main_window_empty", "The main window with no gauge connected")
{
    TfrmMain* w = StartedMain(ctx, false);
    if (w) w->CloseAllGauges();
    return w;
}

VORLANE_SCREEN(screenMainGauges, "main_window_gauges", "The main window after the start-up found the bench's three gauges")
{
    TfrmMain* w = StartedMain(ctx, true);
    // A null w skips this check, since StartedMain has then set the failure itself.
    if (w && w->GaugeCount() != 3) {
        ctx.failure = QStringLiteral("%1 gauge(s) found instead of 3").arg(w->GaugeCount());
        // Run by hand while w still exists, then emptied, so that nobody can call it later with a
        // deleted window.
        if (ctx.cleanup) ctx.cleanup();
        ctx.cleanup = {};
        delete w;
        return nullptr;
    }
    if (w) ctx.Settle(2500);  // a poll round or two, so the gauge widgets show live values
    return w;
}

VORLANE_SCREEN(screenMainLanguage, "main_language_menu", "The language pane's pop-up menu open")
{
    TfrmMain* w = StartedMain(ctx, false);
    if (!w) return nullptr;
    // Lets the resize reach the layout, as the pane's place and width are read next.
    ctx.Settle(100);
    QLabel* pane = w->LanguagePane();
    QMenu* menu = w->LanguagePopup();
    const QSize size = menu->sizeHint();
    // Right-aligns the menu with the pane and rests it on the pane's top edge: for a pane 60 wide
    // and a menu of 160 x 90 the corner is at (-100, -90), so the menu ends at x 60, y 0.
    menu->popup(pane->mapToGlobal(QPoint(pane->width() - size.width(), -size.height())));
    ctx.grabWithPopups = true;
    return w;
}

VORLANE_SCREEN(screenMainMenuFile, "main_menu_file", "The main menu's File menu with the language submenu")
{
    TfrmMain* w = StartedMain(ctx, false);
    if (!w) return nullptr;
    ctx.Settle(100);
    QMenu* file = w->Action(QStringLiteral("actFile"))->menu();
    // The rectangle is in the menu bar's own coordinates, hence the mapping to the screen before
    // the pop-up.
    const QRect r = w->menuBar()->actionGeometry(w->Action(QStringLiteral("actFile")));
    file->popup(w->menuBar()->mapToGlobal(r.bottomLeft()));
    // The File menu has to be open and laid out before the place of its entry is read for the
    // submenu.
    ctx.Settle(100);
    QAction* locale = w->Action(QStringLiteral("actFileLocale"));
    w->LanguageMenu()->popup(file->mapToGlobal(file->actionGeometry(locale).topRight()));
    ctx.grabWithPopups = true;
    return w;
}

VORLANE_SCREEN(screenMainMenuDict, "main_menu_dictionary", "The main menu's dictionary menu (icons and enabled states)")
{
    TfrmMain* w = StartedMain(ctx, false);
    if (!w) return nullptr;
    ctx.Settle(100);
    QAction* heading = w->Action(QStringLiteral("actDict"));
    const QRect r = w->menuBar()->actionGeometry(heading);
    heading->menu()->popup(w->menuBar()->mapToGlobal(r.bottomLeft()));
    ctx.grabWithPopups = true;
    return w;
}

VORLANE_SCREEN(screenMainMenuSetup, "main_menu_setup", "The main menu's settings menu with the schemes submenu")
{
    TfrmMain* w = StartedMain(ctx, false);
    if (!w) return nullptr;
    ctx.Settle(100);
    QAction* heading = w->Action(QStringLiteral("actSetup"));
    const QRect r = w->menuBar()->actionGeometry(heading);
    QMenu* setup = heading->menu();
    // Opened first, since the submenu is placed from the geometry of this menu's entry, at its top
    // right corner.
    setup->popup(w->menuBar()->mapToGlobal(r.bottomLeft()));
    ctx.Settle(100);
    QAction* sheme = w->Action(QStringLiteral("actDeviceSheme"));
    sheme->menu()->popup(setup->mapToGlobal(setup->actionGeometry(sheme).topRight()));
    ctx.grabWithPopups = true;
    return w;
}

VORLANE_SCREEN(screenAbout, "main_about", "The about box") { return new TSTD_AboutBox; }
