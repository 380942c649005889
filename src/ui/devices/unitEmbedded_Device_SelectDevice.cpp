/*
 * Shows the located devices in a grid and turns the user's pick into an index of the same list.
 * ChooseDevice builds the dialog, runs it through the hook or exec(), and asks Chosen() only after
 * an accepted result. The constructor fills the cells once through CellText, so a later change of
 * the list does not reach the grid. The dialog keeps a reference to the list, not a copy, so the
 * list must outlive it.
 */
#include "unitEmbedded_Device_SelectDevice.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitDevice_Helper.h"
#include "unitRES_controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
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

// A record equal to a default-constructed one counts as absent; the number column then says "No
// Factory" instead of a serial and an address.
bool HasFactory(const TFactoryParams& f) { return !(f == TFactoryParams()); }
}  // namespace

// An empty hook brings the real exec() back, since ChooseDevice tests it at each run.
void selectdevice::SetRunHook(std::function<int(TfrmEDevice_SelectDevice&)> hook) { g_runHook = std::move(hook); }

QString TfrmEDevice_SelectDevice::CellText(const TEDeviceLocateList& list, int row, int column)
{
    const TEDeviceLocate* entry = list.Item(row);
    // An entry without an identity gives "N/A" in every column, the connection included, even if
    // its point is known.
    if (!entry || !entry->identity) return QStringLiteral("N/A");
    const TEDeviceIdentify& id = *entry->identity;
    switch (column) {
    case 0:
        if (!id.name.Name.isEmpty()) return id.name.Name;
        // An unnamed type shows its code as at least eight hex digits: 0x1a2b reads "0x00001A2B".
        // toUpper() covers the digits alone, so the prefix keeps its small x.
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
    // With a row selected from the start, OK works at once; without a selection Chosen() would
    // answer -2.
    if (list.Count() > 0) m_grid->selectRow(0);
    box->addWidget(m_grid);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("_BTNOK"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    box->addWidget(buttons);
    resize(560, 240);
    PrepareForm(this);
}

int TfrmEDevice_SelectDevice::Chosen() const
{
    const auto selected = m_grid->selectionModel()->selectedRows();
    if (selected.isEmpty()) return -2;
    const int r = selected.first().row();
    // Rows were made in list order, so the row number is the list index. It is checked against the
    // list again because the list is held by reference and may differ from what the grid was
    // filled with.
    return r >= 0 && r < m_list.Count() && m_list.Item(r) ? r : -2;
}

void TfrmEDevice_SelectDevice::FitLastColumn()
{
    // The connection column takes what the other three leave: a viewport of 540 gives 540 - 128 -
    // 90 - 80 = 242. The floor of 40 keeps it visible when the others fill the viewport.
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
    // An empty list is answered before a dialog exists, so the hook is not called either.
    if (list.Count() == 0) return -1;
    TfrmEDevice_SelectDevice dialog(list, parent ? parent : QApplication::activeWindow());
    const int result = g_runHook ? g_runHook(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return -2;
    return dialog.Chosen();
}
