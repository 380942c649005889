#include "unitCore_ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

bool g_ending = false;

// Sees the quit before the application handles it, delivers it inside the "ending" state and looks
// at the answer: a quit that a window refused leaves the program running.
class TQuitWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_delivering || watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        m_delivering = true;
        g_ending = true;
        event->setAccepted(true);
        QCoreApplication::sendEvent(watched, event);
        if (!event->isAccepted()) g_ending = false;
        m_delivering = false;
        return true;  // delivered above
    }

private:
    bool m_delivering = false;
};

}  // namespace

namespace programend {

bool IsEnding() { return g_ending; }

void Watch(QCoreApplication& app)
{
    static QPointer<TQuitWatch> watch;
    if (watch) return;
    watch = new TQuitWatch(&app);
    app.installEventFilter(watch);
}

void Reset() { g_ending = false; }

}  // namespace programend
