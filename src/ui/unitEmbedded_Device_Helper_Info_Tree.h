#pragma once
// TEDeviceHelperInfoTree: the information-tree builder that shows what a device's FillInfo adds in a
// two-column tree view ("Параметр", "Значение"). The items stay the builder's; the view's nodes only
// point at them, so the view is emptied before the items go (ClearView, the destructor).
#include "unitEmbedded_Device_Helper_Info.h"

#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <functional>

// The tree view itself: fixed node height and a text shown while it is empty.
class TInfoTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TInfoTreeView(QWidget* parent = nullptr);

    void SetNodeHeight(int height);
    int NodeHeight() const { return m_nodeHeight; }
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return m_emptyText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nodeHeight = 21;
    QString m_emptyText;
};

class TEDeviceHelperInfoTree : public TEDeviceHelperInfo {
public:
    using OnSelect = std::function<void(TDataInfoItem* item)>;

    explicit TEDeviceHelperInfoTree(QTreeWidget* view);
    ~TEDeviceHelperInfoTree() override;
    TEDeviceHelperInfoTree(const TEDeviceHelperInfoTree&) = delete;
    TEDeviceHelperInfoTree& operator=(const TEDeviceHelperInfoTree&) = delete;

    // One node per item, recursively and in list order; the first column as wide as the widest
    // caption plus 32 pixels.
    void Finish() override;

    // Re-reads column 1 of every node: bound and computed values show their current readings.
    void Refresh();
    // Empties the view and then drops the items.
    void ClearAll();
    // Empties the view only.
    void ClearView();

    void SetOnSelect(OnSelect cb) { m_onSelect = std::move(cb); }
    QTreeWidget* View() const { return m_view; }

    // The item behind a node (none for a node that has none).
    static TDataInfoItem* ItemOf(const QTreeWidgetItem* node);
    // The text of a cell: a missing node "N/A", a node without an item "N/D", column 0 the caption,
    // column 1 the value by kind.
    static QString CellText(const QTreeWidgetItem* node, int column);
    // The first node (depth first) whose item has `id`; none when there is none.
    QTreeWidgetItem* NodeById(int id) const;

private:
    void AddNodes(QTreeWidgetItem* parentNode, const TDataInfoList& items);
    void RefreshNode(QTreeWidgetItem* node);

    QPointer<QTreeWidget> m_view;
    OnSelect m_onSelect;
    QMetaObject::Connection m_selection;
};
