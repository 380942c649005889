#pragma once
// TDictionaryView: the dictionary tree of the main window - the models found in the measurement
// database and their devices with the measurement counts, the information grid of the focused node,
// sorting by the "Номер" header, and the counting one device per timer tick.
#include "unitDictionary_Items.h"
#include "unitMain.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QStandardItem;
#include <QTableWidget>
#include <QTreeView>
class QStandardItemModel;

class TDictionaryView : public QObject, public IMainDictionary {
    Q_OBJECT
public:
    static constexpr int kItemRole = Qt::UserRole + 1;  // the node's TDictionaryItem*
    static constexpr int kInfoRows = 8;

    // Without a database the process's one is asked.
    explicit TDictionaryView(std::shared_ptr<IApplicationDB> db = {});
    ~TDictionaryView() override;

    QWidget* Widget() override;
    QWidget* InfoWidget() override;
    void Refresh() override;
    bool HasItems() const override;
    bool FocusedIsDevice() const override;
    // actDictEdit: the names dialog for the focused device's Name and Description, written to the
    // device's record in the database; the node and the information grid show them.
    void EditFocused() override;
    bool Ascending() const override { return m_sortDirect == 0; }
    void SetAscending(bool ascending) override;

    void StartCounting();
    void ApplySort();
    void ToggleSortDirection();
    int SortBy() const { return m_sortBy; }
    int SortDirect() const { return m_sortDirect; }
    // A header click: the sort column's direction is inverted, another column becomes the sort column.
    void HeaderClicked(int column);

    QTreeView* Tree() const { return m_tree; }
    QTableWidget* Info() const { return m_info; }
    TDictionaryItems& Items() { return m_items; }
    // The focused node's item, or null.
    TDictionaryItem* Focused() const;
    // Focuses the node of an item (tests, the screens).
    void Focus(const TDictionaryItem* item);
    // The text a cell shows (tests read the model through this too).
    static QString CellText(const TDictionaryItem* item, int column);

    // Called after the focus changed (the main window recomputes its actions).
    std::function<void()> OnFocusChanged;
    // Called after a header click changed the sort (the main window recomputes its sort ticks).
    std::function<void()> OnSortChanged;
    // Called when a device node gets the focus (the measurement list opens for it).
    std::function<void(const TDictionaryItem& device)> OnDeviceFocused;

private:
    void countTick();
    void focusChanged();
    void fillInfo(const TDictionaryItem* item);
    void repaint(TDictionaryItem& item);
    QStandardItem* nodeOf(const TDictionaryItem* item) const;
    QList<QStandardItem*> makeRow(TDictionaryItem* item) const;

    std::shared_ptr<IApplicationDB> m_db;
    TDictionaryItems m_items;
    QPointer<QTreeView> m_tree;
    QPointer<QTableWidget> m_info;
    QStandardItemModel* m_model = nullptr;  // owned by the tree
    QTimer m_countTimer;
    int m_sortBy = 0;
    int m_sortDirect = 0;
};

// Plugs the dictionary into every main window (SetDictionary).
void InstallDictionaryWindow();
