/*
 * Shows a dialog that checks a work scheme and lists the findings in a three-column table.
 * CheckShemeDialog opens it, showEvent starts a short timer, and RunCheck fills the rows from
 * zorvtask::CheckRows and then enables the close button. However the dialog is ended, its code
 * comes from Result().
 */
#include "unitEDevice_MFD_ZORV_Sheme_Check.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Texts.h"

#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

}  // namespace

TfrmEDevice_MFD_ZORV_Sheme_Check::TfrmEDevice_MFD_ZORV_Sheme_Check(const TEDeviceZORVSheme& sheme, QWidget* parent)
    : QDialog(parent), m_sheme(sheme)
{
    setWindowTitle(tr8("Проверка задания"));
    auto* v = new QVBoxLayout(this);
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({tr8("№"), tr8("Параметры"), tr8("Результат")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_close = new QPushButton(tr8("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("_BTNCLOSE"));
    // Stays disabled until RunCheck has filled the table.
    m_close->setEnabled(false);
    row->addWidget(m_close);
    v->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, [this] { done(Result()); });
    resize(640, 360);
    PrepareForm(this);
    m_close->setEnabled(false);
}

void TfrmEDevice_MFD_ZORV_Sheme_Check::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog can be shown more than once, but the check is scheduled only the first time.
    if (m_started) return;
    m_started = true;
    // The delay lets the window appear before the check occupies the GUI thread. With this as
    // context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(100, this, [this] { RunCheck(); });
}

void TfrmEDevice_MFD_ZORV_Sheme_Check::RunCheck()
{
    if (m_checked) return;
    const std::vector<zorvtask::TCheckRow> rows = zorvtask::CheckRows(m_sheme);
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const zorvtask::TCheckRow& r = rows[std::size_t(i)];
        m_grid->setItem(i, 0, new QTableWidgetItem(QString::number(r.number)));
        m_grid->setItem(i, 1, new QTableWidgetItem(r.params));
        // Works on a copy to keep the row on one line: "a\nb" is shown as "a; b", while the
        // tooltip keeps the line breaks.
        auto* result = new QTableWidgetItem(QString(r.result).replace(QLatin1Char('\n'), QStringLiteral("; ")));
        result->setToolTip(r.result);
        if (r.severity == TQueryValidation::kError) result->setForeground(Qt::red);
        else if (r.severity == TQueryValidation::kWarning) result->setForeground(QColor(0xB0, 0x60, 0x00));
        m_grid->setItem(i, 2, result);
    }
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(1);
    m_checked = true;
    m_close->setEnabled(true);
}

// Ignores the code passed in. Escape and the reject that PrepareForm connects to "_BTNCLOSE" would
// otherwise end the dialog with the plain rejected code.
void TfrmEDevice_MFD_ZORV_Sheme_Check::done(int)
{
    QDialog::done(Result());
}

int CheckShemeDialog(TEmbeddedSheme& sheme, QWidget* parent)
{
    auto* zorv = dynamic_cast<TEDeviceZORVSheme*>(&sheme);
    // Another kind of scheme gives -1 and no dialog is shown.
    if (!zorv) return -1;
    TfrmEDevice_MFD_ZORV_Sheme_Check dialog(*zorv, parent);
    dialog.exec();
    return dialog.Result();
}
