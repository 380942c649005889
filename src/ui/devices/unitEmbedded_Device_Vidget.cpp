/*
 * Ties a frame to one device, tracks whether that device still answers, and lets the user drag or
 * resize the frame. The constructor registers with the device and subscribes to the manager's
 * messages; LetGo drops the device when it leaves, and the destructor undoes what is left. The
 * silence timer and UpdateVidget share the kNoAnswer bit: the timer sets or clears it, a report
 * can only clear it. Derived classes draw through RefreshView.
 */
#include "unitEmbedded_Device_Vidget.h"

#include "unitDevice_Manager.h"

#include <QMouseEvent>
#include <QTimer>

namespace {
int g_silenceLimitMs = 8000;
constexpr int kGrip = 8;  // the bottom-right corner that resizes
}  // namespace

int TEVidgetValues::Add(const QString& name)
{
    m_names << name;
    m_values << QString();
    return Count() - 1;
}

QString TEVidgetValues::Name(int index) const
{
    return index >= 0 && index < Count() ? m_names.at(index) : QStringLiteral("nIDX!");
}

QString TEVidgetValues::Value(int index) const
{
    return index >= 0 && index < Count() ? m_values.at(index) : QStringLiteral("vIDX!");
}

void TEVidgetValues::SetValue(int index, const QString& value)
{
    if (index >= 0 && index < Count()) m_values[index] = value;
}

// Zero or a negative value restores 8000 ms. A running timer keeps its interval until it is next
// started.
void TEVidgetView::SetSilenceLimitMs(int ms) { g_silenceLimitMs = ms > 0 ? ms : 8000; }
int TEVidgetView::SilenceLimitMs() { return g_silenceLimitMs; }

TEVidgetView::TEVidgetView(TEDevice* device, std::uint32_t kind, QWidget* parent)
    : QFrame(parent), m_device(device), m_kind(kind)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    if (m_device) m_device->AddVidget(this);
    // The device's leaving (1327) comes before its removal (1328) may free it: let go then.
    if (auto manager = GetConnectDevices()) {
        manager->Subscribe(this, devevent::kMessage, QStringLiteral("Vidget"),
                           [this](int, int code, const TOnChangeMessage& record) {
                               if ((code == devevent::kLeaving || code == devevent::kRemoved) && record.device &&
                                   record.device == m_device.data())
                                   LetGo();
                           });
        m_subscribed = true;
    }
    m_silence = new QTimer(this);
    connect(m_silence, &QTimer::timeout, this, &TEVidgetView::CheckSilence);
    m_silence->start(g_silenceLimitMs);
}

TEVidgetView::~TEVidgetView()
{
    if (m_onDestroy) {
        // Moved out first, so the callback runs once and stays alive during its own call. The
        // derived part is already destroyed here, so the callback may use the base part alone.
        OnDestroy cb = std::move(m_onDestroy);
        cb(this);
    }
    if (m_subscribed)
        if (auto manager = PeekConnectDevices()) manager->Unsubscribe(this, devevent::kMessage);
    if (m_device) m_device->RemoveVidget(this);
}

void TEVidgetView::LetGo()
{
    // Both the leaving and the removal message lead here; the second finds the pointer cleared and
    // stops, so DeviceLeaving runs once.
    if (!m_device) return;
    DeviceLeaving();
    m_device->RemoveVidget(this);
    m_device.clear();
    m_status.Set(kDeviceGone);
    m_silence->stop();
    RefreshView();
}

void TEVidgetView::CheckSilence()
{
    if (!m_device) return;
    // PollMoved() stands first so that it is called at every check and keeps its reference point
    // current. A failed link counts as silence even when the poll has moved.
    const bool silent = !PollMoved() || m_device->status.Any(TEDevice::kLinkFailed);
    if (silent == m_status.Any(kNoAnswer)) return;
    m_status.Change(kNoAnswer, silent);
    RefreshView();
}

void TEVidgetView::UpdateVidget()
{
    // The bit is tested first because PollMoved() reports movement since its last call: asking at
    // every report could use up the movement the timer's check looks for.
    if (m_status.Any(kNoAnswer) && PollMoved()) {
        m_status.Clear(kNoAnswer);
        m_silence->start(g_silenceLimitMs);  // the next check counts from this answer
    }
    RefreshView();
}

void TEVidgetView::SetBounds(const QRect& bounds)
{
    m_bounds = bounds;
    setGeometry(bounds);
    update();
}

void TEVidgetView::SetOnSizing(OnSizing cb)
{
    m_onSizing = std::move(cb);
    m_status.Change(kSizable, bool(m_onSizing));
}

void TEVidgetView::mousePressEvent(QMouseEvent* event)
{
    if (!m_onSizing || event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    m_dragFrom = event->globalPosition().toPoint();
    m_dragStart = geometry();
    const QPoint p = event->position().toPoint();
    // In a 200 x 100 widget the grip starts at x = 192, y = 92; a press elsewhere moves the
    // widget.
    m_resizing = p.x() >= width() - kGrip && p.y() >= height() - kGrip;
    m_dragging = !m_resizing;
}

void TEVidgetView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging && !m_resizing) return QFrame::mouseMoveEvent(event);
    // Measured in global coordinates from the press, so the widget moving under the pointer does
    // not distort it.
    const QPoint delta = event->globalPosition().toPoint() - m_dragFrom;
    QRect r = m_dragStart;
    if (m_resizing) {
        r.setSize(QSize(qMax(minimumWidth(), r.width() + delta.x()), qMax(minimumHeight(), r.height() + delta.y())));
        // The callback may change the rectangle before it is applied; a plain move does not ask
        // it.
        if (m_onSizing) m_onSizing(this, r);
    } else {
        r.translate(delta);
    }
    SetBounds(r);
}

void TEVidgetView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = m_resizing = false;
    QFrame::mouseReleaseEvent(event);
}
