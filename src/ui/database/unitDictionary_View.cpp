/*
 * Builds the two-level tree of models and devices together with an information grid, and keeps
 * both in step with the items held by m_items. Tree nodes carry raw pointers to those items, so
 * Refresh empties the tree before it synchronises the items and then restores the focus by model
 * and serial number. Counting runs as a chain of single-shot timer ticks, each result being
 * painted into its node through a sink. A change of focus fills the grid first and then calls the
 * handlers set from outside, which is how InstallDictionaryWindow ties the measurement list and
 * the window's actions to the tree.
 */
#include "unitDictionary_View.h"

#include "unitConfig_Sections.h"
#include "unitCore_SystemLocale.h"
#include "unitDictionary_MeasureArea.h"
#include "unitEDevice_EditNames.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitMeasureDataVide_ZORV.h"
#include "unitSystemConfig.h"
#include "unitUI_Boxes.h"

#include <QDir>
#include <QFont>
#include <algorithm>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>

namespace {
const QColor kModelColour(66, 133, 244);

// The sort settings live in the configuration (Main.DictView) when the program has one.
TConfigItemDictView* dictSettings()
{
    // Null without a configuration or without its Main part; the sort then lives only in m_sortBy
    // and m_sortDirect.
    TSystemConfig* config = GetSystemConfig();
    return config && config->Main() ? config->Main()->DictView() : nullptr;
}

// A node that sorts the way the dictionary does: models by ShortName as plain bytes, devices by
// serial number.
class TDictionaryNode : public QStandardItem {
public:
    using QStandardItem::QStandardItem;
    // Called by the model's sort for nodes under the same parent. Names are compared as UTF-8
    // bytes, so "B" (0x42) comes before "a" (0x61), whatever the system's language. Nodes without
    // an item count as equal.
    bool operator<(const QStandardItem& other) const override
    {
        const auto* a = static_cast<const TDictionaryItem*>(data(TDictionaryView::kItemRole).value<void*>());
        const auto* b = static_cast<const TDictionaryItem*>(other.data(TDictionaryView::kItemRole).value<void*>());
        if (!a || !b) return false;
        if (a->level != b->level) return a->level < b->level;
        if (a->level == TDictionaryItem::kDeviceLevel) return a->serial < b->serial;
        const QByteArray sa = a->master ? a->master->name.ShortName.toUtf8() : QByteArray();
        const QByteArray sb = b->master ? b->master->name.ShortName.toUtf8() : QByteArray();
        return sa < sb;
    }
};
}  // namespace

// m_items is constructed from m_db, not from the parameter, which has been moved from by then.
// That is why m_db has to stay declared before m_items in the class.
TDictionaryView::TDictionaryView(std::shared_ptr<IApplicationDB> db)
    : m_db(db ? std::move(db) : GetApplicationDB()), m_items(m_db)
{
    m_tree = new QTreeView;
    m_tree->setObjectName(QStringLiteral("DictView"));
    m_model = new QStandardItemModel(0, 3, m_tree);
    m_model->setHorizontalHeaderLabels({tr("Номер"), tr("Всего"), tr("Новых")});
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setUniformRowHeights(true);
    // The view must not sort on its own: HeaderClicked and ApplySort decide which column orders
    // the rows and which only shows the indicator.
    m_tree->setSortingEnabled(false);
    QHeaderView* header = m_tree->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The counts need only a few digits: their columns fit the heading, so the names and serials
    // of the first column keep the rest of the panel's width.
    header->setMinimumSectionSize(24);
    const QFontMetrics metrics(m_tree->font());
    for (int column : {1, 2})
        header->resizeSection(column, metrics.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString()) + 24);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { focusChanged(); });

    m_info = new QTableWidget(kInfoRows, 2);
    m_info->setObjectName(QStringLiteral("DictInfo"));
    m_info->horizontalHeader()->hide();
    m_info->verticalHeader()->hide();
    m_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info->horizontalHeader()->setStretchLastSection(true);
    // The rows follow the order of the values in fillInfo. The fifth is blank in both and
    // separates the model's four rows from the device's three.
    const char* labels[kInfoRows] = {"Тип прибора", "Модель", "Наименование", "Производитель", "", "Номер",
                                     "Наименование", "Описание"};
    int widest = 0;
    for (int row = 0; row < kInfoRows; ++row) {
        m_info->setItem(row, 0, new QTableWidgetItem(tr(labels[row])));
        m_info->setItem(row, 1, new QTableWidgetItem);
        widest = std::max(widest, metrics.horizontalAdvance(tr(labels[row])));
    }
    m_info->setColumnWidth(0, widest + 16);
    // Matches the row height set below: eight rows of the font height plus 4. A font 16 pixels
    // high gives 8 * 16 + 32 = 160, plus the frame above and below. A change of kInfoRows or of
    // the row height has to be carried over here.
    m_info->setFixedHeight(8 * metrics.height() + 32 + 2 * m_info->frameWidth());
    // Eight one-line rows fill it: a long registry name is elided, never wrapped out of sight.
    m_info->setWordWrap(false);
    m_info->setTextElideMode(Qt::ElideRight);
    m_info->verticalHeader()->setMinimumSectionSize(metrics.height());
    m_info->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_info->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    m_info->hide();

    m_items.SetCountedSink([this](TDictionaryItem& item) { repaint(item); });
    m_items.SetErrorSink([this](const QString& message, const char*) {
        // A counting error is shown only while the tree is on screen; with a hidden tree no box
        // appears.
        if (m_tree && m_tree->isVisible()) QMessageBox::critical(m_tree, tr("Ошибка"), message);
    });
    // Single shot, because countTick decides after each step whether another one follows.
    m_countTimer.setSingleShot(true);
    connect(&m_countTimer, &QTimer::timeout, this, [this] { countTick(); });

    if (const TConfigItemDictView* settings = dictSettings()) {
        // Stored numbers are forced into range: column 7 becomes 2, column -1 becomes 0, and any
        // direction but 1 means ascending.
        m_sortBy = std::clamp(settings->m_sortBy, 0, 2);
        m_sortDirect = settings->m_sortDirect == 1 ? 1 : 0;
    }
}

