/*
 * Shows the start-up progress in a frameless window that is made on first use and reached through
 * one guarded pointer. Each text goes through the namespace function to the window, which logs it,
 * shows itself and paints at once, since the start-up work runs on the same thread before the
 * message loop. Left-button dragging moves the window; a close request hides it, and the next text
 * shows it again until the namespace's Close destroys it.
 */
#include "unitApp_Splash.h"

#include "unitCore_SystemVersion.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

TSTD_Splash::TSTD_Splash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("STD_Splash"));
    setFixedSize(440, 260);
    setAutoFillBackground(true);

    const auto version = GetSystemVersion();
    lblName = new QLabel(version->InternalName(), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    QFont big = lblName->font();
    big.setPointSize(20);
    big.setBold(true);
    lblName->setFont(big);
    lblVersion = new QLabel(QStringLiteral("v") + version->ProductVersion() + QStringLiteral(" (") +
                                version->FileVersion() + QStringLiteral(")"),
                            this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    memoLog = new QPlainTextEdit(this);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    memoLog->setFocusPolicy(Qt::NoFocus);
    // The whole window answers as its caption: clicks on the children reach us for dragging.
    lblName->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);
    memoLog->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblName);
    layout->addWidget(lblVersion);
    layout->addWidget(memoLog, 1);

    if (const QScreen* s = QGuiApplication::primaryScreen()) move(PlaceOn(s->availableGeometry()));
}

// A 1920 by 1040 area at (0, 0) and the 440 by 260 window give x = (1920 - 440) / 2 = 740 and y =
// 520 - 260 = 260.
QPoint TSTD_Splash::PlaceOn(const QRect& screen) const
{
    // Centred horizontally; the lower edge on the horizontal middle line of the screen.
    return QPoint(screen.left() + (screen.width() - width()) / 2, screen.top() + screen.height() / 2 - height());
}

void TSTD_Splash::ShowText(const QString& text)
{
    if (!text.isEmpty()) memoLog->appendPlainText(text);
    show();
    // Off-screen platforms have no stacking order (and complain when asked).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    repaint();
    QCoreApplication::processEvents();
}

QStringList TSTD_Splash::LogLines() const
{
    const QString all = memoLog->toPlainText();
    // Splitting an empty string would yield one empty entry, hence the separate case.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
}

void TSTD_Splash::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    m_dragging = true;
    // Distance from the window's corner to the cursor: window at (100, 50), press at (130, 70)
    // gives (30, 20), and a move to (200, 100) puts the corner at (170, 80).
    m_grab = e->globalPosition().toPoint() - pos();
}

void TSTD_Splash::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging) move(e->globalPosition().toPoint() - m_grab);
}

void TSTD_Splash::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void TSTD_Splash::closeEvent(QCloseEvent* e)
{
    // Closing only hides: the splash stays for the start-up to report into.
    e->ignore();
    hide();
    Q_EMIT closedByUser();
}

namespace splash {

namespace {
QPointer<TSTD_Splash>& current()
{
    // QPointer turns null when the window is deleted, so after Close a further text builds a new
    // splash.
    static QPointer<TSTD_Splash> s;
    return s;
}
}  // namespace

TSTD_Splash* Instance()
{
    return current().data();
}

void ShowText(const QString& text)
{
    if (!current()) current() = new TSTD_Splash();
    current()->ShowText(text);
}

void Close()
{
    if (TSTD_Splash* s = current().data()) {
        s->hide();
        delete s;
    }
}

}  // namespace splash
