/*
 * Holds and orders the records of a query result, and retires measurement files on disk when their
 * records are deleted. Deletion renames the file before the record leaves the list, so a failed
 * rename leaves both in place. Sorting swaps only the owning pointers; the records keep their
 * addresses.
 */
#include "unitDatabase_Records.h"

#include "unitDatabase_Codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

TdbRecord* TdbRecordList::Item(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)].get();
}

void TdbRecordList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}

namespace dbfiles {
QString RetiredPath(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (fileName.isEmpty()) return {};
    const QDir folder = info.dir();
    // With "a.dat" and an existing "-a.dat", the result is "--a.dat".
    QString retired = QStringLiteral("-") + fileName;
    while (QFileInfo::exists(folder.filePath(retired))) retired.prepend(QLatin1Char('-'));
    return folder.filePath(retired);
}
}  // namespace dbfiles

int TdbRecordList::Delete(int index)
{
    if (index < 0 || index >= Count()) {
        throw std::out_of_range(QStringLiteral("TdbRecordList.Delete index: %1 count:%2")
                                    .arg(index).arg(Count()).toStdString());
    }
    // Models and devices have no file to retire, so they go straight to the erase.
    if (auto* measure = dynamic_cast<TdbMeasure*>(m_items[size_t(index)].get())) {
        const QString target = dbfiles::RetiredPath(measure->path);
        if (target.isEmpty() || !QFile::rename(measure->path, target)) return dbresult::kRenameFailed;
    }
    m_items.erase(m_items.begin() + index);
    return dbresult::kOk;
}

void TdbRecordList::Sort()
{
    if (!m_compare || Count() < 2) return;
    quickSort(0, Count() - 1);
}

void TdbRecordList::quickSort(int lo, int hi)
{
    // Hoare partition around the middle record; recurse into the smaller side first.
    while (lo < hi) {
        int i = lo, j = hi;
        // A pointer to the record, not its index: the swaps below may move the pivot to another
        // slot. The scans have no bounds checks and rely on a consistent comparison to stop.
        TdbRecord* pivot = m_items[size_t(lo + (hi - lo) / 2)].get();
        while (i <= j) {
            while (m_compare(*m_items[size_t(i)], *pivot, m_context) < 0) ++i;
            while (m_compare(*m_items[size_t(j)], *pivot, m_context) > 0) --j;
            if (i <= j) {
                std::swap(m_items[size_t(i)], m_items[size_t(j)]);
                ++i;
                --j;
            }
        }
        // Looping over the larger side keeps the recursion depth logarithmic even for badly split
        // input.
        if (j - lo < hi - i) {
            quickSort(lo, j);
            lo = i;
        } else {
            quickSort(i, hi);
            hi = j;
        }
    }
}
