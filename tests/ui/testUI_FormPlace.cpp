// Window placement from the configuration, applied to a form off screen.
#include "unitUI_FormPlace.h"

#include "unitConfig_Item.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

// Checks window placement on real but unshown widgets, with expected positions computed from the
// primary screen's available area. A placement travels from a form into a config item, out of it
// as text, and through a second item onto another form. Items with nothing stored, or with a
// rectangle off the screen, take the centring path instead.
TEST(FormPlace, FirstOpeningCentresAndMaximisesTheMainWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.resize(300, 200);
    TConfigItem_FormPlace place(QStringLiteral("Dialog"));
    ApplyFormPlace(place, form, false);
    EXPECT_TRUE(place.IsValid());
    EXPECT_EQ(form.geometry().center(), screen.center());
    EXPECT_EQ(form.size(), QSize(300, 200));

    QWidget mainForm;
    mainForm.resize(640, 480);
    TConfigItem_FormPlace mainPlace(QStringLiteral("Main"));
    ApplyFormPlace(mainPlace, mainForm, true);
    EXPECT_TRUE(mainForm.windowState().testFlag(Qt::WindowMaximized));
}

TEST(FormPlace, StoredPlacementComesBackOnAVisibleScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(screen.left() + 40, screen.top() + 50, 320, 240);
    TConfigItem_FormPlace place(QStringLiteral("Dialog"));
    StoreFormPlace(place, form);
    const QString text = place.Place();

    QWidget again;
    TConfigItem_FormPlace loaded(QStringLiteral("Dialog"));
    // Text is the only thing passed from the first item to the second, so the geometry below
    // depends on the round trip through Place and SetPlace.
    loaded.SetPlace(text);
    ApplyFormPlace(loaded, again, false);
    EXPECT_EQ(again.geometry(), QRect(screen.left() + 40, screen.top() + 50, 320, 240));

    // Stored on a screen that is no longer there: brought to the centre of this one.
    TConfigItem_FormPlace lost(QStringLiteral("Dialog"));
    // The left edge lies 5000 pixels beyond the screen's right edge, so no part of the rectangle
    // overlaps this screen.
    lost.Store(placement::Of(QRect(screen.right() + 5000, 100, 320, 240), false, false));
    QWidget third;
    ApplyFormPlace(lost, third, false);
    EXPECT_EQ(third.geometry().center(), screen.center());
}
