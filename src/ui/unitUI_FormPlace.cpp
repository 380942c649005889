/*
 * Moves a window's placement between the live form and its configuration item. Both directions
 * describe the form by its normal rectangle plus the maximised and minimised flags, so a maximised
 * window still remembers the size it returns to.
 */
#include "unitUI_FormPlace.h"

#include "unitConfig_Item.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ApplyFormPlace(TConfigItem_FormPlace& place, QWidget& form, bool isMainWindow)
{
    const QRect normal = form.isMaximized() || form.isMinimized() ? form.normalGeometry() : form.geometry();
    const TWindowPlacement current = placement::Of(normal, form.isMaximized(), form.isMinimized());
    // Equal minimum and maximum sizes mean a fixed-size form, which must not be offered maximising
    // even as the main window.
    const bool sizeable = form.minimumSize() != form.maximumSize();
    QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();

    const auto given = place.Prepare(current, isMainWindow && sizeable, area);
    // Without a placement from the item the form stays as it is.
    if (!given) return;
    QList<QRect> screens;
    if (screen) screens.append(area);  // the form's own screen first: a lost window comes back there
    for (QScreen* s : QGuiApplication::screens())
        if (s != screen) screens.append(s->availableGeometry());
    // The rectangle is set before the window state, so that a maximised window has it to return
    // to.
    form.setGeometry(placement::KeepOnScreen(given->NormalRect(), screens));
    // A window is not brought back minimised: it opens normal instead.
    if (given->showCmd == showcmd::kMaximized) form.setWindowState(form.windowState() | Qt::WindowMaximized);
    else form.setWindowState(form.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void StoreFormPlace(TConfigItem_FormPlace& place, const QWidget& form)
{
    // For a maximised or minimised form, geometry() would not give the rectangle it is restored
    // to.
    const QRect normal = form.isMaximized() || form.isMinimized() ? form.normalGeometry() : form.geometry();
    place.Store(placement::Of(normal, form.isMaximized(), form.isMinimized()));
}
