/*
 * Sends each message to one of three outlets, tried in order: the installed hook, stderr on a
 * platform without a visible screen, or a modal box. Show makes that choice, and ShowLoggedError
 * goes through it too, so a hook also receives logged errors. The hook is shared by the whole
 * process.
 */
#include "unitUI_Boxes.h"

#include "unitCore_DeadLog.h"
#include "unitCore_SystemLocale.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace uibox {
namespace {
Hook& TheHook()
{
    static Hook hook;
    return hook;
}

// Looks the text up by its own wording and returns it unchanged when there is no locale.
QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

// An empty table entry counts as missing, so a caption never comes out blank because of it.
QString TableText(int number, const char* fallback)
{
    if (auto locale = GetSystemLocale()) {
        const QString s = locale->GetString(number);
        if (!s.isEmpty()) return s;
    }
    return QString::fromUtf8(fallback);
}
}  // namespace

void SetHook(Hook hook) { TheHook() = std::move(hook); }

void Show(Kind kind, const QString& text, QWidget* parent)
{
    if (TheHook()) {
        TheHook()(kind, text);
        return;
    }
    const QString caption = kind == Kind::Error ? TableText(101, "Ошибка") : TableText(102, "Информация");
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(TableText(152, "OK"));
    box.exec();
}

void ShowLoggedError(const QString& text, const QString& placeId, QWidget* parent)
{
    // A real box blocks here, so the log entry is written only after the user closes it. With a
    // hook the entry is still written.
    Show(Kind::Error, text, parent);
    deadlog::Append(text, placeId);
}

QString WorkErrorText(int code)
{
    // The two phrases are translated separately, which keeps the changing number out of the
    // lookup.
    return Tr("Ошибка в работе") + QLatin1Char('\r') + Tr("Код: ") + QString::number(code);
}

}  // namespace uibox
