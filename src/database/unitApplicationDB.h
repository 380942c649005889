#pragma once
// IApplicationDB: the catalogue of downloaded measurements. Not a database engine: a folder tree
//   <data>/{model GUID}/<serial>/<yyyy>/<mm>/<dd-hh-nn-ss>.<ext>
// with ".ident" (the model) and ".config" (the device) INI files. It names new measurement files
// and their companions, registers a connected gauge, keeps a device's user-given name, and
// answers the small query language that lists models, devices and measurements.
#include "unitCore_FileNames.h"
#include "unitDatabase_Records.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the database needs of a gauge's identification: the model's GUIDs and names and the
// serial number of its factory parameters.
struct TdbIdentity {
    TEGUID master;
    TEGUID group;
    TEGUID model;
    TEGUID vendor;
    TName name;
    std::uint32_t serial = 0;
};

// Answers the device-type registry's names for a model, or nothing when it is not registered.
using TdbModelLookup = std::function<std::optional<TName>(const TEGUID& model)>;
// Resolves a configured value ("Configuration.Directories.Data", "Configuration.DirectoriesEXT.Data").
using TdbValueResolver = std::function<QString(const QString& name)>;
// Decides whether a measurement file met by a listing or a count counts.
using TdbFileFilter = bool (*)(const QString& path, void* context);

struct TdbFileName {
    int status = 0;
    QString path;
};

class IApplicationDB {
public:
    virtual ~IApplicationDB() = default;
    virtual void Open() = 0;
    // Returns false when the data directory is missing or a folder or file could not be written.
    virtual bool RegisterDevice(const TdbIdentity* identity) = 0;
    virtual void ReadDeviceInfo(TdbRecord* record) = 0;
    // False when the record is not a device or ".config" could not be written.
    virtual bool WriteDeviceInfo(TdbRecord* record) = 0;
    // Throws std::invalid_argument "Unknown params on call TApplicationDB.Select" for an unknown query.
    virtual int Select(const QString& query, TdbRecordList* list) = 0;
    virtual int Count(const QString& query) = 0;
    virtual TdbFileName MeasureFileName(const TdbIdentity* identity, std::uint32_t start) = 0;
    virtual TdbFileName CacheFileName(const TdbIdentity* identity, std::uint32_t start) = 0;
    virtual TdbFileName CacheFileOf(const QString& measurePath) = 0;
    virtual TdbFileName PictureFileName(const TdbIdentity* identity, std::uint32_t start) = 0;
    virtual TdbFileName MarkerFileName(const TdbIdentity* identity, std::uint32_t start) = 0;
    virtual int Reserved() = 0;
    virtual void GetFileFilter(TdbFileFilter& filter, void*& context) const = 0;
    virtual void SetFileFilter(TdbFileFilter filter, void* context) = 0;
};

class TApplicationDB : public IApplicationDB {
public:
    // Without a resolver the application system's ResolveValue is asked.
    TApplicationDB(TdbModelLookup models, TdbValueResolver resolver = {});

    void Open() override {}
    bool RegisterDevice(const TdbIdentity* identity) override;
    void ReadDeviceInfo(TdbRecord* record) override;
    bool WriteDeviceInfo(TdbRecord* record) override;
    int Select(const QString& query, TdbRecordList* list) override;
    int Count(const QString& query) override { return Select(query, nullptr); }
    TdbFileName MeasureFileName(const TdbIdentity* identity, std::uint32_t start) override;
    TdbFileName CacheFileName(const TdbIdentity* identity, std::uint32_t start) override;
    TdbFileName CacheFileOf(const QString& measurePath) override;
    TdbFileName PictureFileName(const TdbIdentity* identity, std::uint32_t start) override;
    TdbFileName MarkerFileName(const TdbIdentity* identity, std::uint32_t start) override;
    int Reserved() override { return -1; }
    void GetFileFilter(TdbFileFilter& filter, void*& context) const override;
    void SetFileFilter(TdbFileFilter filter, void* context) override;

    // Counts a device's measurements: total, and those without a picture file (new). The folder
    // tree stays the truth: each folder's own counts are kept and taken again only while the
    // folder's modification time is the one they were taken at (adding, removing or renaming a
    // file or folder changes it), so a count after a download lists the changed folders alone.
    struct TCounts {
        int total = 0;
        int fresh = 0;
    };
    TCounts CountMeasures(const TEGUID& model, std::int64_t number);
    // Folders listed by CountMeasures since the database was made (what the kept counts saved).
    std::int64_t FoldersListed() const { return m_foldersListed; }
    // A measurement file is new while no picture file was made of it (its chart was never shown).
    // The extensions are the data and picture slots' (passed in: a walk looks them up once).
    static bool IsNewMeasure(const QString& path, const QString& dataExt, const QString& pictureExt);

    QString DataDirectory() const;
    // Extensions of the four slots, without the leading dot.
    QString DataExtension() const;
    QString CacheExtension() const;
    QString PictureExtension() const;
    QString MarkerExtension() const;

    // Whether a file name is a measurement file's: "<stem>." + the data extension, exactly at the
    // end, not retired ("-" first) and not hidden ("." first, as the writer's temporary files are).
    static bool IsMeasureName(const QString& fileName, const QString& dataExt);

    // Where a listing tells what it could not take: a measurement file or folder whose name does
    // not decode in the file system's encoding (cp1251 bytes on Linux), once per name and database.
    // Without a sink the line goes to the program's log.
    using TdbNotice = std::function<void(const QString& text)>;
    void SetNotice(TdbNotice notice) { m_notice = std::move(notice); }

private:
    QString resolve(const QString& name) const;
    QString extension(const char* slot, const char* fallback) const;
    TdbFileName fileName(const TdbIdentity* identity, std::uint32_t start, const QString& ext) const;
    void listModels(const QString& data, TdbRecordList* list, int& found);
    void listDevices(const QString& data, const TEGUID& model, TdbRecordList* list, int& found);
    void walkMeasures(const QString& folder, const QString& ext, TdbRecordList* list, int& found);
    void tellUndecodable(const QString& folder, const QString& ext);
    void tellUndecodable(const QString& folder, const QString& ext, const QList<filenames::TUndecodable>& entries);
    void tallyFolder(const QString& folder, const QString& dataExt, const QString& pictureExt, TCounts& counts);

    // A folder's own measurement counts (files directly in it) and its subfolders, as listed when
    // the folder's modification time was `modified` (ms since the epoch).
    struct TFolderTally {
        qint64 modified = 0;
        TCounts own;
        QStringList folders;
    };

    TdbModelLookup m_models;
    TdbValueResolver m_resolver;
    TdbFileFilter m_filter = nullptr;
    void* m_filterContext = nullptr;
    QString m_lastData;
    TdbNotice m_notice;
    QSet<QByteArray> m_told;  // undecodable entries already told, by folder and raw name
    QHash<QString, TFolderTally> m_tallies;  // by folder path
    QString m_talliesExt;                     // the data and picture extensions they were taken with
    std::int64_t m_foldersListed = 0;
    QMutex m_tallyLock;
};

namespace dbnames {
// The lenient GUID reading of folder names: braces dropped, groups split at "-", hexadecimal
// digits accumulate and any other character sets the group back to 0. Never fails.
TEGUID ParseFolderGuid(const QString& text);
}  // namespace dbnames

// The process's database; installed by the start-up list.
std::shared_ptr<IApplicationDB> GetApplicationDB();
namespace services {
void SetApplicationDB(std::shared_ptr<IApplicationDB> db);
void ReleaseApplicationDB();
}  // namespace services
