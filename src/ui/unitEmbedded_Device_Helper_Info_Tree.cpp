/*
 * Shows the builder's items as nodes of a two-column tree and keeps the value column current.
 * Finish rebuilds the nodes and stores each item's address in its node; ItemOf reads it back for
 * the cell texts, the search by id and the selection callback. The address is a bare pointer, so
 * nodes have to go before their items. The view is held weakly, and filling, refreshing and
 * clearing it are skipped once it has gone.
 */
#include "unitEmbedded_Device_Helper_Info_Tree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemRole = Qt::UserRole + 1;

// Every node is drawn with the same height.
class TNodeHeightDelegate : public QStyledItemDelegate {
public:
    TNodeHeightDelegate(TInfoTreeView* view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width still comes from the cell's content.
        s.setHeight(m_view->NodeHeight());
        return s;
    }

private:
    TInfoTreeView* m_view;
};
}  // namespace

// ---- TInfoTreeView --------------------------------------------------------------------------------

TInfoTreeView::TInfoTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new TNodeHeightDelegate(this));
    // Lets the view measure one row and use it for the rest, which holds because the delegate
    // gives every row the same height.
    setUniformRowHeights(true);
    setColumnCount(2);
}

void TInfoTreeView::SetNodeHeight(int height)
{
    // Zero or a negative height falls back to 21. The new layout makes the view ask for the sizes
    // again.
    m_nodeHeight = height > 0 ? height : 21;
    doItemsLayout();
}

void TInfoTreeView::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void TInfoTreeView::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    // The text goes over the finished base painting, and only while there is no top-level node.
    if (topLevelItemCount() > 0 || m_emptyText.isEmpty()) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
}

// ---- TEDeviceHelperInfoTree ----------------------------------------------------------------------

TEDeviceHelperInfoTree::TEDeviceHelperInfoTree(QTreeWidget* view) : m_view(view)
{
    if (!m_view) return;
    // The handler captures this without a context object, so Qt cannot end the connection with the
    // builder; the destructor does it through m_selection.
    m_selection = QObject::connect(m_view, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
        if (m_onSelect) m_onSelect(ItemOf(node));
    });
}

TEDeviceHelperInfoTree::~TEDeviceHelperInfoTree()
{
    // Disconnected first, so that emptying the view does not call the selection callback during
    // destruction.
    QObject::disconnect(m_selection);
    ClearView();  // the nodes point at our items
}

TDataInfoItem* TEDeviceHelperInfoTree::ItemOf(const QTreeWidgetItem* node)
{
    return node ? reinterpret_cast<TDataInfoItem*>(node->data(0, kItemRole).value<quintptr>()) : nullptr;
}

QString TEDeviceHelperInfoTree::CellText(const QTreeWidgetItem* node, int column)
{
    if (!node) return QStringLiteral("N/A");
    const TDataInfoItem* item = ItemOf(node);
    if (!item) return QStringLiteral("N/D");
    if (column == 0) return item->caption;
    if (column == 1) return ValueText(item);
    return {};
}

void TEDeviceHelperInfoTree::AddNodes(QTreeWidgetItem* parentNode, const TDataInfoList& items)
{
    const QColor text = m_view->palette().color(QPalette::WindowText);
    for (int i = 0; i < items.Count(); ++i) {
        TDataInfoItem* item = items.Item(i);
        // The constructor attaches the node at the end of its parent, or of the view at the top
        // level, which keeps the list order.
        auto* node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(m_view);
        node->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
        node->setText(0, CellText(node, 0));
        node->setText(1, CellText(node, 1));
        node->setForeground(0, text);
        node->setForeground(1, text);
        AddNodes(node, item->Children());
    }
}

void TEDeviceHelperInfoTree::Finish()
{
    if (!m_view) return;
    ClearView();
    AddNodes(nullptr, Items());
    // The first column: the widest caption plus 32 pixels.
    int widest = 0;
    const QFontMetrics fm(m_view->font());
    // The iterator also visits nodes inside collapsed branches. A widest caption of 150 pixels
    // gives a column of 182.
    QTreeWidgetItemIterator it(m_view);
    for (; *it; ++it) widest = std::max(widest, fm.horizontalAdvance((*it)->text(0)));
    m_view->setColumnWidth(0, widest + 32);
}

void TEDeviceHelperInfoTree::RefreshNode(QTreeWidgetItem* node)
{
    const QString text = CellText(node, 1);
    // An unchanged text is not set again, which spares a change notice and a repaint at each
    // refresh.
    if (node->text(1) != text) node->setText(1, text);
    for (int i = 0; i < node->childCount(); ++i) RefreshNode(node->child(i));
}

void TEDeviceHelperInfoTree::Refresh()
{
    if (!m_view) return;
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) RefreshNode(m_view->topLevelItem(i));
}

void TEDeviceHelperInfoTree::ClearView()
{
    if (m_view) m_view->clear();
}

void TEDeviceHelperInfoTree::ClearAll()
{
    ClearView();
    Clear();
}

QTreeWidgetItem* TEDeviceHelperInfoTree::NodeById(int id) const
{
    if (!m_view) return nullptr;
    QTreeWidgetItemIterator it(m_view);
    for (; *it; ++it)
        if (const TDataInfoItem* item = ItemOf(*it); item && item->id == id) return *it;
    return nullptr;
}
