/*
 * Shows a small frameless panel with caption, icons, progress bar and abort button above the
 * window that started some work. Setters store parameters and call relayout, which measures the
 * text and icons and fixes the panel's size. Show picks the window to follow, and appear attaches,
 * places and displays the panel and starts the repaint timer. Painting goes through Render, which
 * draws the picture for a given elapsed time. The state flags tie it together: kShown means the
 * panel is wanted, kOwnerInactive that it is out of sight for now, and the focus handler and event
 * filter switch between the two.
 */
#include "unitProcess.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// The static lives inside the function, so it is constructed at first use and a loader may be set
// at any point of start-up.
TProcess::TPictureLoader& pictureLoader()
{
    static TProcess::TPictureLoader loader;
    return loader;
}

QImage loadPicture(const QString& name)
{
    // The built-in resource wins; the loader is asked only when the resource gives a null image,
    // and the result may still be null.
    QImage image(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
    if (image.isNull() && pictureLoader()) image = pictureLoader()(name);
    return image;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor fromColorRef(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

void TProcess::SetPictureLoader(TPictureLoader loader) { pictureLoader() = std::move(loader); }

TProcess::TProcess()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("TProcess"));
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { onTick(); });
    // Passing this as the context ends the connection with the panel, so the application object
    // cannot call into a destroyed one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { onFocusWindowChanged(); });
    relayout();
}

TProcess::~TProcess()
{
    if (m_owner) m_owner->removeEventFilter(this);
}

const TProcess::Icon* TProcess::findIcon(int number) const
{
    for (const Icon& i : m_icons)
        if (i.number == number) return &i;
    return nullptr;
}

TProcess::Icon* TProcess::findIcon(int number)
{
    for (Icon& i : m_icons)
        if (i.number == number) return &i;
    return nullptr;
}

// On false nothing changes: an icon already registered under the number keeps its picture.
bool TProcess::RegisterIcon(int number, const QString& name)
{
    const QImage image = loadPicture(name);
    if (image.isNull()) return false;
    RegisterIconImage(number, image);
    return true;
}

void TProcess::RegisterIconImage(int number, const QImage& image)
{
    // Only the image is replaced, so an animation set earlier for this number survives a new
    // picture.
    if (Icon* i = findIcon(number)) i->image = image;
    else m_icons.push_back(Icon{number, image, {}, {}});
    relayout();
}

// The icon has to be registered first; an unknown number is ignored. The circle's points are
// computed once here and left empty for the other modes, which is why the readers test for empty
// before taking a remainder by its size.
void TProcess::SetIconAnimation(int number, const TProcessIconAnimation& animation)
{
    Icon* i = findIcon(number);
    if (!i) return;
    i->animation = animation;
    i->circle = animation.mode == TProcessIconAnimation::kCircling
                    ? ProcessCirclePoints(animation.x, animation.y, animation.radius, animation.stepDegrees)
                    : QList<QPoint>{};
    relayout();
}

QString TProcess::text() const
{
    QString t = m_params.caption;
    if (!m_params.subtext.isEmpty()) t += '\n' + m_params.subtext;
    // The pair must go before the single '\r', otherwise "\r\n" would end up as two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace('\r', '\n');
    return t;
}

void TProcess::relayout()
{
    const QFontMetrics fm(font());
    // The huge rectangle and the missing wrap flag mean lines break only where the text has '\n',
    // so the panel grows to its longest line.
    const QSize textSize = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text()).size();
    const Icon* still = findIcon(m_params.staticIcon);
    const Icon* moving = findIcon(m_params.animatedIcon);
    QSize extent;
    if (still) {
        const int radius = moving && moving->animation.mode == TProcessIconAnimation::kCircling ? moving->animation.radius : 0;
        const QPoint offset = moving ? QPoint(moving->animation.x, moving->animation.y) : QPoint();
        extent = ProcessIconsExtent(still->image.size(), moving ? moving->image.size() : QSize(), offset, radius);
    }
    m_layout = ComputeProcessLayout(textSize, still != nullptr, extent, m_params.abortButton);
    // The size is fixed before placing, because placeOnOwner centres by width() and height().
    setFixedSize(m_layout.size);
    if (m_state.Any(kShown) && !m_movedByUser) placeOnOwner();
    update();
}

// The palette role is used only when the value is a system colour; a plain colour ignores it.
QColor TProcess::color(TColorRef c, int systemRole) const
{
    if (!syscolor::IsSystem(c)) return fromColorRef(c);
    return palette().color(QPalette::ColorRole(systemRole));
}

// Numbers the picture the moving icon is in at this moment; -1 stands for an icon that never
// changes, so the timer causes no repaints for it. With a 500 ms period, 1250 ms is tick 2: a
// blinking icon is at frame 0, a circle of 8 points at point 2. The period is raised to at least 1
// to avoid dividing by zero.
qint64 TProcess::AnimationFrame(qint64 elapsedMs) const
{
    const Icon* moving = findIcon(m_params.animatedIcon);
    if (!moving) return -1;
    const TProcessIconAnimation& a = moving->animation;
    const qint64 tick = elapsedMs / std::max(1, a.periodMs);
    if (a.mode == TProcessIconAnimation::kCircling && !moving->circle.isEmpty()) return tick % moving->circle.size();
    if (a.mode == TProcessIconAnimation::kBlinking) return tick % 2;
    return -1;
}

