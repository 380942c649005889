/*
 * Takes a gauge measurement from its raw image to a stored file and back to an object for viewing.
 * Attach supplies the measurement, the identity and the gauge source; SaveFromRaw then decodes,
 * serializes into Chunks, writes the file and refreshes its INI cache, while CheckStored compares
 * an existing file with the gauge's entry. LoadForView and mfdfile::LoadAny rebuild the view
 * object from a file. Chunks is working space shared by these methods, so each use starts by
 * clearing or refilling it.
 */
#include "unitStorage_MeasureStorageMFD.h"

#include "unitCore_CP1251.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitStorage_MeasureMFD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Saving and checking both build their database key here, so CheckStored asks for a file name with
// the same identity that SaveFromRaw used.
TdbIdentity DbIdentityOf(const TEDeviceIdentify& identify)
{
    TdbIdentity id;
    id.master = identify.master.guid;
    id.group = identify.group.guid;
    id.model = identify.model.guid;
    id.vendor = identify.vendor.guid;
    id.name = identify.name;
    id.serial = identify.factory.serial;
    return id;
}

// ---- TMeasureVideMFD ----------------------------------------------------------------------------

TMeasureVideMFD::TMeasureVideMFD()
    : Identify(std::make_unique<TEDeviceIdentify>()),
      Query(std::make_unique<TEDeviceZORVQuery>()),
      Data(std::make_unique<TMeasureDataZORV>())
{
}

TMeasureVideMFD::~TMeasureVideMFD() = default;

// The order is info, identity, query, sensors, data, the same as in decodeAndSerialize. A failing
// part ends the save and leaves the chunks added before it in the container.
int TMeasureVideMFD::SaveToStorage(TStorage& storage)
{
    if (const int rc = Info.SaveToStorage(storage); rc != 0) return rc;
    Identify->SaveToStorage(storage);
    if (const int rc = Query->SaveToStorage(storage); rc != 0) return rc;
    if (const int rc = Sensors.SaveToStorage(storage); rc != 0) return rc;
    return Data->SaveToStorage(storage);
}

// A failure ends the load at that part: the parts before it are already filled from the file, the
// later ones are untouched.
int TMeasureVideMFD::LoadFromStorage(TStorage& storage)
{
    if (const int rc = Info.LoadFromStorage(storage); rc != 0) return rc;
    if (const int rc = Identify->LoadFromStorage(storage); rc != 0) return rc;
    if (const int rc = Query->LoadFromStorage(storage); rc != 0) return rc;
    if (const int rc = Sensors.LoadFromStorage(storage); rc != 0) return rc;
    return Data->LoadFromStorage(storage);
}

bool TMeasureVideMFD::Dump(const QString& fileName)
{
    // The && chain stops at the first part that fails to write, so later parts are then missing
    // from the dump.
    return Info.Dump(fileName) && Identify->Dump(fileName) && Sensors.Dump(fileName) && Data->Dump(fileName);
}

// ---- mfdfile ------------------------------------------------------------------------------------

