#pragma once
// What the gauge family's measurement list shows of each row: the grid's column groups and columns
// (each with its sort key), the cell texts, the text lines of the extended grid and thumbnail cards,
// the display order for a sort key, and the item model the three layouts share.
#include "unitMeasureList_Rows.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace measurevide {

// Column keys (also the sort keys of the settings file).
enum TColumnKey {
    kKeyNew = 1,
    kKeyStart = 2,
    kKeyName = 4,
    kKeyDescription = 5,
    kKeyChannels = 6,
    kKeyCount = 8,
    kKeyShop = 9,
    kKeyCrew = 10,
    kKeyArea = 11,
    kKeyBrush = 12,
    kKeyPore = 13,
};

struct TColumn {
    int key;
    int groupString;    // string-table number of the group caption, 0: the text below
    const char* group;
    int captionString;  // string-table number of the caption, 0: the text below
    const char* caption;
};
// The grid's columns, left to right, grouped by equal group captions.
const std::vector<TColumn>& GridColumns();
QString GroupCaption(const TColumn& column);
QString ColumnCaption(const TColumn& column);

// Whether sorting by that key orders the rows (others keep the order they were listed in).
bool KeySorts(int key);

// A dictionary item as the list shows it: its formatted ID, "," and its caption; empty when unset.
// Pads and wells show their letter ("_" for none), fields, shops and crews none.
QString ItemText(const TMeasureInfoItem& item, bool showLetter);
// OnTime as the short date followed by the long time.
QString StartText(std::uint32_t onTime);
// The text of a row's cell (the row's mark while it is loading or when it failed).
QString CellText(const TMeasureListRow& row, int key);
// The card lines of the extended grid and the thumbnails: caption and value pairs.
struct TCardLine {
    QString caption;
    QString value;
};
std::vector<TCardLine> CardLines(const TMeasureListRow& row);

// The display order (row indexes) for a sort key and direction; stable, so equal rows keep their
// listed order. A key that does not sort gives the listed order.
std::vector<int> SortOrder(const TMeasureListRows& rows, int key, bool ascending);

}  // namespace measurevide

// The rows in display order for the grid (one column per grid column) and the two card layouts
// (column 0; the card lines through kCardRole, the thumbnail through kPictureRole).
class TMeasureListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kCardRole = Qt::UserRole + 1;     // QStringList "caption\tvalue"
    static constexpr int kPictureRole = Qt::UserRole + 2;  // QByteArray, the JPEG thumbnail
    static constexpr int kNewRole = Qt::UserRole + 3;      // bool
    static constexpr int kMarkRole = Qt::UserRole + 4;     // QString, empty when loaded fine

    explicit TMeasureListModel(TMeasureListRows& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rebuilds the display order for the key and direction (the view calls it after loading).
    void Sort(int key, bool ascending);
    // The rows changed in number (listed anew, deleted): the order is rebuilt.
    void Reset(int key, bool ascending);
    // The loaded fields changed: repaint.
    void Refresh();
    // Display position <-> row index; -1 when out of range.
    int RowAt(int position) const;
    int PositionOf(int row) const;

private:
    TMeasureListRows& m_rows;
    std::vector<int> m_order;
};
