// The progress panel, off screen: what it shows, its layout rules, the bar, the abort button,
// dragging, icon animations and following the window it was shown over.
#include "unitProcess.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Fills a picture with one colour, so that a single pixel read back from a rendered panel tells
// which icon lies on top there.
QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

// Delivers one half of a click straight to the widget, so a full click takes two calls, press and
// then release. The global position is worked out from where the widget stands at the moment of
// the call.
void click(QWidget& w, QEvent::Type type, QPoint local)
{
    // Qt's buttons argument holds the state after the event: the left button is down after a press
    // and no longer down after a release.
    QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Takes the local and the global point separately: the local one stays at the grip while the
// global one says where the mouse has gone to.
void drag(QWidget& w, QPoint local, QPoint globalTo)
{
    // A move event is caused by no button, but the left one is reported as held, which makes it a
    // drag and not a hover.
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(globalTo), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

QColor at(const QImage& image, QPoint p) { return image.pixelColor(p); }

// The bar test compares pixels with these colours exactly, so they have to match what the panel
// paints.
const QColor kBar(183, 199, 215);
const QColor kBarFrame(86, 85, 85);

}  // namespace

TEST(ProcessPanel, ShownWithoutFocusAsABorderlessToolWindow)
{
    TProcess panel;
    EXPECT_FALSE(panel.isVisible());
    panel.Show();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.State().Any(TProcess::kShown));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), &panel);
    // Only the default caption: the least size.
    EXPECT_GE(panel.width(), 270);
    EXPECT_GE(panel.height(), 90);
    // Hiding by the caller clears the kShown state as well as the visibility. FollowsItsWindow
    // covers the other case, where the panel disappears but kShown stays.
    panel.Hide();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.State().Any(TProcess::kShown));
}