namespace mfdfile {

std::optional<TEGUID> ModelOf(const TStorage& storage)
{
    const TStorageChunk* chunk = storage.Chunks.Find(2004);
    if (!chunk) return std::nullopt;
    const std::optional<TEGUID> guid = TEGUID::fromString(cp1251::decode(chunk->Bytes()));
    // A null guid counts as no guid, so callers need to test only for an empty optional.
    if (!guid || guid->isNull()) return std::nullopt;
    return guid;
}

namespace {
QString chunkText(const TStorage& storage, std::int32_t id)
{
    const TStorageChunk* chunk = storage.Chunks.Find(id);
    return chunk ? cp1251::decode(chunk->Bytes()) : QString();
}
TEGUID chunkGuid(const TStorage& storage, std::int32_t id)
{
    // A missing chunk and text that is not a guid both end as a default TEGUID.
    return TEGUID::fromString(chunkText(storage, id)).value_or(TEGUID());
}
}  // namespace

bool WriteCache(const QString& cachePath, TMeasureInfoMFD& info)
{
    TIniFile ini;
    ini.SetFileName(cachePath);
    info.ToCache(ini);
    // Until this call the values are only in the INI object. If writing fails, the cache is
    // deleted, since an older one could describe a previous state of the measurement.
    if (ini.UpdateFile()) return true;
    QFile::remove(cachePath);
    return false;
}

// Unlike LoadForView, this also opens files whose model is not registered. The result is null when
// the file does not load or names no model, but a part that fails later still returns the object
// along with a non-zero code, so callers must look at both.
std::unique_ptr<TMeasureVideMFD> LoadAny(const QString& fileName, int* code)
{
    int rc = 0;
    TMeasureStorage file;
    file.FileName = fileName;
    std::unique_ptr<TMeasureVideMFD> vide;
    if ((rc = file.Load()) == 0) {
        const std::optional<TEGUID> model = ModelOf(file);
        if (!model) {
            rc = mfdcode::kNoModelGuid;
        } else {
            vide = std::make_unique<TMeasureVideMFD>();
            const auto registry = GetApplicationDevices();
            if (const TEDeviceIdentify* known = registry ? registry->FindType(*model) : nullptr) {
                // A clone, because loading writes the file's identity into this object and must
                // not change the registry's shared entry.
                vide->Identify = known->Clone();
            } else {
                // What the file says of the gauge (written for the record).
                TEDeviceIdentify& id = *vide->Identify;
                id.master.guid = chunkGuid(file, 2001);
                id.group.guid = chunkGuid(file, 2002);
                id.group.name = chunkText(file, 2003);
                id.model.guid = *model;
                id.model.name = chunkText(file, 2005);
                id.vendor.name = chunkText(file, 2006);
                id.name.Name = chunkText(file, 2007);
                id.name.ShortName = chunkText(file, 2008);
                id.name.Description = chunkText(file, 2009);
            }
            rc = vide->LoadFromStorage(file);
        }
    }
    file.Clear();
    if (code) *code = rc;
    return vide;
}

}  // namespace mfdfile

// ---- TMeasureStorageMFD -------------------------------------------------------------------------

TMeasureStorageMFD::TMeasureStorageMFD(std::shared_ptr<IApplicationDB> db) : m_db(std::move(db)) {}
TMeasureStorageMFD::~TMeasureStorageMFD() = default;

std::shared_ptr<IApplicationDB> TMeasureStorageMFD::db() const
{
    // A database given to the constructor wins; otherwise the application's one is looked up at
    // each call.
    return m_db ? m_db : GetApplicationDB();
}

// any_cast matches the exact pointer type, so const and non-const pointers need separate tests. A
// null pointer passes through all of them and ends as kMissing. The attached objects are kept as
// plain pointers and have to outlive their use here.
int TMeasureStorageMFD::Attach(const std::any& object)
{
    if (const auto* p = std::any_cast<const TEDeviceIdentify*>(&object); p && *p) {
        m_identify = *p;
        return mfdcode::kOk;
    }
    if (const auto* p = std::any_cast<TEDeviceIdentify*>(&object); p && *p) {
        m_identify = *p;
        return mfdcode::kOk;
    }
    if (const auto* p = std::any_cast<TMeasureMFD*>(&object); p && *p) {
        m_measure = *p;
        return m_measure->Entry.IsValid() ? mfdcode::kOk : mfdcode::kMissing;
    }
    if (const auto* p = std::any_cast<const TZORVGaugeSource*>(&object); p && *p) {
        m_gauge = *p;
        return mfdcode::kOk;
    }
    if (const auto* p = std::any_cast<TZORVGaugeSource*>(&object); p && *p) {
        m_gauge = *p;
        return mfdcode::kOk;
    }
    return mfdcode::kMissing;
}

