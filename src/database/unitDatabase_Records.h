#pragma once
// Records a query returns (models, devices, measurements) and the list that owns them.
#include "unitCore_GUID.h"
#include "unitCore_Name.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TdbRecord {
public:
    virtual ~TdbRecord() = default;
    TName name;
};

// A device model known to the device-type registry.
class TdbMaster : public TdbRecord {
public:
    TEGUID model;
};

// One device (serial number) of a model; `name` is the user's Name and Description from ".config".
class TdbDevice : public TdbRecord {
public:
    TEGUID model;
    TName modelName;         // the registry's names of the model
    std::int64_t number = 0; // serial number
    QString path;            // the device folder, with a trailing separator
};

// Whatever a view loads for a measurement; the record owns and frees it.
class TdbLoaded {
public:
    virtual ~TdbLoaded() = default;
};

class TdbMeasure : public TdbRecord {
public:
    QString path;                      // full path of the measurement file
    std::unique_ptr<TdbLoaded> loaded; // set once a view has loaded it
};

// Compares two records for Sort: negative, zero or positive.
using TdbCompare = std::function<int(const TdbRecord&, const TdbRecord&, void* context)>;

class TdbRecordList {
public:
    TdbRecordList() = default;
    ~TdbRecordList() { Clear(); }
    TdbRecordList(const TdbRecordList&) = delete;
    TdbRecordList& operator=(const TdbRecordList&) = delete;

    int Count() const { return int(m_items.size()); }
    TdbRecord* Item(int index) const;
    void Append(std::unique_ptr<TdbRecord> record) { m_items.push_back(std::move(record)); }
    // Frees every record, the last first.
    void Clear();
    // Removes and frees the record at `index`. A measurement's file is retired first by renaming
    // it to "-" + its name in the same folder (another "-" while that name is taken); when the
    // rename fails the record stays and the result is dbresult::kRenameFailed. An index out of
    // range throws std::out_of_range.
    int Delete(int index);

    int CurrentIndex() const { return m_current; }
    void SetCurrentIndex(int index) { m_current = index; }
    TdbRecord* Current() const { return Item(m_current); }

    void SetCompare(TdbCompare compare, void* context)
    {
        m_compare = std::move(compare);
        m_context = context;
    }
    // Quicksort with the owner's comparison; nothing happens without one.
    void Sort();

private:
    void quickSort(int lo, int hi);

    std::vector<std::unique_ptr<TdbRecord>> m_items;
    int m_current = -1;
    TdbCompare m_compare;
    void* m_context = nullptr;
};

namespace dbfiles {
// The name a retired measurement file gets in its folder: "-" + name, with more "-" in front while
// a file of that name exists. Empty when `path` has no file name.
QString RetiredPath(const QString& path);
}  // namespace dbfiles
