/*
 * Asks for an unsigned 32-bit number in a line edit. The validator limits what can be typed,
 * Value() decides whether the text is a number in range, and the OK button follows that answer at
 * each text change. GetLongwordValue writes to the caller only when the dialog was accepted and
 * the text parses.
 */
#include "unitGET_LongwordValue.h"

#include "unitDialogs_Common.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmGet_LongwordValue::TfrmGet_LongwordValue(quint32 value, const QString& caption, const QString& label, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_LongwordValue"));
    setWindowTitle(caption.isEmpty() ? dialogs::Str(9402) : caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    m_label = new QLabel(label.isEmpty() ? dialogs::Str(9401) : label, this);
    m_edit = new QLineEdit(QString::number(value), this);
    m_edit->setObjectName(QStringLiteral("editValue"));
    // Ten digits are needed for 4294967295 but also admit 9999999999, so Value() still has to
    // check the range.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_edit));
    m_edit->setMinimumWidth(200);
    m_label->setBuddy(m_edit);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    QDialogButtonBox* buttons = dialogs::MakeButtons(this);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_edit, &QLineEdit::textChanged, this, [this, ok] { ok->setEnabled(Value(nullptr)); });
    dialogs::Finish(this);
    m_edit->setFocus();
    m_edit->selectAll();
}

bool TfrmGet_LongwordValue::Value(quint32* value) const
{
    bool ok = false;
    // Parsing in 64 bits lets 4294967296 be read and then refused by the comparison; empty text
    // leaves ok false.
    const qulonglong v = m_edit->text().toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull) return false;
    if (value) *value = quint32(v);
    return true;
}

bool GetLongwordValue(QWidget* parent, quint32& value, const QString& caption, const QString& label)
{
    TfrmGet_LongwordValue form(value, caption, label, parent);
    quint32 result = 0;
    if (form.exec() != QDialog::Accepted || !form.Value(&result)) return false;
    value = result;
    return true;
}
