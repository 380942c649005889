/*
 * Puts a long report job under a progress panel and a stop question by filling the context the job
 * is given. Meanwhile an application-wide event filter swallows pointer, touch and key input aimed
 * elsewhere. The filter lasts exactly as long as the object, so the object's scope decides how
 * long the windows are blocked.
 */
#include "unitReportOperation.h"

#include "unitRES_Question.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TReportOperation::TReportOperation(QWidget* owner) : m_owner(owner)
{
    m_context.progress = GetProcess();
    // Null when the progress object is not a QWidget; the filter then exempts no window.
    m_panel = dynamic_cast<QWidget*>(m_context.progress.get());
    m_context.confirmAbort = [this](const QString& question) {
        m_asking = true;
        const QString caption = m_owner ? m_owner->windowTitle() : QString();
        const bool yes = question::Ask(m_owner, caption, question);
        m_asking = false;
        return yes;
    };
    QCoreApplication::instance()->installEventFilter(this);
}

TReportOperation::~TReportOperation()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TReportOperation::eventFilter(QObject* watched, QEvent* event)
{
    // The question runs its own event loop inside the job and would get no clicks if filtered.
    if (m_asking) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: case QEvent::Shortcut: case QEvent::ContextMenu:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd:
    case QEvent::Close:
        break;
    default: return false;
    }
    // The panel (its window and its widget) takes its clicks and its dragging.
    if (m_panel) {
        // Input reaches the native window first and the widget after it, so both must pass.
        if (watched == m_panel || watched == m_panel->windowHandle()) return false;
        if (auto* w = qobject_cast<QWidget*>(watched); w && m_panel->isAncestorOf(w)) return false;
    }
    if (event->type() == QEvent::Close) {
        // A window closed meanwhile (its title bar's button, Alt+F4) stays open: its chart is drawn.
        if (!event->spontaneous()) return false;
        event->ignore();
    }
    return true;
}