// The expected sizes follow from sums. Width is text + 16, plus icon width + 8 when there is an
// icon, and at least 270: 400 + 16 + 48 + 8 = 472. Height is the taller of text and icons + 40, at
// least 90, plus 32 for the abort button: 80 + 40 + 32 = 152.
TEST(ProcessPanel, LayoutRules)
{
    struct Case {
        QSize text;
        bool icon;
        QSize icons;
        bool abort;
        QSize expected;
    };
    const Case cases[] = {
        {{20, 10}, false, {}, false, {270, 90}},
        {{400, 30}, false, {}, false, {416, 90}},
        {{400, 60}, false, {}, false, {416, 100}},
        {{400, 60}, false, {}, true, {416, 132}},
        {{400, 60}, true, {48, 48}, false, {472, 100}},
        {{400, 20}, true, {48, 80}, true, {472, 152}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeProcessLayout(c.text, c.icon, c.icons, c.abort).size, c.expected)
            << c.text.width() << "x" << c.text.height();
    // The animated icon's offset and circling reach count when they go further than the static icon.
    EXPECT_EQ(ProcessIconsExtent({48, 48}, {32, 32}, {12, 12}, 16), QSize(60, 60));
    // Here 2 + 24 + 0 = 26 stays inside the static icon, so its 48 counts. In the case above, 12 +
    // 16 + 32 = 60 goes beyond it.
    EXPECT_EQ(ProcessIconsExtent({48, 48}, {24, 24}, {2, 2}, 0), QSize(48, 48));
    // The remaining checks look at the places inside the panel: bar and abort button lie within
    // its bounds, and neither they nor text and icons overlap.
    const TProcessLayout l = ComputeProcessLayout({300, 40}, true, {48, 48}, true);
    EXPECT_TRUE(QRect(QPoint(0, 0), l.size).contains(l.bar));
    EXPECT_TRUE(QRect(QPoint(0, 0), l.size).contains(l.abort));
    EXPECT_FALSE(l.bar.intersects(l.abort));
    EXPECT_FALSE(l.text.intersects(l.icons));
}

TEST(ProcessPanel, TextsIconsAndAbortGrowThePanel)
{
    TProcess panel;
    panel.Show();
    const QSize base = panel.size();
    panel.SetCaption(QString(200, 'W'));
    EXPECT_GT(panel.width(), base.width());
    // A carriage return starts a new line in both caption and subtext, so the subtext of four
    // lines below has to add height.
    panel.SetCaption("Caption\rsecond line");
    const int twoLines = panel.height();
    panel.SetSubText("subtext\rand more\rand more\rand more");
    EXPECT_GT(panel.height(), twoLines);
    // Starting from the current parameters keeps the long subtext, so that from here on just the
    // caption, the button and the icon change.
    TProcessParams p = panel.GetParams();
    p.caption = QString(60, 'W');
    panel.ShowWith(p);
    const QSize withoutAbort = panel.size();
    // The width has to be above the minimum of 270 already. Below it, part of the icon's 56 pixels
    // would vanish in the minimum and the exact sum further down would not hold.
    ASSERT_GT(withoutAbort.width(), 270);
    p.abortButton = true;
    panel.ShowWith(p);
    EXPECT_EQ(panel.height(), withoutAbort.height() + 32);
    const QSize withAbort = panel.size();
    panel.RegisterIconImage(1, solid(48, 48, Qt::red));
    p.staticIcon = 1;
    panel.ShowWith(p);
    EXPECT_EQ(panel.width(), withAbort.width() + 48 + 8);
    const QImage picture = panel.Render(0);
    // The point 5 pixels into the icon area must show the red of the picture registered as 1,
    // which proves that the icon is drawn where the layout says.
    EXPECT_EQ(at(picture, panel.Layout().icons.topLeft() + QPoint(5, 5)), QColor(Qt::red));
    panel.Reset();
    EXPECT_EQ(panel.GetParams(), TProcessParams{});
    panel.Hide();
}

TEST(ProcessPanel, Bar)
{
    struct Case {
        int minimum, maximum, position;
        bool drawn;
        double filled;  // share of the bar in the bar colour
    };
    // A maximum of -1 under a minimum of 0 draws no bar, while 0..0 and the reversed 5..3 draw an
    // empty one. The share counts from the minimum: (15 - 10) / (20 - 10) = 0.5. A position past
    // the end, 9 in 0..4, fills the bar like 4 does.
    const Case cases[] = {
        {0, -1, 0, false, 0}, {0, 4, 2, true, 0.5}, {0, 4, 4, true, 1.0}, {0, 4, 0, true, 0},
        {0, 0, 0, true, 0},   {5, 3, 4, true, 0},   {10, 20, 15, true, 0.5}, {0, 4, 9, true, 1.0},
    };
    TProcess panel;
    for (const Case& c : cases) {
        TProcessParams p;
        p.minimum = c.minimum;
        p.maximum = c.maximum;
        p.position = c.position;
        // One panel serves all the cases, so each record also has to replace what the one before
        // it left behind.
        panel.ShowWith(p);
        const QImage picture = panel.Render(0);
        const QRect bar = panel.Layout().bar;
        // The middle row of the bar is enough: its pixels are counted by colour from the left to
        // the right edge.
        const int y = bar.center().y();
        int barPixels = 0, framePixels = 0;
        for (int x = bar.left(); x <= bar.right(); ++x) {
            const QColor px = at(picture, {x, y});
            barPixels += px == kBar;
            framePixels += px == kBarFrame;
        }
        const std::string name = std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + "@" + std::to_string(c.position);
        if (!c.drawn) {
            EXPECT_EQ(barPixels + framePixels, 0) << name;
            continue;
        }
        // Filled and unfilled pixels together must cover the full width, so no pixel in this row
        // may have a third colour.
        EXPECT_EQ(barPixels + framePixels, bar.width()) << name;
        // Even a full bar keeps one pixel in the frame colour. With a width of 200, a share of 0.5
        // gives 100 bar pixels, while 1.0 gives 199 and not 200.
        const int expected = std::min(int(std::lround(c.filled * bar.width())), bar.width() - 1);
        EXPECT_EQ(barPixels, expected) << name;
    }
    panel.Hide();
}

TEST(ProcessPanel, StepStaysInTheRange)
{
    TProcess panel;
    TProcessParams p;
    p.maximum = 4;
    p.position = 3;
    // SetParams stores the record without showing the panel. It is the first Step that brings the
    // panel up.
    panel.SetParams(p);
    EXPECT_FALSE(panel.isVisible());
    panel.Step(1);
    EXPECT_EQ(panel.GetParams().position, 4);
    EXPECT_TRUE(panel.isVisible());
    panel.Step(1);
    EXPECT_EQ(panel.GetParams().position, 4);
    // 4 - 10 would be -6, but the position stops at 0, just as the step past 4 stopped at the
    // maximum.
    panel.Step(-10);
    EXPECT_EQ(panel.GetParams().position, 0);
    panel.Hide();
}

TEST(ProcessPanel, AbortClickAndDragging)
{
    TProcess panel;
    TProcessParams p;
    p.abortButton = true;
    panel.ShowWith(p);
    // The button's place is read after ShowWith, when the layout for a record with an abort button
    // is in force.
    const QRect abort = panel.Layout().abort;
    ASSERT_FALSE(abort.isEmpty());
    EXPECT_FALSE(panel.TakeAbortClicked());

    // The press merely marks the button as pressed. The click counts once the release comes inside
    // the button as well.
    click(panel, QEvent::MouseButtonPress, abort.center());
    EXPECT_TRUE(panel.State().Any(TProcess::kAbortPressed));
    click(panel, QEvent::MouseButtonRelease, abort.center());
    EXPECT_TRUE(panel.TakeAbortClicked());
    EXPECT_FALSE(panel.TakeAbortClicked());  // the call clears it

    click(panel, QEvent::MouseButtonPress, abort.center());
    click(panel, QEvent::MouseButtonRelease, abort.topLeft() - QPoint(5, 5));  // released outside
    EXPECT_FALSE(panel.TakeAbortClicked());

    const QPoint before = panel.pos();
    // This point lies outside the abort button, so a press here starts a drag instead of an abort.
    const QPoint grip(5, 5);
    click(panel, QEvent::MouseButtonPress, grip);
    EXPECT_TRUE(panel.State().Any(TProcess::kDragging));
    // The panel moves by the way the mouse went on the screen. The target is the grip's global
    // point plus (30, 20), worked out before the panel moves.
    drag(panel, grip, panel.mapToGlobal(grip) + QPoint(30, 20));
    // By now the panel has moved, so the same local point maps to the place the mouse was dragged
    // to, and the release adds no further movement.
    click(panel, QEvent::MouseButtonRelease, grip);
    EXPECT_EQ(panel.pos(), before + QPoint(30, 20));
    EXPECT_FALSE(panel.State().Any(TProcess::kDragging));
    EXPECT_FALSE(panel.TakeAbortClicked());
    panel.Hide();
}

TEST(ProcessPanel, IconAnimations)
{
    // Circling: distinct points around the centre, the first at one step.
    const QList<QPoint> circle = ProcessCirclePoints(12, 12, 16, 1);
    // At one degree the offset is about (16.0, 0.3), which rounds to (16, 0) and gives (12 + 16,
    // 12).
    EXPECT_EQ(circle.first(), QPoint(28, 12));
    // A set of the same size as the list means that no point occurs twice. On so small a circle
    // neighbouring degrees often round to the same pixel.
    EXPECT_EQ(QSet<QPoint>(circle.begin(), circle.end()).size(), circle.size());
    EXPECT_GT(circle.size(), 60);
    // Steps of 90 degrees start at 90, not 0, with y pointing down: (2, 3 + 16), (2 - 16, 3), (2,
    // 3 - 16), (2 + 16, 3). A step of 0 gives just the centre.
    EXPECT_EQ(ProcessCirclePoints(2, 3, 16, 90), (QList<QPoint>{{2, 19}, {-14, 3}, {2, -13}, {18, 3}}));
    EXPECT_EQ(ProcessCirclePoints(2, 3, 16, 0), QList<QPoint>{QPoint(2, 3)});

    TProcess panel;
    panel.RegisterIconImage(1, solid(48, 48, Qt::white));
    panel.RegisterIconImage(7, solid(24, 24, Qt::blue));
    TProcessIconAnimation blink;
    blink.mode = TProcessIconAnimation::kBlinking;
    blink.periodMs = 500;
    blink.x = blink.y = 2;
    panel.SetIconAnimation(7, blink);
    TProcessParams p;
    p.staticIcon = 1;
    p.animatedIcon = 7;
    panel.ShowWith(p);
    // The small icon sits at offset 2 and covers 2 to 25, so the point at 10 lies on both icons:
    // blue while the blink shows, white while it does not.
    const QPoint spot = panel.Layout().icons.topLeft() + QPoint(10, 10);
    // The frame is the time divided by the period: 0 / 500 = 0 shows the icon, 600 / 500 = 1 hides
    // it, 1100 / 500 = 2 shows it again.
    EXPECT_EQ(at(panel.Render(0), spot), QColor(Qt::blue));
    EXPECT_EQ(at(panel.Render(600), spot), QColor(Qt::white));
    EXPECT_EQ(at(panel.Render(1100), spot), QColor(Qt::blue));

    TProcessIconAnimation circling;
    circling.mode = TProcessIconAnimation::kCircling;
    circling.periodMs = 5;
    circling.radius = 16;
    circling.stepDegrees = 90;
    circling.x = circling.y = 12;
    panel.SetIconAnimation(7, circling);
    // Circling reaches 12 + 16 + 24 = 52 pixels, more than the 48 of the static icon, so the icon
    // origin is read again after this.
    panel.ShowWith(p);
    const QPoint origin = panel.Layout().icons.topLeft();
    // Tick 0 at 90 degrees (12, 28), tick 1 at 180 degrees (-4, 12), tick 3 at 360 degrees (28, 12).
    const QPoint below = origin + QPoint(30, 40);
    // At tick 0 the icon covers x 12 to 35 and y 28 to 51, which includes (30, 40). At tick 1 it
    // covers -4 to 19 and 12 to 35, so that point shows the white icon again, while (-1, 15) turns
    // blue outside the static one.
    EXPECT_EQ(at(panel.Render(0), below), QColor(Qt::blue));
    EXPECT_EQ(at(panel.Render(5), below), QColor(Qt::white));
    EXPECT_EQ(at(panel.Render(5), origin + QPoint(-1, 15)), QColor(Qt::blue));
    EXPECT_EQ(at(panel.Render(15), origin + QPoint(45, 14)), QColor(Qt::blue));
    EXPECT_EQ(at(panel.Render(20), below), QColor(Qt::blue));  // round again
    panel.Hide();
}

TEST(ProcessPanel, IconsLoadByNameOrAreNotRegistered)
{
    TProcess panel;
    // Without a loader that knows the name, registering fails and leaves no entry under the
    // number. The same call succeeds once the loader below returns a picture.
    EXPECT_FALSE(panel.RegisterIcon(3, "img_48x48_HardwareChip"));
    EXPECT_FALSE(panel.HasIcon(3));
    TProcess::SetPictureLoader([](const QString& name) {
        return name == "img_48x48_HardwareChip" ? solid(48, 48, Qt::green) : QImage();
    });
    EXPECT_TRUE(panel.RegisterIcon(3, "img_48x48_HardwareChip"));
    EXPECT_TRUE(panel.HasIcon(3));
    // The loader is set on the class and not on a panel, so it would outlast this test if it were
    // not cleared.
    TProcess::SetPictureLoader({});
    // A record naming an icon that is not registered draws none and does not grow the panel.
    TProcessParams p;
    p.staticIcon = 9;
    panel.ShowWith(p);
    EXPECT_TRUE(panel.Layout().icons.isEmpty());
    panel.Hide();
}

TEST(ProcessPanel, FollowsItsWindow)
{
    QWidget form;
    form.setGeometry(100, 100, 800, 600);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    TProcess panel;
    panel.Show();
    // The rest of the test means nothing unless the panel has taken the form as its owner, hence
    // the assert.
    ASSERT_EQ(panel.Owner(), &form);
    // Halving allows for a pixel lost in rounding: centres of 498 and 499 both give 249.
    EXPECT_EQ(panel.frameGeometry().center().x() / 2, form.frameGeometry().center().x() / 2);

    form.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(panel.isVisible());
    // Two states are kept apart: kShown says that the caller wants the panel, kOwnerInactive that
    // its window keeps it out of sight for now. This is how the panel knows to come back when the
    // form is restored.
    EXPECT_TRUE(panel.State().All(TProcess::kShown | TProcess::kOwnerInactive));
    form.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.State().Any(TProcess::kOwnerInactive));

    form.move(300, 200);
    EXPECT_EQ(panel.frameGeometry().center().y() / 2, form.frameGeometry().center().y() / 2);
    panel.Hide();
    form.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(panel.isVisible());
    form.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(panel.isVisible());  // hidden by its caller: stays hidden
}

