/*
 * Lists one device's measurements and fills in their details a row at a time. Select queries the
 * records, keeps those whose path date passes the filter and makes an unloaded row for each;
 * LoadStep then walks a cursor over the rows, reading the cache or else the file's info chunks,
 * and the thumbnail if wanted. Rows hold bare pointers into the record list, so the two are
 * cleared together. Sort and Delete move rows about and therefore also adjust the cursor.
 */
#include "unitMeasureList_Rows.h"

#include "unitCore_SystemLog.h"
#include "unitCore_IniFile.h"
#include "unitDatabase_Records.h"
#include "unitStorage.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace measurelist {

// A path that names no date gives an invalid day, which passes only the All filter.
bool TDateRange::Accepts(const QDate& day) const
{
    switch (kind) {
    case TDateFilter::All:
        return true;
    case TDateFilter::Today:
        // Without a day supplied by the caller, the system clock decides what today is.
        return day.isValid() && day == (today.isValid() ? today : QDate::currentDate());
    case TDateFilter::Day:
        return day.isValid() && day == first;
    case TDateFilter::Period: {
        if (!day.isValid()) return false;
        // A period given backwards is taken the right way round.
        const QDate lo = std::min(first, last);
        const QDate hi = std::max(first, last);
        return day >= lo && day <= hi;
    }
    }
    return false;
}

// Reads the last three path parts: ".../2024/03/15-10-20-30.vl.data" gives year 2024, month 3 and,
// from the first two characters of the name, day 15. Numbers that form no real date, such as month
// 13, also come out as an invalid QDate.
QDate DayOfPath(const QString& path)
{
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    if (parts.size() < 3) return {};
    bool okY = false, okM = false, okD = false;
    const int year = parts.at(parts.size() - 3).toInt(&okY);
    const int month = parts.at(parts.size() - 2).toInt(&okM);
    const int day = parts.last().left(2).toInt(&okD);
    if (!okY || !okM || !okD) return {};
    return QDate(year, month, day);
}

}  // namespace measurelist

// The order of the tests matters: data is null in a row still waiting as well as in one without a
// record, and code is 0 until loading fails, so done must be checked first.
QString TMeasureListRow::Mark() const
{
    if (!done) return QString::fromLatin1(measurelist::kLoading);
    if (!data) return QString::fromLatin1(measurelist::kMsrNil);
    if (code != 0) return QString::fromLatin1(measurelist::kNotInfo);
    return {};
}

bool TMeasureListRow::IsNew() const { return !hasPicture; }

TMeasureListRows::TMeasureListRows(std::shared_ptr<IApplicationDB> db) : m_db(std::move(db)) {}
TMeasureListRows::~TMeasureListRows() = default;

void TMeasureListRows::Clear()
{
    // The rows go before the records they point into.
    m_rows.clear();
    m_records.Clear();
    m_next = 0;
}

int TMeasureListRows::Select(const TEGUID& model, std::int64_t serial, const measurelist::TDateRange& range)
{
    Clear();
    if (!m_db) return -1;
    try {
        m_db->Select(QStringLiteral("MEASURE * %1 %2").arg(model.toString()).arg(serial), &m_records);
    } catch (const std::exception& e) {
        m_records.Clear();
        if (m_onMessage) m_onMessage(QString::fromUtf8(e.what()));
        return -1;
    }
    for (int i = 0; i < m_records.Count(); ++i) {
        // Records of another type are skipped, so row indexes need not match record indexes.
        auto* record = dynamic_cast<TdbMeasure*>(m_records.Item(i));
        if (!record) continue;
        const QDate day = measurelist::DayOfPath(record->path);
        if (!range.Accepts(day)) continue;
        TMeasureListRow row;
        row.record = record;
        row.day = day;
        m_rows.push_back(row);
    }
    return Count();
}

// Swaps the data extension for that of slot 0 (cache), 1 (picture) or 2 (marker): with the
// defaults, "15-10.vl.data" and slot 1 give "15-10.vl.img". A path without the data extension
// yields an empty string, which callers must test for.
QString TMeasureListRows::companion(const QString& path, int slot) const
{
    QString dataExt = QStringLiteral("vl.data");
    QString ext;
    const char* fallback[] = {"vl.cache", "vl.img", "vl.marker"};
    if (auto* db = dynamic_cast<TApplicationDB*>(m_db.get())) {
        dataExt = db->DataExtension();
        ext = slot == 0 ? db->CacheExtension() : slot == 1 ? db->PictureExtension() : db->MarkerExtension();
    }
    if (ext.isEmpty()) ext = QString::fromLatin1(fallback[slot]);
    const QString suffix = QLatin1Char('.') + dataExt;
    if (!path.endsWith(suffix)) return {};
    return path.left(path.size() - suffix.size()) + QLatin1Char('.') + ext;
}

int TMeasureListRows::loadInfo(const QString& path, TMeasureInfoMFD& info) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return mfdcode::kNoFile;
    // The cache first: listing many measurements never opens their files.
    const QString cache = companion(path, 0);
    if (!cache.isEmpty() && QFileInfo(cache).isFile()) {
        TIniFile ini;
        // A cache that cannot be loaded or understood is no error: control falls through to the
        // measurement file, and the cache is written anew below.
        if (ini.Load(cache) && info.FromCache(ini) == 0) return mfdcode::kOk;
    }
    // Else the info chunks alone: the series are passed over unread.
    TStorage file;
    file.FileName = path;
    if (file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk) != 0) return mfdcode::kLoadFailed;
    info.LoadFromStorage(file);
    file.Clear();
    if (!cache.isEmpty()) mfdfile::WriteCache(cache, info);
    return mfdcode::kOk;
}

