#pragma once
// TMeasureListRows: the rows of a gauge's measurement list without the widgets - the gauge's
// measurement records filtered by the date in their file names, each row's descriptive fields and
// thumbnail loaded one row per LoadStep() from the measurement's cache (falling back to the file's
// info chunks), never its series, so memory does not grow with the measurements' sizes. A failing
// file gets its mark and a logged message; the others load on. Deleting retires the files by rename.
#include "unitApplicationDB.h"
#include "unitStorage_MeasureDataMFD.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace measurelist {
// Marks of a row whose item is not ready or failed.
inline constexpr const char* kLoading = "Loading";
inline constexpr const char* kMsrNil = "! msr nil";
inline constexpr const char* kNotInfo = "! data not info";

enum class TDateFilter { All, Today, Day, Period };
struct TDateRange {
    TDateFilter kind = TDateFilter::All;
    QDate first;  // Day: the day; Period: the first day
    QDate last;   // Period: the last day (inclusive)
    QDate today;  // Today: the day taken as today (the caller's clock)
    bool Accepts(const QDate& day) const;
};

// The day a measurement file's path names: .../<yyyy>/<mm>/<dd-hh-nn-ss>.<ext>; invalid otherwise.
QDate DayOfPath(const QString& path);

enum class TSortKey { Time = 0, Name = 1, Description = 2, File = 3 };
}  // namespace measurelist

struct TMeasureListRow {
    TdbMeasure* record = nullptr;              // owned by the list's record list
    TMeasureData_MFD_ZORV* data = nullptr;     // owned by the record once loaded
    QDate day;
    int code = 0;                              // the loader's result (mfdcode), 0 when fine
    bool done = false;                         // loaded or failed
    bool hasPicture = false;
    QString Mark() const;                      // empty when the row shows its fields
    bool IsNew() const;                        // no picture file yet (the dictionary's "new")
};

class TMeasureListRows {
public:
    using TMessageSink = std::function<void(const QString& message)>;

    explicit TMeasureListRows(std::shared_ptr<IApplicationDB> db);
    ~TMeasureListRows();
    TMeasureListRows(const TMeasureListRows&) = delete;
    TMeasureListRows& operator=(const TMeasureListRows&) = delete;

    // Failing files are told here (and to the system log when nothing is set).
    void SetMessageSink(TMessageSink sink) { m_onMessage = std::move(sink); }

    // Lists the device's measurements that pass the filter; every row starts "Loading". Returns the
    // number of rows, or -1 when the query failed (the list is then empty).
    int Select(const TEGUID& model, std::int64_t serial, const measurelist::TDateRange& range);
    void Clear();

    int Count() const { return int(m_rows.size()); }
    const TMeasureListRow& Row(int index) const { return m_rows.at(size_t(index)); }
    TMeasureListRow& Row(int index) { return m_rows.at(size_t(index)); }

    // Loads the next row not yet done; true while more remain. `withPicture` also reads the thumbnail.
    bool LoadStep(bool withPicture = true);
    void LoadAll(bool withPicture = true);
    int Loaded() const { return m_next; }
    // Reloads one row (after an edit).
    void Reload(int index, bool withPicture = true);

    void Sort(measurelist::TSortKey key, bool ascending);

    // Retires the row's measurement file and its companions (cache, picture, marker) by renaming
    // them; nothing is removed. 0, or the record list's code when the measurement could not be
    // renamed (the row then stays).
    int Delete(int index);

private:
    void load(TMeasureListRow& row, bool withPicture);
    QString companion(const QString& path, int slot) const;
    int loadInfo(const QString& path, TMeasureInfoMFD& info) const;

    std::shared_ptr<IApplicationDB> m_db;
    TdbRecordList m_records;
    std::vector<TMeasureListRow> m_rows;
    TMessageSink m_onMessage;
    int m_next = 0;
};