// The common part of ConvertRaw and SaveFromRaw. Both check m_measure and m_identify first, since
// they are used here without a test. On success Chunks holds the complete file content and
// m_savedInfo the matching description; if the data fails to serialize, Chunks is left partly
// filled and SaveFromRaw clears it.
int TMeasureStorageMFD::decodeAndSerialize(const TMeasureInfoMFD* carry)
{
    Chunks.Clear();
    const TdbIdentity identity = DbIdentityOf(*m_identify);
    TZORVDecoded decoded;
    if (const int rc = ConvertRaw(m_measure, &identity, m_gauge, decoded); rc != 0) return rc;

    TMeasureInfoMFD info;
    info.Status = decoded.Info.Status;
    info.OnTime = decoded.Info.OnTime;
    info.Size = std::int32_t(decoded.Info.Size);
    info.DataSize = std::int32_t(decoded.Info.DataSize);
    info.MeasureCount = std::int32_t(decoded.Info.MeasureCount);
    info.Shop = decoded.Info.Shop;
    info.Crew = decoded.Info.Crew;
    info.Area = decoded.Info.Area;
    info.Brush = decoded.Info.Brush;
    info.Pore = decoded.Info.Pore;
    // Status, OnTime, the sizes and the count still come from the new image; only the texts and
    // the five bindings are replaced.
    if (carry) {
        // A re-download keeps what the user typed and bound.
        info.Name = carry->Name;
        info.Description = carry->Description;
        info.Shop = carry->Shop;
        info.Crew = carry->Crew;
        info.Area = carry->Area;
        info.Brush = carry->Brush;
        info.Pore = carry->Pore;
    }
    TMeasureSensorList sensors;
    for (TZORVMeasureSensor& s : decoded.Sensors) {
        auto sensor = std::make_unique<TMeasureSensor>();
        sensor->MasterUID = s.MasterUID;
        sensor->ModelUID = s.ModelUID;
        sensor->LocaleUID = s.LocaleUID;
        // The table is moved, so the decoded sensor no longer has one after this.
        sensor->Table = std::move(s.Table);
        sensors.Add(std::move(sensor));
    }
    info.SaveToStorage(*this);
    m_identify->SaveToStorage(*this);
    decoded.Query->SaveToStorage(*this);
    sensors.SaveToStorage(*this);
    if (const int rc = decoded.Data.SaveToStorage(*this); rc != 0) return rc;
    // Assign leaves out Size and DataSize, so they are copied separately; otherwise the cache
    // would show sizes that differ from the file's.
    m_savedInfo.Assign(info);
    m_savedInfo.Size = info.Size;
    m_savedInfo.DataSize = info.DataSize;
    return mfdcode::kOk;
}

int TMeasureStorageMFD::ConvertRaw()
{
    // The decoder's own codes: what is missing is said as it says it.
    if (!m_measure) return rawcode::kNoMeasure;
    if (!m_identify) return rawcode::kNoIdentification;
    // No earlier file lends its fields here, and the chunks stay in place for the caller.
    return decodeAndSerialize(nullptr);
}

int TMeasureStorageMFD::SaveFromRaw()
{
    if (!m_measure || !m_identify) return mfdcode::kMissing;
    const auto database = db();
    if (!database) return mfdcode::kNoFileName;
    const TdbIdentity identity = DbIdentityOf(*m_identify);

    // The name depends on the identity and the start time, so a repeated download of one
    // measurement leads to the same file.
    const TdbFileName name = database->MeasureFileName(&identity, m_measure->Entry.OnTime);
    // The outcome is only noted here and acted on after decoding, so a decoding error is reported
    // ahead of a missing name.
    const bool named = name.status == 0 && !name.path.isEmpty() && QDir::isAbsolutePath(name.path);

    // A file stored before under this name lends its user fields to the new one.
    std::optional<TMeasureInfoMFD> carry;
    if (named && QFileInfo(name.path).isFile()) {
        TMeasureStorage previous;
        previous.FileName = name.path;
        // This has to come before Save replaces the file. A previous file that cannot be loaded
        // lends nothing, and saving goes on.
        if (previous.Load() == 0) {
            carry.emplace();
            carry->LoadFromStorage(previous);
        }
    }
    if (const int rc = decodeAndSerialize(carry ? &*carry : nullptr); rc != 0) {
        Chunks.Clear();
        return rc;
    }
    if (!named) {
        Chunks.Clear();
        return mfdcode::kNoFileName;
    }
    FileName = name.path;
    Kind = m_identify->model.guid.data1;
    const int rc = Save();
    Chunks.Clear();
    if (rc != 0) return rc;
    // Set as soon as the file is written: a later kCacheWrite concerns the cache alone, and the
    // measurement still counts as stored.
    m_measure->Set(TMeasure::kStored);

    // The cache always describes the file as it is now, or is not there.
    const TdbFileName cache = database->CacheFileOf(FileName);
    // A database that gives no cache path is no error; the cache is then skipped.
    if (cache.status == 0 && !cache.path.isEmpty() && !mfdfile::WriteCache(cache.path, m_savedInfo))
        return mfdcode::kCacheWrite;
    return mfdcode::kOk;
}