TEST(ProcessPanel, InstalledAsTheProcessService)
{
    // Dropping the current service first makes GetProcess below build a new one from the panel
    // factory.
    services::ReleaseProcess();
    services::UseProcessPanel();
    const auto process = GetProcess();
    EXPECT_NE(dynamic_cast<TProcess*>(process.get()), nullptr);
    services::ReleaseProcess();
    // Leaves a factory for the null service behind, so that later users of GetProcess in this
    // program get no real panel.
    services::SetProcessFactory([] { return std::make_shared<TNullProcess>(); });
}

TEST(ProcessPanel, GoesWithTheActiveWindow)
{
    QWidget first;
    first.setGeometry(0, 0, 600, 400);
    first.show();
    first.activateWindow();
    QApplication::processEvents();
    TProcess panel;
    panel.Show();
    QWidget second;
    second.setGeometry(700, 300, 400, 300);
    second.show();
    second.activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != &second) GTEST_SKIP() << "this platform does not activate windows";
    // The panel has changed its owner without a second call to Show: the activation of the other
    // window alone moves it.
    EXPECT_EQ(panel.Owner(), &second);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.frameGeometry().center().x() / 2, second.frameGeometry().center().x() / 2);
    second.close();
    QApplication::processEvents();
    panel.Hide();
}