// The repaint timer runs while the panel shows; a tick repaints only when the animation has moved
// on (a blinking icon changes twice a second, not at every tick). Everything else that changes the
// picture repaints when it changes.
void TProcess::onTick()
{
    if (AnimationFrame(m_clock.isValid() ? m_clock.elapsed() : 0) != m_paintedFrame) update();
}

// Time comes in as an argument, so the same parameters, state and elapsed time give the same
// picture. The tick arithmetic has to match AnimationFrame, or onTick would miss changes or
// repaint needlessly.
QImage TProcess::Render(qint64 elapsedMs) const
{
    QImage image(m_layout.size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QRect all(QPoint(0, 0), m_layout.size);
    p.fillRect(all, color(m_params.background, QPalette::Base));
    p.setPen(QPen(color(m_params.frame, QPalette::Shadow), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 pixels wide and centred on its line, so the rectangle is inset by 1 to keep the
    // whole stroke inside the image.
    p.drawRect(all.adjusted(1, 1, -1, -1));

    const QPoint origin = m_layout.icons.isEmpty() ? QPoint(TProcessLayout::kMargin, TProcessLayout::kMargin)
                                                   : m_layout.icons.topLeft();
    if (const Icon* still = findIcon(m_params.staticIcon)) p.drawImage(origin, still->image);
    if (const Icon* moving = findIcon(m_params.animatedIcon)) {
        const TProcessIconAnimation& a = moving->animation;
        const qint64 tick = elapsedMs / std::max(1, a.periodMs);
        if (a.mode == TProcessIconAnimation::kCircling && !moving->circle.isEmpty())
            p.drawImage(origin + moving->circle.at(int(tick % moving->circle.size())), moving->image);
        else if (a.mode == TProcessIconAnimation::kBlinking) {
            // Even ticks show the icon and odd ones leave it out.
            if (tick % 2 == 0) p.drawImage(origin + QPoint(a.x, a.y), moving->image);
        } else {
            p.drawImage(origin + QPoint(a.x, a.y), moving->image);
        }
    }

    p.setFont(font());
    p.setPen(color(m_params.text, QPalette::Text));
    p.drawText(m_layout.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());

    // A maximum of -1 means there is no progress bar.
    if (m_params.maximum != -1) {
        const QRect bar = m_layout.bar;
        p.fillRect(bar, fromColorRef(m_params.barFrameColor));
        const int fill = ProcessBarFill(m_params.minimum, m_params.maximum, m_params.position, bar.width());
        if (fill > 0) p.fillRect(QRect(bar.topLeft(), QSize(fill, bar.height())), fromColorRef(m_params.barColor));
    }

    if (m_params.abortButton) {
        const QRect b = m_layout.abort;
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        const QColor light(241, 241, 241), dark(214, 215, 214);
        const bool pressed = m_state.Any(kAbortPressed);
        g.setColorAt(0, pressed ? dark : light);
        g.setColorAt(1, pressed ? light : dark);
        p.fillRect(b, g);
        p.setPen(QColor(160, 160, 160));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // hence the shrink.
        p.drawRect(b.adjusted(0, 0, -1, -1));
        p.setPen(color(m_params.text, QPalette::Text));
        p.drawText(b, Qt::AlignCenter, m_params.abortCaption);
    }
    return image;
}

void TProcess::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    // Taken from the same elapsed value that is rendered, so onTick compares with what is really
    // on the screen.
    m_paintedFrame = AnimationFrame(elapsed);
    ++m_paints;
    p.drawImage(0, 0, Render(elapsed));
}

// The filter moves from the old window to the new one, so only one window is watched at a time.
// Null is accepted and just stops the following.
void TProcess::follow(QWidget* owner)
{
    if (owner == this) return;
    if (m_owner == owner) return;
    if (m_owner) m_owner->removeEventFilter(this);
    m_owner = owner;
    if (m_owner) m_owner->installEventFilter(this);
}

void TProcess::placeOnOwner()
{
    QRect area;
    if (m_owner && m_owner->isVisible()) area = m_owner->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (area.isEmpty()) return;
    // With the area's centre at (500, 400) and a 200 by 100 panel, the corner goes to (400, 350).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TProcess::attachToOwner()
{
    // The panel is its owner window's own: a transient child of the owner's top-level window, so a
    // modal dialog that started the work (the usual owner) lets the panel take the mouse - its
    // abort button and its dragging - instead of blocking it like any other window.
    QWidget* top = m_owner ? m_owner->window() : nullptr;
    if (top == this) return;
    // A widget has no window handle until its native window exists, and the transient parent can
    // be set only on that handle.
    if (!windowHandle()) create();
    QWindow* own = windowHandle();
    QWindow* parent = top ? top->windowHandle() : nullptr;
    if (own && own->transientParent() != parent) own->setTransientParent(parent);
}

void TProcess::appear()
{
    m_state.Clear(kOwnerInactive);
    attachToOwner();
    if (!m_movedByUser) placeOnOwner();
    // A running clock is left alone, so the animation carries on after a temporary disappearance
    // instead of starting over.
    if (!m_clock.isValid()) m_clock.start();
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    m_timer.start();
    update();
}

void TProcess::Show()
{
    QWidget* active = QApplication::activeWindow();
    // While a modal dialog runs, the work was started there, whichever window the system calls
    // active: a window the dialog blocks cannot have started it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        if (!active || (active != modal && !modal->isAncestorOf(active))) active = modal;
    // With no active window the previous owner stays.
    if (active && active != this) follow(active);
    // Set before relayout, which places the panel only when this flag is on.
    m_state.Set(kShown);
    relayout();
    appear();
}

void TProcess::ShowWith(const TProcessParams& params)
{
    m_params = params;
    Show();
}

void TProcess::SetCaption(const QString& text)
{
    m_params.caption = text;
    Show();
}

void TProcess::SetSubText(const QString& text)
{
    m_params.subtext = text;
    Show();
}

void TProcess::Reset()
{
    m_params = TProcessParams{};
    relayout();
}

// Unlike ShowWith, this does not bring up a hidden panel; a visible one is resized and repainted.
void TProcess::SetParams(const TProcessParams& params)
{
    m_params = params;
    relayout();
}

void TProcess::Step(int n)
{
    m_params.position = ProcessStepPosition(m_params, n);
    Show();
}

void TProcess::Hide()
{
    // kAbortClicked is left out on purpose of this list: a click made before hiding can still be
    // collected by TakeAbortClicked.
    m_state.Clear(kShown | kOwnerInactive | kDragging | kAbortPressed);
    m_timer.stop();
    m_clock.invalidate();
    m_movedByUser = false;
    hide();
}

// Reading clears the flag, so a click is reported once, and several clicks between two calls count
// as one.
bool TProcess::TakeAbortClicked()
{
    const bool clicked = m_state.Any(kAbortClicked);
    m_state.Clear(kAbortClicked);
    return clicked;
}

// The panel goes away while the application, or the window it follows, is not active, and comes
// back when it is again; another window of the program becoming active takes the panel along.
void TProcess::onFocusWindowChanged()
{
    if (!m_state.Any(kShown)) return;
    QWidget* active = QApplication::activeWindow();
    if (active == this) return;
    if (!active) {
        // kShown stays set, which is what lets the panel return later.
        m_state.Set(kOwnerInactive);
        m_timer.stop();
        hide();
        return;
    }
    // Here active is neither null nor the panel itself, so m_owner is set when the next line uses
    // it.
    follow(active);
    if (m_owner->isMinimized()) return;
    m_movedByUser = false;
    appear();
}

bool TProcess::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && m_state.Any(kShown)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_movedByUser && isVisible()) placeOnOwner();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            if (m_owner->isMinimized() || !m_owner->isVisible()) {
                m_state.Set(kOwnerInactive);
                m_timer.stop();
                hide();
            } else if (m_state.Any(kOwnerInactive)) {
                appear();
            }
            break;
        case QEvent::Show:
            if (m_state.Any(kOwnerInactive) && !m_owner->isMinimized()) appear();
            break;
        default:
            break;
        }
    }
    // Events are only observed; the owner still receives them.
    return QWidget::eventFilter(watched, event);
}

