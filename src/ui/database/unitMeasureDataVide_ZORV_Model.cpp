/*
 * Turns the loaded measurement rows into what the list shows: column captions, cell texts, card
 * lines and a display order, all served through one Qt item model. The model refers to the rows
 * and owns only a vector of row indexes. A view position goes through RowAt to a row index, and
 * that row goes on to CellText or CardLines. Sort and Reset fill the vector through SortOrder, so
 * the model reports no rows until one of them has run.
 */
#include "unitMeasureDataVide_ZORV_Model.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitLocation_Item.h"
#include "unitRES_controls.h"
#include "unitSchemes_Texts.h"

#include <algorithm>

namespace measurevide {

namespace {
// The channels and the period come from the stored task, read beside the info (never the series).
const TEDeviceZORVQuery* queryOf(const TMeasureListRow& row)
{
    // Both the row's data and its Query may be null; either gives null here, and the two text
    // functions below then return an empty string.
    return row.data ? row.data->Query.get() : nullptr;
}

QString channelsText(const TMeasureListRow& row)
{
    const TEDeviceZORVQuery* query = queryOf(row);
    return query ? zorvtask::GridLine(query->Record) : QString();
}

QString periodText(const TMeasureListRow& row)
{
    const TEDeviceZORVQuery* query = queryOf(row);
    return query ? zorvtask::PeriodText(query->Record.Params) : QString();
}

// An empty mark is taken to mean that row.data is set: the callers below dereference data->Info
// right after this test, with no null check of their own.
bool fine(const TMeasureListRow& row) { return row.Mark().isEmpty(); }
}  // namespace

const std::vector<TColumn>& GridColumns()
{
    // Built once, on the first call. The position in this table is the model's column number, so
    // data and headerData follow when an entry is added or moved. Columns of one group must stand
    // next to each other to share a caption. A zero number skips the string table.
    static const std::vector<TColumn> columns = {
        {kKeyNew, 0, "Новое", 0, ""},
        {kKeyStart, 32001, "Измерение", 32004, "Время начала"},
        {kKeyName, 32001, "Измерение", 0, "Наименование"},
        {kKeyDescription, 32001, "Измерение", 0, "Описание"},
        {kKeyChannels, 0, "Каналы измерений", 0, ""},
        {kKeyCount, 0, "Выполнено", 0, "Количество измерений"},
        {kKeyShop, 0, "Исполнитель", 0, "Цех"},
        {kKeyCrew, 0, "Исполнитель", 0, "Бригада"},
        {kKeyArea, 0, "Объект", 0, "М/Р"},
        {kKeyBrush, 0, "Объект", 0, "Куст"},
        {kKeyPore, 0, "Объект", 0, "Скважина"},
    };
    return columns;
}

QString GroupCaption(const TColumn& column)
{
    // The string table is tried first, and the built-in text serves when it gives nothing. For
    // kKeyStart, number 32001 is looked up and "Измерение" is used if the result is empty.
    if (column.groupString != 0) {
        const QString text = ResString(column.groupString);
        if (!text.isEmpty()) return text;
    }
    return ResText(column.group);
}

QString ColumnCaption(const TColumn& column)
{
    if (column.captionString != 0) {
        const QString text = ResString(column.captionString);
        if (!text.isEmpty()) return text;
    }
    // The test reads the first character, so caption must be "" and not null for a column without
    // one, such as kKeyChannels.
    return column.caption[0] ? ResText(column.caption) : QString();
}

bool KeySorts(int key)
{
    // kKeyChannels is left out on purpose of the order: it and unknown numbers from the settings
    // give false, and SortOrder then returns the listed order. A new column key has to be added
    // here before it can sort.
    switch (key) {
    case kKeyNew:
    case kKeyStart:
    case kKeyName:
    case kKeyDescription:
    case kKeyCount:
    case kKeyShop:
    case kKeyCrew:
    case kKeyArea:
    case kKeyBrush:
    case kKeyPore:
        return true;
    }
    return false;
}

QString ItemText(const TMeasureInfoItem& item, bool showLetter)
{
    // Unset means a zero ID and an empty caption together. A zero ID with a caption is still
    // shown, and an ID without a caption gives a text that ends in the comma.
    if (item.ID == 0 && item.Caption.isEmpty()) return {};
    return TDictItem::FormatID(std::uint32_t(item.ID), showLetter) + QLatin1Char(',') + item.Caption;
}

QString StartText(std::uint32_t onTime)
{
    const TWallTime t = devicetime::fromDevice(onTime);
    return FormatDateTime(QStringLiteral("ddddd tt"), t);
}

QString CellText(const TMeasureListRow& row, int key)
{
    // Handled before the mark test, so this column shows a star or nothing and never the mark
    // text.
    if (key == kKeyNew) return row.done && row.IsNew() ? QStringLiteral("*") : QString();
    // Past this line row.data may be dereferenced.
    if (!fine(row)) return row.Mark();
    const TMeasureInfoMFD& info = row.data->Info;
    switch (key) {
    case kKeyStart:
        return StartText(info.OnTime);
    case kKeyName:
        return info.Name;
    case kKeyDescription:
        return info.Description;
    case kKeyChannels:
        return channelsText(row);
    case kKeyCount:
        return QString::number(info.MeasureCount);
    case kKeyShop:
        return ItemText(info.Shop, false);
    case kKeyCrew:
        return ItemText(info.Crew, false);
    case kKeyArea:
        return ItemText(info.Area, false);
    case kKeyBrush:
        return ItemText(info.Brush, true);
    case kKeyPore:
        return ItemText(info.Pore, true);
    }
    return {};
}

std::vector<TCardLine> CardLines(const TMeasureListRow& row)
{
    const char* captions[] = {"Наименование", "Описание", "Начало записи", "Конец записи", "Интервал", "Каналы измерений",
                              "Выполнено", "Цех", "Бригада", "М/Р", "Куст", "Скважина"};
    std::vector<TCardLine> lines;
    lines.reserve(std::size(captions));
    const bool ok = fine(row);
    const TMeasureInfoMFD* info = ok ? &row.data->Info : nullptr;
    // A row with a mark shows it on the name line and leaves the other values empty. Each use of
    // info is guarded by ok, because info is null for such a row.
    const QString values[] = {
        ok ? info->Name : row.Mark(),
        ok ? info->Description : QString(),
        ok ? StartText(info->OnTime) : QString(),
        QString(),  // the end of the recording is not stored with the measurement
        ok ? periodText(row) : QString(),
        ok ? channelsText(row) : QString(),
        ok ? QString::number(info->MeasureCount) : QString(),
        ok ? ItemText(info->Shop, false) : QString(),
        ok ? ItemText(info->Crew, false) : QString(),
        ok ? ItemText(info->Area, false) : QString(),
        ok ? ItemText(info->Brush, true) : QString(),
        ok ? ItemText(info->Pore, true) : QString(),
    };
    for (size_t i = 0; i < std::size(captions); ++i) lines.push_back({ResText(captions[i]), values[i]});
    return lines;
}

std::vector<int> SortOrder(const TMeasureListRows& rows, int key, bool ascending)
{
    // Starts as the listed order, for three rows {0, 1, 2}. A key that does not sort returns it as
    // it is, whatever the direction.
    std::vector<int> order(size_t(rows.Count()));
    for (int i = 0; i < rows.Count(); ++i) order[size_t(i)] = i;
    if (!KeySorts(key)) return order;
    // -1, 0, 1 of two rows by the key; rows not loaded compare by their file (the start time).
    auto compare = [&](const TMeasureListRow& a, const TMeasureListRow& b) -> int {
        // A row without a record compares as an empty path.
        const QString pa = a.record ? a.record->path : QString();
        const QString pb = b.record ? b.record->path : QString();
        const bool fa = fine(a), fb = fine(b);
        switch (key) {
        case kKeyNew:
            // New rows rank higher, so they come last in ascending order and first in descending
            // order.
            if (a.IsNew() != b.IsNew()) return a.IsNew() ? 1 : -1;
            return 0;
        case kKeyStart:
            // Times decide only when both rows are loaded and differ; otherwise the paths do. Path
            // order has to agree with time order, since the sort needs one consistent order over
            // loaded and unloaded rows.
            if (fa && fb && a.data->Info.OnTime != b.data->Info.OnTime) return a.data->Info.OnTime < b.data->Info.OnTime ? -1 : 1;
            return pa < pb ? -1 : pa > pb ? 1 : 0;
        case kKeyCount: {
            // A row that is not loaded counts as -1, so in ascending order it comes before a row
            // with 0 measurements.
            const int ca = fa ? a.data->Info.MeasureCount : -1;
            const int cb = fb ? b.data->Info.MeasureCount : -1;
            return ca < cb ? -1 : ca > cb ? 1 : 0;
        }
        default: {
            // Rows with a mark compare as empty text, so the wording of the mark does not place
            // them among the names. Dictionary columns compare from the formatted ID on, because
            // ItemText puts it first.
            const QString ta = fa ? CellText(a, key) : QString();
            const QString tb = fb ? CellText(b, key) : QString();
            const int c = QString::localeAwareCompare(ta, tb);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        }
    };
    // Rows equal by the key keep the order of their start (the file names hold it).
    auto tie = [&](const TMeasureListRow& a, const TMeasureListRow& b) -> int {
        const QString pa = a.record ? a.record->path : QString();
        const QString pb = b.record ? b.record->path : QString();
        return pa < pb ? -1 : pa > pb ? 1 : 0;
    };
    // The direction is applied after the tie break, so descending reverses ties too: files a and b
    // with equal keys come out as a, b ascending and b, a descending. The comparisons must stay
    // strict, as a comparator that returns true for equal rows breaks the sort's contract.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        int c = compare(rows.Row(x), rows.Row(y));
        if (c == 0) c = tie(rows.Row(x), rows.Row(y));
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

}  // namespace measurevide

// The rows are held by reference and must outlive the model.
TMeasureListModel::TMeasureListModel(TMeasureListRows& rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows) {}

// The table is flat: a valid parent is a cell, and cells have no children.
int TMeasureListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_order.size()); }

int TMeasureListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(measurevide::GridColumns().size());
}

QVariant TMeasureListModel::data(const QModelIndex& index, int role) const
{
    // index.row() is a display position, not a row index. An invalid index has row -1, which RowAt
    // passes on as -1.
    const int row = RowAt(index.row());
    if (row < 0 || index.column() < 0 || index.column() >= columnCount()) return {};
    const TMeasureListRow& r = m_rows.Row(row);
    const measurevide::TColumn& column = measurevide::GridColumns()[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return measurevide::CellText(r, column.key);
    case Qt::TextAlignmentRole:
        if (column.key == measurevide::kKeyNew || column.key == measurevide::kKeyCount)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case kCardRole: {
        QStringList lines;
        // The delegate splits this string at the first tab, so a caption must not contain one,
        // while a value may.
        for (const measurevide::TCardLine& line : measurevide::CardLines(r)) lines << line.caption + QLatin1Char('\t') + line.value;
        return lines;
    }
    case kPictureRole:
        return r.data ? r.data->Picture : QByteArray();
    case kNewRole:
        return r.done && r.IsNew();
    case kMarkRole:
        return r.Mark();
    }
    return {};
}

QVariant TMeasureListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= columnCount()) return {};
    return measurevide::ColumnCaption(measurevide::GridColumns()[size_t(section)]);
}

void TMeasureListModel::Sort(int key, bool ascending)
{
    // Meant for a new order of the same rows; Reset is the call when their number has changed.
    Q_EMIT layoutAboutToBeChanged();
    m_order = measurevide::SortOrder(m_rows, key, ascending);
    Q_EMIT layoutChanged();
}

void TMeasureListModel::Reset(int key, bool ascending)
{
    // rowCount() comes from m_order, so the vector may change only between these two calls. Model
    // indexes taken earlier are invalid afterwards; PositionOf finds where a row now stands.
    beginResetModel();
    m_order = measurevide::SortOrder(m_rows, key, ascending);
    endResetModel();
}

void TMeasureListModel::Refresh()
{
    // An empty list has no corner cells to report. The order is not rebuilt here, so a row whose
    // sort field has just been loaded stays in place until Sort runs.
    if (m_order.empty()) return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TMeasureListModel::RowAt(int position) const
{
    return position >= 0 && position < int(m_order.size()) ? m_order[size_t(position)] : -1;
}

int TMeasureListModel::PositionOf(int row) const
{
    // A linear search, so its cost grows with the length of the list.
    const auto it = std::find(m_order.begin(), m_order.end(), row);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}