namespace {
// A click as the window system delivers it: to the panel's window, where modal blocking applies.
void SendToWindow(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // A widget has a window handle once its native window exists, so the panel must have been
    // shown before this is called.
    QWindow* window = w.windowHandle();
    ASSERT_NE(window, nullptr);
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &e);
}
}  // namespace

// Long work started from a modal dialog: the panel follows that dialog and takes the mouse while
// the dialog runs modally - the abort click is seen and the panel can be dragged.
TEST(ProcessPanel, TakesTheMouseWhileTheModalDialogThatStartedTheWorkRuns)
{
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    main.show();
    QDialog dialog(&main);
    dialog.setGeometry(100, 100, 500, 400);
    TProcess panel;
    TProcessParams p = panel.GetParams();
    p.abortButton = true;
    p.maximum = 10;
    p.position = 3;
    // The results are collected inside the timer callback and checked after exec has returned,
    // when the dialog is closed and a failing assert can leave the test itself.
    bool ran = false, clicked = false;
    QPoint before, after;
    QWidget* owner = nullptr;
    // The callback waits for an event loop, and the next one to run is that of dialog.exec. The
    // panel therefore appears while the dialog is already modal.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        QApplication::setActiveWindow(&dialog);
        panel.ShowWith(p);
        QApplication::processEvents();
        owner = panel.Owner();
        const QPoint abort = panel.Layout().abort.center();
        SendToWindow(panel, QEvent::MouseButtonPress, abort, Qt::LeftButton);
        SendToWindow(panel, QEvent::MouseButtonRelease, abort, Qt::NoButton);
        clicked = panel.TakeAbortClicked();
        before = panel.pos();
        SendToWindow(panel, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        // From (5, 5) to (45, 25) is a way of (40, 20). The release that follows uses the same
        // local point on the moved panel, so its global point lies further on, yet it must not
        // move the panel again.
        SendToWindow(panel, QEvent::MouseMove, QPoint(45, 25), Qt::LeftButton);
        SendToWindow(panel, QEvent::MouseButtonRelease, QPoint(45, 25), Qt::NoButton);
        after = panel.pos();
        panel.Hide();
        // Ends dialog.exec. Without it the test would stay in the modal loop.
        dialog.reject();
    });
    dialog.exec();
    ASSERT_TRUE(ran);
    ASSERT_EQ(owner, &dialog);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(after - before, QPoint(40, 20));
}