void TProcess::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (m_params.abortButton && m_layout.abort.contains(event->position().toPoint())) {
        m_state.Set(kAbortPressed);
    } else {
        m_state.Set(kDragging);
        // Global coordinates are needed because the panel moves under the cursor, which shifts
        // local ones.
        m_dragFrom = event->globalPosition().toPoint();
    }
    update();
}

void TProcess::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_state.Any(kDragging)) return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - m_dragFrom));
    // Each move is relative to the last: from (100, 100) to (110, 95) shifts the panel by (10,
    // -5), and the start point advances so the shift is not added twice.
    m_dragFrom = now;
    m_movedByUser = true;
}

void TProcess::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (m_state.Any(kAbortPressed)) {
        m_state.Clear(kAbortPressed);
        // A click counts only when released over the button, so dragging off it cancels. The
        // button is tested again because the parameters may change between press and release.
        if (m_params.abortButton && m_layout.abort.contains(event->position().toPoint())) m_state.Set(kAbortClicked);
    }
    m_state.Clear(kDragging);
    update();
}

namespace services {

void UseProcessPanel()
{
    // Each call of the factory makes a separate panel with shared ownership. A QApplication must
    // exist by then, since the constructor connects to it.
    SetProcessFactory([] { return std::make_shared<TProcess>(); });
}

}  // namespace services
