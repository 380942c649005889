/*
 * Embeds Qt's colour dialog as a child widget in a dialog with buttons of its own. An event filter
 * on the picker's inner widgets turns a double click into an accept, and GetColor passes the
 * picked colour out only after acceptance.
 */
#include "unitGet_Color.h"

#include "unitDialogs_Common.h"
#include "unitRES_controls.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QVBoxLayout>

TfrmGet_Color::TfrmGet_Color(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_Color"));
    setWindowTitle(dialogs::Str(9111));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_picker = new QColorDialog(this);
    // A QColorDialog is a top-level window by default; this flag lets the layout place it inside
    // the form.
    m_picker->setWindowFlags(Qt::Widget);
    m_picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    layout->addWidget(m_picker);
    layout->addWidget(dialogs::MakeButtons(this));
    // A double click anywhere on the picker confirms like OK.
    for (QWidget* w : m_picker->findChildren<QWidget*>()) w->installEventFilter(this);
    dialogs::Finish(this);
}

bool TfrmGet_Color::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Queued so that the picker first handles the double click itself, which the false below
        // lets through.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

quint32 TfrmGet_Color::Colour() const { return ColorToBGR(m_picker->currentColor()); }
void TfrmGet_Color::SetPickerColour(const QColor& c) { m_picker->setCurrentColor(c); }

bool GetColor(QWidget* parent, quint32& colour)
{
    TfrmGet_Color form(parent);
    if (form.exec() != QDialog::Accepted) return false;
    colour = form.Colour();
    return true;
}
