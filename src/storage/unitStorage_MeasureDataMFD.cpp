/*
 * Moves a measurement's info, identification, scheme and thumbnail between its file, the INI cache
 * and memory. LoadInfo takes the cheap path through the cache, while LoadFull always opens the
 * file. LoadPicture works only after a successful LoadFull, because the picture's name is built
 * from the identification. SaveInfo updates the file first and the cache second, so the cache
 * never gets ahead of the file.
 */
#include "unitStorage_MeasureDataMFD.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitStorage.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

TMeasureData_MFD_ZORV::TMeasureData_MFD_ZORV(TdbRecord* record, std::shared_ptr<IApplicationDB> db)
    : Record(record), m_db(std::move(db))
{
}

TMeasureData_MFD_ZORV::~TMeasureData_MFD_ZORV() = default;

std::shared_ptr<IApplicationDB> TMeasureData_MFD_ZORV::db() const
{
    // Asked again on each call when no database was given, so one that becomes available later is
    // still found.
    return m_db ? m_db : GetApplicationDB();
}

QString TMeasureData_MFD_ZORV::FileName() const
{
    const auto* measure = dynamic_cast<const TdbMeasure*>(Record);
    return measure ? measure->path : QString();
}

int TMeasureData_MFD_ZORV::openFile(TStorage& file) const
{
    // The record type is tested before the path, since FileName gives an empty string for a wrong
    // record too and the two cases have different codes.
    if (!dynamic_cast<const TdbMeasure*>(Record)) return mfdcode::kNotMeasureRecord;
    const QString path = FileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return mfdcode::kNoFile;
    file.FileName = path;
    try {
        // A non-zero result means kLoadFailed, whereas an exception is reported as kNoFile, the
        // same code as a missing file.
        if (file.Load() != 0) return mfdcode::kLoadFailed;
    } catch (const std::exception&) {
        file.Clear();
        return mfdcode::kNoFile;
    }
    return mfdcode::kOk;
}

bool TMeasureData_MFD_ZORV::writeCache(TMeasureInfoMFD& info) const
{
    // Without a database or a cache name there is no cache the list could read.
    const auto database = db();
    // True here means that no cache is left out of date, not that one was written.
    if (!database) return true;
    const TdbFileName cache = database->CacheFileOf(FileName());
    if (cache.status != 0 || cache.path.isEmpty()) return true;
    return mfdfile::WriteCache(cache.path, info);
}

int TMeasureData_MFD_ZORV::LoadInfo()
{
    if (!dynamic_cast<const TdbMeasure*>(Record)) return mfdcode::kNotMeasureRecord;
    const QString path = FileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return mfdcode::kNoFile;
    // The cache is trusted whenever it exists: listing many measurements never opens their files.
    if (const auto database = db()) {
        const TdbFileName cache = database->CacheFileOf(path);
        if (cache.status == 0 && QFileInfo(cache.path).isFile()) {
            TIniFile ini;
            // A cache that fails to load or parse is no error: control falls through to the file.
            if (ini.Load(cache.path) && Info.FromCache(ini) == 0) return mfdcode::kOk;
        }
    }
    TMeasureStorage file;
    if (const int rc = openFile(file); rc != 0) return rc;
    Info.LoadFromStorage(file);
    file.Clear();
    return mfdcode::kOk;
}

int TMeasureData_MFD_ZORV::LoadFull()
{
    // Cleared first, so every early return below leaves the object marked as not loaded.
    Status.Clear(kLoaded);
    TMeasureStorage file;
    if (const int rc = openFile(file); rc != 0) return rc;
    // The model decides which registry entry is cloned, so it must be known before the
    // identification can be read. The clone keeps the shared registry entry unchanged.
    const std::optional<TEGUID> model = mfdfile::ModelOf(file);
    if (!model) return mfdcode::kNoModelGuid;
    const auto registry = GetApplicationDevices();
    const TEDeviceIdentify* known = registry ? registry->FindType(*model) : nullptr;
    if (!known) return mfdcode::kModelUnknown;
    Identify = known->Clone();
    Identify->LoadFromStorage(file);
    Info.LoadFromStorage(file);
    Query = std::make_unique<TEDeviceZORVQuery>();
    Query->LoadFromStorage(file);
    file.Clear();
    if (const auto database = db()) {
        const TdbFileName cache = database->CacheFileOf(FileName());
        // An existing cache is left as it is. The result is ignored because the load succeeds
        // without a cache.
        if (cache.status == 0 && !QFileInfo::exists(cache.path)) writeCache(Info);
    }
    Status.Set(kLoaded);
    return mfdcode::kOk;
}

int TMeasureData_MFD_ZORV::SaveInfo()
{
    TMeasureStorage file;
    if (const int rc = openFile(file); rc != 0) return rc;
    // Starts from what the file holds, so whatever Assign does not take from Info is written back
    // as it was.
    TMeasureInfoMFD stored;
    stored.LoadFromStorage(file);
    stored.Assign(Info);
    stored.UpdateStorage(file);
    const int rc = file.Save();
    file.Clear();
    // The cache is still untouched here and goes on matching the unsaved file.
    if (rc != 0) return rc;
    // A cache left describing the old info would be trusted by the list: it is rewritten or removed.
    if (!writeCache(stored)) return mfdcode::kCacheWrite;
    return mfdcode::kOk;
}

int TMeasureData_MFD_ZORV::LoadPicture()
{
    Status.Clear(kPictureLoaded);
    Picture.clear();
    // The file name needs both the identification and Info.OnTime, which LoadFull fills.
    if (!Status.Any(kLoaded) || !Identify) return -1;
    const auto database = db();
    if (!database) return -1;
    const TdbIdentity identity = DbIdentityOf(*Identify);
    const TdbFileName name = database->PictureFileName(&identity, Info.OnTime);
    if (name.status != 0) return -1;
    QFile file(name.path);
    // A thumbnail is small; anything large is not one of ours.
    if (!QFileInfo(name.path).isFile() || file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) return -1;
    QByteArray bytes = file.readAll();
    // A JPEG stream starts with the bytes FF D8; Picture stays empty unless they are found.
    if (bytes.size() < 4 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8) return -1;
    Picture = std::move(bytes);
    Status.Set(kPictureLoaded);
    return mfdcode::kOk;
}
