/*
 * Lets the user enter a location's number, letter and two texts, and converts between the first
 * two and one packed 32-bit ID. SetID splits an ID into the number field and m_letter, and ID()
 * joins them again. SetID, the arrow buttons and the key filter all set the letter through
 * SetLetterIndex, which updates m_letter and the shown text together. A change of the number runs
 * refresh, which sets the message and the OK button.
 */
#include "unitLocation_Edit.h"

#include "unitLocation_Item.h"
#include "unitLocation_Strings.h"
#include "unitRES_controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

TfrmLocation_Edit::TfrmLocation_Edit(bool showLetter, const QString& caption, QWidget* parent)
    : QDialog(parent), m_showLetter(showLetter)
{
    setObjectName(QStringLiteral("frmLocation_Edit"));
    setWindowTitle(caption.isEmpty() ? locstrings::Text(locstrings::kChange, "Изменение") : caption);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("editNumber"));
    // Digits only; the value is checked against the 24-bit limit, not cut to it.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_number));
    m_letterEdit = new QLineEdit(this);
    m_letterEdit->setObjectName(QStringLiteral("editLetter"));
    m_letterEdit->setFixedWidth(28);
    m_letterEdit->setAlignment(Qt::AlignCenter);
    // Key presses in this field go to eventFilter first, which maps them to a letter index.
    m_letterEdit->installEventFilter(this);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("editCaption"));
    m_caption->setMinimumWidth(260);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("editDescription"));
    m_problem = new QLabel(this);
    m_problem->setStyleSheet(QStringLiteral("color: #B00000"));

    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(m_letterEdit);
    auto* steps = new QVBoxLayout;
    steps->setSpacing(0);
    steps->addWidget(m_up);
    steps->addWidget(m_down);
    numberRow->addLayout(steps);
    // The letter widgets exist even when hidden, so the letter methods need no null checks.
    for (QWidget* w : {static_cast<QWidget*>(m_letterEdit), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down)})
        w->setVisible(showLetter);

    auto* form = new QFormLayout;
    form->addRow(locstrings::Text(locstrings::kNumber, "Номер"), numberRow);
    form->addRow(locstrings::Text(locstrings::kCaption, "Наименование"), m_caption);
    form->addRow(locstrings::Text(locstrings::kDescription, "Описание"), m_description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("_BTNOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("_BTNCANCEL"));
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(m_problem);
    all->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Acceptable()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_number, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_up, &QToolButton::clicked, this, [this] { SetLetterIndex(locletter::StepUp(m_letter)); });
    connect(m_down, &QToolButton::clicked, this, [this] { SetLetterIndex(locletter::StepDown(m_letter)); });
    if (auto* res = RES_controls()) res->PrepareForm(this);
    SetLetterIndex(0);
    // The empty number field has sent no textChanged yet, so the first state of OK and the message
    // is set here.
    refresh();
}

// The low 24 bits are the number, the high byte the letter: 33554439 is 2 * 16777216 + 7, so it
// shows number 7 and letter index 2. With m_showLetter off the high byte is dropped and ID() gives
// the bare number.
void TfrmLocation_Edit::SetID(std::uint32_t id)
{
    m_number->setText(QString::number(id & locletter::kMaxNumber));
    SetLetterIndex(m_showLetter ? int(id >> 24) : 0);
}

// Gives 0 when MakeID returns no value. An empty number field is passed to it as 0.
std::uint32_t TfrmLocation_Edit::ID() const
{
    const auto id = TDictItem::MakeID(m_number->text().toULongLong(), m_letter);
    return id ? *id : 0;
}

void TfrmLocation_Edit::SetCaptionText(const QString& text) { m_caption->setText(text); }
void TfrmLocation_Edit::SetDescriptionText(const QString& text) { m_description->setText(text); }
QString TfrmLocation_Edit::CaptionText() const { return m_caption->text(); }
QString TfrmLocation_Edit::DescriptionText() const { return m_description->text(); }

// An index outside 0..kCount becomes 0, no letter, rather than the nearest end; 0 is shown as an
// empty field.
void TfrmLocation_Edit::SetLetterIndex(int index)
{
    m_letter = index < 0 || index > locletter::kCount ? 0 : index;
    m_letterEdit->setText(m_letter == 0 ? QString() : QString(locletter::Letter(m_letter)));
}

// An empty field fails the conversion, 0 fails n > 0, and 16777216 is one above the limit. The
// validator lets at most ten digits be typed, which fit into 64 bits, so a large entry can't wrap
// into the valid range.
bool TfrmLocation_Edit::Acceptable() const
{
    bool ok = false;
    const qulonglong n = m_number->text().toULongLong(&ok);
    return ok && n > 0 && n <= locletter::kMaxNumber;
}

// An empty field or 0 only disables OK; the message appears just for a number above the limit.
void TfrmLocation_Edit::refresh()
{
    bool ok = false;
    const qulonglong n = m_number->text().toULongLong(&ok);
    m_problem->setText(ok && n > locletter::kMaxNumber ? QStringLiteral("Номер больше %1").arg(locletter::kMaxNumber) : QString());
    m_problem->setVisible(!m_problem->text().isEmpty());
    m_ok->setEnabled(Acceptable());
}

// Returning true consumes the key, so the line edit doesn't insert the character itself.
bool TfrmLocation_Edit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_letterEdit || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up: SetLetterIndex(locletter::StepUp(m_letter)); return true;
    case Qt::Key_Down: SetLetterIndex(locletter::StepDown(m_letter)); return true;
    // Passed to the base class, which doesn't consume them, so Tab still moves the focus and Enter
    // and Escape reach the dialog.
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        return QDialog::eventFilter(watched, event);
    default: break;
    }
    const QString text = key->text();
    if (text.isEmpty()) return true;  // modifiers and other keys change nothing
    const auto index = locletter::IndexOfKey(text.at(0).toUpper());
    const auto exact = locletter::IndexOfKey(text.at(0));
    // The key as typed wins over its upper-case form; a lower-case key missing from the table is
    // found by the second lookup.
    if (exact) SetLetterIndex(*exact);
    else if (index) SetLetterIndex(*index);
    else {
        QApplication::beep();
        SetLetterIndex(0);
    }
    return true;
}