// The repaint timer ticks every 10 ms while the panel shows, but a tick repaints only when the
// animated icon has moved on: a blinking icon (500 ms) costs two paints a second, not a hundred,
// and the blink itself is still painted.
TEST(ProcessPanel, TicksRepaintOnlyWhenTheAnimationMoves)
{
    TProcess panel;
    panel.RegisterIconImage(1, solid(48, 48, Qt::white));
    panel.RegisterIconImage(7, solid(24, 24, Qt::blue));
    TProcessIconAnimation blink;
    blink.mode = TProcessIconAnimation::kBlinking;
    blink.periodMs = 500;
    panel.SetIconAnimation(7, blink);
    TProcessParams p;
    p.staticIcon = 1;
    p.animatedIcon = 7;
    panel.ShowWith(p);
    QElapsedTimer clock;
    clock.start();
    // Two blinks go by (the frame the panel shows changes at 500 and 1000 ms).
    while (clock.elapsed() < 1100) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Times within one period share a frame: 0 / 500 = 0 and 600 / 500 = 1. A tick that finds the
    // same frame as before has nothing to repaint.
    EXPECT_EQ(panel.AnimationFrame(0), 0);
    EXPECT_EQ(panel.AnimationFrame(600), 1);
    // The lower bound covers the blink itself. The upper one leaves room for a few extra paints,
    // such as those when the window appears, and is still far below one paint per tick.
    EXPECT_GE(panel.PaintCount(), 2);
    EXPECT_LE(panel.PaintCount(), 8);  // 110 ticks went by
    panel.Hide();
}