TDictionaryView::~TDictionaryView()
{
    m_countTimer.stop();
    // Given to no window, the widgets are ours.
    if (m_tree && !m_tree->parent()) delete m_tree.data();
    if (m_info && !m_info->parent()) delete m_info.data();
}

QWidget* TDictionaryView::Widget() { return m_tree; }
QWidget* TDictionaryView::InfoWidget() { return m_info; }
bool TDictionaryView::HasItems() const { return m_items.Count() > 0; }

// The item belongs to m_items. Code that lets a refresh happen in between keeps the model and
// serial number instead of this pointer, as Refresh and EditFocused do.
TDictionaryItem* TDictionaryView::Focused() const
{
    if (!m_tree) return nullptr;
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid()) return nullptr;
    const QModelIndex first = index.siblingAtColumn(0);
    return static_cast<TDictionaryItem*>(first.data(kItemRole).value<void*>());
}

bool TDictionaryView::FocusedIsDevice() const
{
    const TDictionaryItem* item = Focused();
    return item && item->IsDevice();
}

// A model row has text in the first column only; a device row shows its serial number, total and
// new count. A null item gives "NIL" in whichever column is asked.
QString TDictionaryView::CellText(const TDictionaryItem* item, int column)
{
    if (!item) return QStringLiteral("NIL");
    if (item->level == TDictionaryItem::kModelLevel)
        return column == 0 && item->master ? item->master->name.Name : QString();
    switch (column) {
    case 0:
        return dictionary::SerialText(item->serial);
    case 1:
        return QString::number(item->total);
    case 2:
        return dictionary::FreshText(item->fresh);
    }
    return {};
}

// Each of the three cells carries the item, so a cell of any column leads back to it, and each is
// a TDictionaryNode, so the sort uses that class's comparison. The cells belong to the caller
// until the row is appended to the model.
QList<QStandardItem*> TDictionaryView::makeRow(TDictionaryItem* item) const
{
    QList<QStandardItem*> row;
    for (int column = 0; column < 3; ++column) {
        auto* cell = new TDictionaryNode(CellText(item, column));
        cell->setData(QVariant::fromValue<void*>(item), kItemRole);
        if (column > 0) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (item->level == TDictionaryItem::kModelLevel) {
            QFont bold = m_tree->font();
            bold.setBold(true);
            cell->setFont(bold);
            cell->setForeground(kModelColour);
        } else {
            cell->setForeground(Qt::black);
        }
        cell->setSizeHint(QSize(-1, 23));
        row.append(cell);
    }
    return row;
}