int TMeasureStorageMFD::CheckStored()
{
    if (!m_measure) return mfdcode::kMissing;
    // Starts from "not stored, selected", so an early return below leaves the measurement selected
    // for download.
    m_measure->Unset(TMeasure::kStored | TMeasure::kNeedsDownload);
    m_measure->Set(TMeasure::kSelected);
    const auto database = db();
    if (!database || !m_identify) return mfdcode::kNoFileName;
    const TdbIdentity identity = DbIdentityOf(*m_identify);
    const TdbFileName name = database->MeasureFileName(&identity, m_measure->Entry.OnTime);
    if (name.status != 0 || name.path.isEmpty() || !QDir::isAbsolutePath(name.path)) return mfdcode::kNoFileName;

    // Only the info chunks are read: a stored measurement can be hundreds of megabytes.
    TMeasureStorage file;
    file.FileName = name.path;
    if (const int rc = file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk); rc != 0) return rc;
    m_measure->Set(TMeasure::kStored);
    TMeasureInfoMFD info;
    info.LoadFromStorage(file);
    file.Clear();
    m_measure->Entry.StoredSize = info.Size;
    m_measure->Entry.Count = info.MeasureCount;
    // Both sides are widened because one is signed and the other unsigned: in 32 bits a stored -1
    // would compare as 4294967295 and pass for complete. With 1500 bytes in the gauge, a stored
    // 1000 asks for a download and a stored 1500 does not.
    if (std::int64_t(info.Size) < std::int64_t(m_measure->Entry.Size)) {
        m_measure->Set(TMeasure::kNeedsDownload | TMeasure::kSelected);
        return mfdcode::kNeedsDownload;
    }
    m_measure->Unset(TMeasure::kNeedsDownload | TMeasure::kSelected);
    return mfdcode::kOk;
}

// FileName must be set beforehand. Null means that the file did not load or that its model is
// missing or not registered.
std::unique_ptr<TMeasureVideMFD> TMeasureStorageMFD::LoadForView()
{
    Chunks.Clear();
    if (Load() != 0) return nullptr;
    const std::optional<TEGUID> model = mfdfile::ModelOf(*this);
    const auto registry = GetApplicationDevices();
    const TEDeviceIdentify* known = model && registry ? registry->FindType(*model) : nullptr;
    if (!known) {
        Chunks.Clear();
        return nullptr;
    }
    auto vide = std::make_unique<TMeasureVideMFD>();
    vide->Identify = known->Clone();
    vide->LoadFromStorage(*this);
    Chunks.Clear();
    return vide;
}

// Has to run after the registry has its device types, as models not found there are skipped.
// Running it again just sets the same hooks.
void RegisterMeasureStorage_ZORV()
{
    const auto registry = GetApplicationDevices();
    if (!registry) return;
    for (const TZORVModelInfo& model : zorvmodel::Models()) {
        TEDeviceIdentify* type = registry->FindType(model.subclass);
        if (!type) continue;
        // Each call creates a new object that the caller owns. It has to be cast back from void*
        // to exactly this type, not to a base class, before it is used or deleted.
        type->hooks[size_t(zorvmodel::kStorageHook)] = [] { return static_cast<void*>(new TMeasureStorageZORV); };
        type->hooks[size_t(zorvmodel::kDataHook)] = [] { return static_cast<void*>(new TMeasureDataZORV); };
    }
}