void TMeasureListRows::load(TMeasureListRow& row, bool withPicture)
{
    // Set before anything can fail, so that LoadStep does not try a broken row again and again.
    row.done = true;
    row.hasPicture = false;
    if (!row.record) {
        row.data = nullptr;
        return;
    }
    auto* data = dynamic_cast<TMeasureData_MFD_ZORV*>(row.record->loaded.get());
    if (!data) {
        // The record owns the data object, so it outlives sorting of the rows and is reused by a
        // reload.
        row.record->loaded = std::make_unique<TMeasureData_MFD_ZORV>(row.record, m_db);
        data = static_cast<TMeasureData_MFD_ZORV*>(row.record->loaded.get());
    }
    row.data = data;
    try {
        row.code = loadInfo(row.record->path, data->Info);
    } catch (const std::exception&) {
        // One unreadable file must not stop the listing, so the exception becomes a code that Mark
        // turns into text.
        row.code = mfdcode::kLoadFailed;
    }
    if (row.code != 0) {
        const QString message = QStringLiteral("Measurement %1 could not be read (code %2)")
                                    .arg(QDir::toNativeSeparators(row.record->path))
                                    .arg(row.code);
        if (m_onMessage) m_onMessage(message);
        else if (auto log = GetSystemLog()) log->Write(0, message);
    }
    const QString picture = companion(row.record->path, 1);
    row.hasPicture = !picture.isEmpty() && QFileInfo::exists(picture);
    // Dropped first, so a reload without a picture leaves no old thumbnail behind.
    data->Picture.clear();
    if (withPicture && row.hasPicture) {
        QFile file(picture);
        // A thumbnail is small; anything large is not one of ours and is not read.
        if (file.size() <= 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            // FF D8 opens a JPEG stream; other content is ignored, though hasPicture stays true
            // because the file exists.
            if (bytes.size() >= 4 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8)
                data->Picture = std::move(bytes);
        }
    }
}

bool TMeasureListRows::LoadStep(bool withPicture)
{
    while (m_next < Count() && m_rows[size_t(m_next)].done) ++m_next;
    if (m_next >= Count()) return false;
    load(m_rows[size_t(m_next)], withPicture);
    ++m_next;
    // Three fresh rows give true, true, false. After a sort, true may be returned when only
    // finished rows follow; the next call skips them and returns false.
    return m_next < Count();
}

void TMeasureListRows::LoadAll(bool withPicture)
{
    while (LoadStep(withPicture)) {
    }
}

void TMeasureListRows::Reload(int index, bool withPicture)
{
    if (index < 0 || index >= Count()) return;
    load(m_rows[size_t(index)], withPicture);
}

void TMeasureListRows::Sort(measurelist::TSortKey key, bool ascending)
{
    using measurelist::TSortKey;
    auto text = [key](const TMeasureListRow& r) -> QString {
        // Rows not loaded or failed compare as empty text, so they gather at the front in
        // ascending order, arranged by path.
        if (!r.data || r.code != 0) return {};
        return key == TSortKey::Name ? r.data->Info.Name : r.data->Info.Description;
    };
    auto less = [&](const TMeasureListRow& a, const TMeasureListRow& b) {
        switch (key) {
        case TSortKey::Time:
            // The file name holds the start time; it orders rows not yet loaded too.
            return a.record->path < b.record->path;
        case TSortKey::Name:
        case TSortKey::Description: {
            const int c = QString::localeAwareCompare(text(a), text(b));
            return c != 0 ? c < 0 : a.record->path < b.record->path;
        }
        case TSortKey::File:
            return QFileInfo(a.record->path).fileName() < QFileInfo(b.record->path).fileName();
        }
        return false;
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TMeasureListRow& a, const TMeasureListRow& b) {
        // Descending order swaps the arguments instead of negating the result, since equal rows
        // must compare false both ways for the sort to be valid.
        return ascending ? less(a, b) : less(b, a);
    });
    m_next = 0;  // LoadStep skips the rows already done
}

int TMeasureListRows::Delete(int index)
{
    if (index < 0 || index >= Count()) return 0;
    TdbMeasure* record = m_rows[size_t(index)].record;
    // Copied before the record is deleted, because the companion names are derived from it
    // afterwards.
    const QString path = record ? record->path : QString();
    int at = -1;
    for (int i = 0; i < m_records.Count(); ++i)
        if (m_records.Item(i) == record) at = i;
    if (at < 0) return 0;
    const int rc = m_records.Delete(at);
    // On failure the companions and the row are left untouched.
    if (rc != 0) return rc;
    // The companions go with it, so a later measurement of the same name never meets a stale cache.
    for (int slot = 0; slot < 3; ++slot) {
        const QString other = companion(path, slot);
        if (other.isEmpty() || !QFileInfo::exists(other)) continue;
        const QString retired = dbfiles::RetiredPath(other);
        if (!retired.isEmpty()) QFile::rename(other, retired);
    }
    m_rows.erase(m_rows.begin() + index);
    // Keeps the cursor on the same row: with the cursor at 5 and row 2 removed, the row at 5 moves
    // to 4.
    if (m_next > index) --m_next;
    return 0;
}