// Walks both levels and compares addresses only, without reading the item. An item that has no
// node, for instance while the tree is being rebuilt, gives null, and repaint and Focus then do
// nothing.
QStandardItem* TDictionaryView::nodeOf(const TDictionaryItem* item) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* model = m_model->item(r, 0);
        if (model->data(kItemRole).value<void*>() == item) return model;
        for (int c = 0; c < model->rowCount(); ++c)
            if (model->child(c, 0)->data(kItemRole).value<void*>() == item) return model->child(c, 0);
    }
    return nullptr;
}

void TDictionaryView::repaint(TDictionaryItem& item)
{
    QStandardItem* node = nodeOf(&item);
    if (!node) return;
    // QStandardItem::parent() is null for a top-level node; its cells are children of the
    // invisible root.
    QStandardItem* parent = node->parent() ? node->parent() : m_model->invisibleRootItem();
    for (int column = 1; column < 3; ++column)
        if (QStandardItem* cell = parent->child(node->row(), column)) cell->setText(CellText(&item, column));
}

// The order matters: remember the focus by key, empty the tree, synchronise the items, rebuild,
// sort, and only then let the focus signals through again. Counting restarts last, over the new
// set of items.
void TDictionaryView::Refresh()
{
    const TDictionaryItem* focused = Focused();
    // The key is copied now because the item itself may not survive m_items.Refresh().
    const TEGUID focusedModel = focused ? focused->model : TEGUID();
    const std::int64_t focusedSerial = focused ? focused->serial : -1;
    const int focusedLevel = focused ? focused->level : 0;
    // While the rows go and come back, currentChanged would run focusChanged, which could close
    // the measurement list or open it for a passing node.
    QSignalBlocker block(m_tree->selectionModel());
    // The nodes refer to the items: the tree is rebuilt from them after the items are synchronised.
    m_model->removeRows(0, m_model->rowCount());
    m_items.Refresh();
    for (int i = 0; i < m_items.Count(); ++i) {
        TDictionaryItem* item = m_items.Item(i);
        // Devices are skipped in this loop; each one is appended under its model below.
        if (item->level != TDictionaryItem::kModelLevel) continue;
        const QList<QStandardItem*> row = makeRow(item);
        m_model->appendRow(row);
        for (TDictionaryItem* device : m_items.DevicesOf(item->model)) row.first()->appendRow(makeRow(device));
    }
    m_tree->expandAll();
    const TDictionaryItem* again = focusedLevel == TDictionaryItem::kDeviceLevel ? m_items.FindDevice(focusedModel, focusedSerial)
                                   : focusedLevel == TDictionaryItem::kModelLevel ? m_items.FindModel(focusedModel)
                                                                                  : nullptr;
    // Sorted while the signals are still blocked, so the fallback to the first row below means the
    // first row in the final order.
    ApplySort();
    block.unblock();
    // Setting the current node now runs focusChanged through the signal. An empty tree has no node
    // to set, so focusChanged is called directly to hide the grid and tell the handlers.
    if (again) Focus(again);
    else if (m_model->rowCount() > 0) m_tree->setCurrentIndex(m_model->index(0, 0));
    else focusChanged();
    StartCounting();
}

void TDictionaryView::Focus(const TDictionaryItem* item)
{
    if (QStandardItem* node = nodeOf(item)) {
        m_tree->setCurrentIndex(node->index());
        m_tree->scrollTo(node->index());
    }
}

// Whether a count is running has to be read before m_items.StartCounting(). If one is, its chain
// of ticks goes on undisturbed; restarting the timer at every change notice would keep pushing the
// next step back.
void TDictionaryView::StartCounting()
{
    const bool running = m_items.Counting();
    m_items.StartCounting();
    if (!running) m_countTimer.start(100);
}

void TDictionaryView::countTick()
{
    // One step per tick, then back to the event loop, so a long count does not freeze the window.
    // The chain ends when CountStep reports nothing left.
    if (m_items.CountStep()) m_countTimer.start(1);
}

