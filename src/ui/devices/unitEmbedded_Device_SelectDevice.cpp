/*
 * Lets the user pick one of the located devices and turns the pick into an index of the list.
 * ChooseDevice answers an empty list at once; otherwise it builds the dialog, runs it and
 * translates the result. The constructor writes the cells once through CellText, while Acceptable
 * reads the list again at each check, so the list must outlive the dialog and keep its order: a
 * grid row number is used directly as a list index.
 */
#include "unitEmbedded_Device_SelectDevice.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitDevice_Helper.h"
#include "unitRES_controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
std::function<int(TfrmEDevice_SelectDevice&)> g_runHook;

QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

// A factory record equal to a default-constructed one counts as absent.
bool HasFactory(const TFactoryParams& f) { return !(f == TFactoryParams()); }

const QColor kFocusedRow(205, 231, 255);
}  // namespace

void selectdevice::SetRunHook(std::function<int(TfrmEDevice_SelectDevice&)> hook) { g_runHook = std::move(hook); }

QString TfrmEDevice_SelectDevice::CellText(const TEDeviceLocateList& list, int row, int column)
{
    const TEDeviceLocate* entry = list.Item(row);
    if (!entry || !entry->identity) return QStringLiteral("N/A");
    const TEDeviceIdentify& id = *entry->identity;
    switch (column) {
    case 0:
        if (!id.name.Name.isEmpty()) return id.name.Name;
        // A nameless device shows its type code as eight hex digits. Only the digits go through
        // toUpper, so code 0x1a2b reads "0x00001A2B" with a small x.
        return QStringLiteral("0x") + QStringLiteral("%1").arg(id.TypeCode(), 8, 16, QLatin1Char('0')).toUpper();
    case 1:
        if (!HasFactory(id.factory)) return QStringLiteral("No Factory");
        return QString::number(id.factory.serial) + QStringLiteral(" (MBA:") + QString::number(id.factory.address) +
               QLatin1Char(')');
    case 2:
        return id.factory.software.Text();
    case 3: {
        if (!entry->point) return QStringLiteral("N/A");
        QString s = entry->point->name;
        // The serial is added only when there is one, so the cell never ends in a dangling comma.
        if (!entry->point->serial.isEmpty()) s += QStringLiteral(", ") + entry->point->serial;
        return s;
    }
    default:
        return QStringLiteral("N/A");
    }
}

TfrmEDevice_SelectDevice::TfrmEDevice_SelectDevice(const TEDeviceLocateList& list, QWidget* parent)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmEDevice_SelectDevice"));
    setWindowTitle(Tr("Выбор прибора"));
    auto* box = new QVBoxLayout(this);
    m_grid = new QTableWidget(list.Count(), 4, this);
    m_grid->setObjectName(QStringLiteral("dataDevice"));
    m_grid->setHorizontalHeaderLabels({Tr("Тип"), Tr("№"), Tr("Версия"), Tr("Подключение")});
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setColumnWidth(0, 128);
    m_grid->setColumnWidth(1, 90);
    m_grid->setColumnWidth(2, 80);
    for (int r = 0; r < list.Count(); ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(CellText(list, r, c));
            if (c == 1 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    // The focused row in the dialog's own colour (TColor 16771277: a pale blue).
    QPalette palette = m_grid->palette();
    // Both groups get the colour, so the chosen row looks the same after the focus moves to a
    // button. The text takes the normal text colour, since the style's highlighted text may be
    // unreadable on a pale background.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kFocusedRow);
        palette.setColor(group, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    }
    m_grid->setPalette(palette);
    box->addWidget(m_grid);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("_BTNOK"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK only for a row the search may take; a double click acts as OK when OK is enabled.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { m_ok->setEnabled(Acceptable(SelectedRow())); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_ok->isEnabled()) accept();
    });
    box->addWidget(buttons);
    if (list.Count() > 0) m_grid->selectRow(0);
    // With an empty list no row is selected and no selection signal comes, so the button state is
    // also set directly here.
    m_ok->setEnabled(Acceptable(SelectedRow()));
    resize(560, 240);
    PrepareForm(this);
}

int TfrmEDevice_SelectDevice::SelectedRow() const
{
    const auto selected = m_grid->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool TfrmEDevice_SelectDevice::Acceptable(int row) const
{
    // The range is checked before the list is asked, so the -1 of SelectedRow ends as a plain
    // refusal.
    const TEDeviceLocate* entry = row >= 0 && row < m_list.Count() ? m_list.Item(row) : nullptr;
    if (!entry) return false;
    // A null wanted model means any model will do; then even an entry without an identity is
    // accepted.
    if (m_list.wantedModel.isNull()) return true;
    return entry->identity && entry->identity->model.guid == m_list.wantedModel;
}

int TfrmEDevice_SelectDevice::Chosen() const
{
    const int row = SelectedRow();
    return Acceptable(row) ? row : -1;
}

void TfrmEDevice_SelectDevice::FitLastColumn()
{
    // The last column takes what the first three leave, but at least 40 pixels. With the initial
    // widths a viewport of 540 leaves 540 - 128 - 90 - 80 = 242; one of 300 leaves 2, so 40 is
    // used.
    const int rest = m_grid->viewport()->width() - m_grid->columnWidth(0) - m_grid->columnWidth(1) - m_grid->columnWidth(2);
    m_grid->setColumnWidth(3, qMax(40, rest));
}

void TfrmEDevice_SelectDevice::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitLastColumn();
}

void TfrmEDevice_SelectDevice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitLastColumn();
}

int ChooseDevice(const TEDeviceLocateList& list, QWidget* parent)
{
    if (list.Count() == 0) return -1;
    TfrmEDevice_SelectDevice dialog(list, parent ? parent : QApplication::activeWindow());
    const int result = g_runHook ? g_runHook(dialog) : dialog.exec();
    // Every result other than Accepted counts as a cancel, which keeps -2 apart from the -1 of an
    // OK without an acceptable row.
    if (result != QDialog::Accepted) return -2;
    return dialog.Chosen();
}
