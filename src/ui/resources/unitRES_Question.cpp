#include "unitRES_Question.h"

#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QGuiApplication>
#include <QPushButton>

namespace question {
namespace {
Hook& TheHook()
{
    static Hook hook;
    return hook;
}

bool Unattended()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal") || qEnvironmentVariableIsSet("VORLANE_NO_MODAL_BOXES");
}

// Styles draw the focus frame only after keyboard navigation; a question is answered from the
// keyboard as often as not, so its default button shows the frame from the start.
class FocusFrameShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
            if (auto* w = qobject_cast<QWidget*>(watched)) w->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};

constexpr const char* kFrameFilter = "vorlaneFocusFrameShown";

QString Caption(const QString& text, const char* fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}
}  // namespace

void SetHook(Hook hook) { TheHook() = std::move(hook); }

void Prepare(QMessageBox& box, QMessageBox::StandardButton defaultButton)
{
    RES_controls()->PrepareForm(&box);
    const TStdDialogTexts& texts = StdDialogTexts();
    if (QAbstractButton* yes = box.button(QMessageBox::Yes)) yes->setText(Caption(texts.yes, "&Да"));
    if (QAbstractButton* no = box.button(QMessageBox::No)) no->setText(Caption(texts.no, "&Нет"));
    if (box.button(defaultButton)) box.setDefaultButton(defaultButton);
    if (QPushButton* def = box.defaultButton()) def->setFocus(Qt::OtherFocusReason);
    // Showing a window clears the flag, so it is set when the box shows (and when it gets active).
    if (!box.property(kFrameFilter).toBool()) {
        box.installEventFilter(new FocusFrameShown(&box));
        box.setProperty(kFrameFilter, true);
    }
}

QMessageBox::StandardButton Run(QMessageBox& box, QMessageBox::StandardButton unattended)
{
    if (TheHook()) {
        box.setWindowModality(Qt::NonModal);
        box.show();
        box.activateWindow();
        QCoreApplication::processEvents();  // the activation, as a modal box would get it
        if (QPushButton* def = box.defaultButton()) def->setFocus(Qt::OtherFocusReason);
        TheHook()(box);
        QAbstractButton* clicked = box.clickedButton();
        box.hide();
        return clicked ? box.standardButton(clicked) : QMessageBox::No;
    }
    if (Unattended()) return unattended;
    return QMessageBox::StandardButton(box.exec());
}

bool Ask(QWidget* parent, const QString& caption, const QString& text, QMessageBox::StandardButton defaultButton, bool unattended)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    Prepare(box, defaultButton);
    return Run(box, unattended ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace question
