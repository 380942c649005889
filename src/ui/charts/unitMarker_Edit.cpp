/*
 * Lets the operator change one marker through a modal dialog. Edit runs the whole cycle: Load
 * copies the marker into the editors, exec waits for the operator, and Store writes the editors
 * back only after acceptance with a usable name. Each time stamp is split over a date editor and a
 * time editor and joined again on the way out. An End of 0 stands for no end, and the check box
 * carries that state between Load and Store.
 */
#include "unitMarker_Edit.h"

#include "unitChartView_Texts.h"

#include "unitCore_DeviceTime.h"
#include "unitRES_controls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

void setEditors(QDateEdit* date, QTimeEdit* time, TChartTime t)
{
    const TWallTime w = devicetime::fromMs(t);
    date->setDate(w.date());
    time->setTime(w.time());
}

TChartTime fromEditors(const QDateEdit* date, const QTimeEdit* time)
{
    return devicetime::toMs(TWallTime::from(date->date(), time->time()));
}

}  // namespace

TfrmMarker_Edit::TfrmMarker_Edit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMarker_Edit"));
    setWindowTitle(ChartViewText("Изменение метки"));
    // Takes the member pointers by reference so that it can fill them, and returns the row holding
    // both editors, so the end's date and time can be enabled or disabled as one.
    auto makePair = [this](QDateEdit*& date, QTimeEdit*& time) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        date = new QDateEdit(row);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        time = new QTimeEdit(row);
        time->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
        h->addWidget(date);
        h->addWidget(time);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(ChartViewText("Начало"), makePair(m_beginDate, m_beginTime));
    // A marker may have no end (End 0): the end is kept only while "Конец" is ticked.
    m_hasEnd = new QCheckBox(ChartViewText("Конец"), this);
    m_hasEnd->setObjectName(QStringLiteral("chkEnd"));
    QWidget* endRow = makePair(m_endDate, m_endTime);
    form->addRow(m_hasEnd, endRow);
    connect(m_hasEnd, &QCheckBox::toggled, endRow, &QWidget::setEnabled);
    m_name = new QLineEdit(this);
    m_name->setMinimumWidth(280);
    form->addRow(ChartViewText("Наименование"), m_name);
    m_description = new QPlainTextEdit(this);
    m_description->setFixedHeight(80);
    form->addRow(ChartViewText("Описание"), m_description);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("_BTNOK"));
    QPushButton* cancel = buttons->addButton(ChartViewText("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(OkEnabled()); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    PrepareForm(this);
    m_ok->setEnabled(OkEnabled());
}

// Spaces alone do not count as a name: "  " trims to empty and keeps OK disabled. Store still
// keeps the name untrimmed.
bool TfrmMarker_Edit::OkEnabled() const { return !m_name->text().trimmed().isEmpty(); }

void TfrmMarker_Edit::Load(const TMarkerData& data)
{
    setEditors(m_beginDate, m_beginTime, data.Begin);
    // Without an end the editors offer Begin as a starting point for one the operator may set.
    setEditors(m_endDate, m_endTime, data.End != 0 ? data.End : data.Begin);
    m_hasEnd->setChecked(data.End != 0);
    // Set directly because toggled fires only on a change: in a new dialog the box is already
    // unticked, so loading End 0 sends no signal and the row would stay enabled.
    m_endDate->parentWidget()->setEnabled(data.End != 0);
    m_name->setText(data.Name);
    m_description->setPlainText(data.Description);
    m_ok->setEnabled(OkEnabled());
}

void TfrmMarker_Edit::Store(TMarkerData& data) const
{
    data.Begin = fromEditors(m_beginDate, m_beginTime);
    // An unticked box gives 0 even though the disabled editors still hold a date.
    data.End = m_hasEnd->isChecked() ? fromEditors(m_endDate, m_endTime) : 0;
    data.Name = m_name->text();
    data.Description = m_description->toPlainText();
}

bool TfrmMarker_Edit::Edit(TMarkerData& data)
{
    Load(data);
    // On cancel or a blank name this returns before Store, so the caller's marker keeps its old
    // values.
    if (exec() != QDialog::Accepted || !OkEnabled()) return false;
    Store(data);
    return true;
}