void TDictionaryView::ApplySort()
{
    // Only the configuration object is updated here; no file is written.
    if (TConfigItemDictView* settings = dictSettings()) {
        settings->m_sortBy = m_sortBy;
        settings->m_sortDirect = m_sortDirect;
    }
    m_tree->header()->setSortIndicator(m_sortBy, m_sortDirect == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (m_sortBy != 0) return;  // only "Номер" imposes an order
    // QStandardItemModel sorts the children as well, so the devices inside each model are ordered
    // in the same direction as the models.
    m_model->sort(0, m_sortDirect == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TDictionaryView::SetAscending(bool ascending)
{
    m_sortDirect = ascending ? 0 : 1;
    ApplySort();
}

void TDictionaryView::ToggleSortDirection()
{
    m_sortDirect = m_sortDirect == 0 ? 1 : 0;
    ApplySort();
}

void TDictionaryView::HeaderClicked(int column)
{
    // A newly chosen column keeps the current direction. From column 0 descending, a click on
    // column 1 gives column 1 descending, and a second click there turns it ascending.
    if (column == m_sortBy) m_sortDirect = m_sortDirect == 0 ? 1 : 0;
    else m_sortBy = column;
    ApplySort();
    // The main window's sort ticks follow the direction the header set.
    if (OnSortChanged) OnSortChanged();
}

void TDictionaryView::fillInfo(const TDictionaryItem* item)
{
    // The four model rows are the device-type registry's names of the model; a model the registry
    // does not know has no grid.
    const auto registry = GetApplicationDevices();
    // A type is found only for a non-null item, so the code after the check below uses item
    // without testing it again.
    const TEDeviceIdentify* type = item && item->master && registry ? registry->FindType(item->model) : nullptr;
    if (!type) {
        m_info->hide();
        return;
    }
    const QString values[kInfoRows] = {
        type->group.name,
        type->model.name,
        type->name.Name,
        type->vendor.name,
        QString(),
        item->IsDevice() ? QString::number(item->serial) : QString(),
        item->IsDevice() ? item->device->name.Name : QString(),
        item->IsDevice() ? item->device->name.Description : QString(),
    };
    for (int row = 0; row < kInfoRows; ++row) m_info->item(row, 1)->setText(values[row]);
    m_info->show();
}

void TDictionaryView::EditFocused()
{
    const TDictionaryItem* focused = Focused();
    if (!focused || !focused->IsDevice()) return;
    // Key and texts are copied because the dialog runs an event loop, in which the focused item
    // may be replaced.
    const TEGUID model = focused->model;
    const std::int64_t serial = focused->serial;
    QString name = focused->device->name.Name;
    QString description = focused->device->name.Description;
    if (!EditNames(name, description, {}, {}, {}, m_tree ? m_tree->window() : nullptr)) return;
    // A refresh may have run while the dialog was open: the device is found again by its key.
    TDictionaryItem* item = m_items.FindDevice(model, serial);
    if (!item || !item->IsDevice()) return;
    const TName before = item->device->name;
    item->device->name.Name = name;
    item->device->name.Description = description;
    // Without a database the edit counts as failed too, and the old names come back.
    if (!m_db || !m_db->WriteDeviceInfo(item->device.get())) {
        // The record keeps what its file holds.
        item->device->name = before;
        uibox::Show(uibox::Kind::Error,
                    tr("Не удалось сохранить наименование и описание прибора") + QLatin1Char('\n') +
                        QDir::toNativeSeparators(item->device->path),
                    m_tree ? m_tree->window() : nullptr);
    }
    repaint(*item);
    // Takes the node focused now, which need not be the edited one after the dialog.
    fillInfo(Focused());
}

// The grid is filled before any handler runs. OnFocusChanged is called for a model and for no
// focus as well, which lets the measurement area close its list; OnDeviceFocused is called for
// devices only.
void TDictionaryView::focusChanged()
{
    const TDictionaryItem* item = Focused();
    fillInfo(item);
    if (item && item->IsDevice() && OnDeviceFocused) OnDeviceFocused(*item);
    if (OnFocusChanged) OnFocusChanged();
}

void InstallDictionaryWindow()
{
    TfrmMain::AddPlugin([](TfrmMain& window) {
        auto view = std::make_unique<TDictionaryView>();
        // The raw pointer is taken before the view is moved into the window, since the handlers
        // below need it afterwards.
        TDictionaryView* raw = view.get();
        // The family's models get their measurement list (the models are registered by now).
        RegisterMeasureDataVide_ZORV();
        // As a child of the view, the area is destroyed along with it, so the handler stored in
        // the view can hold a plain pointer to it.
        auto* area = new TDictionaryMeasureArea(*raw, &window, raw);
        raw->OnFocusChanged = [&window, raw, area] {
            area->Focused(raw->Focused());
            window.UpdateActions();
        };
        raw->OnSortChanged = [&window] { window.UpdateActions(); };
        window.SetDictionary(std::move(view));
    });
}
