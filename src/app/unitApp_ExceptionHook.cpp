/*
 * Keeps exceptions from crossing the event loop by catching them around a delivery call and
 * passing their text to one shared hook, which shows a box and writes the dead log. The hook calls
 * a replaceable box function or else the standard error box, which falls back to stderr where no
 * dialog can be used. One flag, held while the box is open, links overlapping calls.
 */
#include "unitApp_ExceptionHook.h"

#include "unitCore_DeadLog.h"
#include "unitCore_SystemLocale.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <exception>

TExceptionHook& TExceptionHook::instance()
{
    static TExceptionHook hook;
    return hook;
}

bool TExceptionHook::ModalBoxesSuppressed()
{
    const QString env = qEnvironmentVariable("VORLANE_NO_MODAL_BOXES");
    if (!env.isEmpty() && env != QLatin1String("0")) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void ShowErrorBox(const QString& text, const QString& caption)
{
    QString title = caption;
    if (title.isEmpty()) title = StdDialogTexts().error.isEmpty() ? QString::fromUtf8("Ошибка") : StdDialogTexts().error;
    // The cast also gives null when there is no application object, or just a console one.
    if (TExceptionHook::ModalBoxesSuppressed() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok); ok && !StdDialogTexts().ok.isEmpty())
        ok->setText(StdDialogTexts().ok);
    box.exec();
}

void TExceptionHook::showBox(const QString& text)
{
    if (m_box) m_box(text);
    else ShowErrorBox(text);
}

void TExceptionHook::Handle(const QString& message)
{
    const QString text = QStringLiteral("hook\r") + message;
    // The box runs its own event loop, so another failing event can call Handle again before the
    // first call returns.
    if (m_showing) {
        // A box is open already: this one is only recorded.
        deadlog::Append(text);
        return;
    }
    m_showing = true;
    try {
        showBox(text);
    } catch (...) {
        // The box itself failed; the entry is still written below.
    }
    m_showing = false;
    // Written after the box closes, so entries recorded meanwhile stand before this one in the
    // log.
    deadlog::Append(text);
}

bool TExceptionHook::DeliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        instance().Handle(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        instance().Handle(QStringLiteral("unknown exception"));
    }
    return false;
}
