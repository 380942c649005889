/*
 * Stores measurements as plain files in a tree of model GUID, device number, year and month, and
 * answers queries by walking that tree. Registering a device writes the .ident and .config files,
 * and device listing later accepts only folders whose .config agrees with their name. The path
 * builders and the walkers share file extensions that are resolved from the configuration. Select
 * fills a caller's list or just counts, while CountMeasures keeps a tally per folder under a lock
 * and lists again only folders whose modification time gives reason to. The shared instance at the
 * end has its own mutex and is null until one is set.
 */
#include "unitApplicationDB.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_DeviceTime.h"
#include "unitCore_FileNames.h"
#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"
#include "unitCore_SystemLog.h"
#include "unitDatabase_Codes.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QMutex>

#include <stdexcept>

namespace {
const QString kPublic = QStringLiteral("public");
const QString kIdentFile = QStringLiteral(".ident");
const QString kConfigFile = QStringLiteral(".config");
// Event code of the database's lines in the daily log.
constexpr std::uint32_t kLogCode = 0x80090001;

bool hiddenName(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// Hidden and system folders are included and the order is whatever the file system gives, so
// callers filter dot names themselves and must not rely on sorting.
QStringList subfolders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Unsorted);
}

// The device folder of a number: named without leading zeros when registered here, but a folder
// written by hand ("0042") is listed as a device too, so it is found by its number as well.
QString deviceFolder(const QString& modelFolder, qlonglong number)
{
    const QDir model(modelFolder);
    const QString plain = model.filePath(QString::number(number));
    // The usual spelling is tried first, which saves listing the model folder.
    if (QFileInfo(plain).isDir()) return plain;
    for (const QString& name : subfolders(modelFolder)) {
        bool ok = false;
        // A failed conversion yields 0, so without the ok test any folder with a non-numeric name
        // would match device number 0.
        if (!hiddenName(name) && name.toLongLong(&ok, 10) == number && ok) return model.filePath(name);
    }
    // Nothing matched, so the path returned does not exist as a folder. Callers get no error: the
    // walk finds no entries and the tally counts nothing.
    return plain;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

namespace dbnames {
// Never fails: braces are dropped, missing groups stay zero and groups past the fifth are ignored.
// A folder name that is no GUID therefore still gives a value, and it is the model lookup that
// turns it away.
TEGUID ParseFolderGuid(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList groups = t.split(QLatin1Char('-'));
    std::uint64_t values[5] = {0, 0, 0, 0, 0};
    for (int g = 0; g < groups.size() && g < 5; ++g) {
        std::uint64_t v = 0;
        for (QChar c : groups[g]) {
            const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
            // A character that is not a hexadecimal digit resets the group, and the digits after
            // it start afresh: "12G4" gives 4.
            if (d < 0 || c.unicode() > 127) v = 0;
            else v = (v << 4) | std::uint64_t(d);
        }
        values[g] = v;
    }
    TEGUID guid;
    guid.data1 = std::uint32_t(values[0]);
    guid.data2 = std::uint16_t(values[1]);
    guid.data3 = std::uint16_t(values[2]);
    // The fourth group fills the first two bytes, high byte first: "8A3C" gives 8A, then 3C.
    guid.data4[0] = std::uint8_t(values[3] >> 8);
    guid.data4[1] = std::uint8_t(values[3]);
    // The last group is six bytes, high byte first: the shift runs from 40 for i = 0 down to 0 for
    // i = 5.
    for (int i = 0; i < 6; ++i) guid.data4[size_t(2 + i)] = std::uint8_t(values[4] >> (8 * (5 - i)));
    return guid;
}
}  // namespace dbnames

TApplicationDB::TApplicationDB(TdbModelLookup models, TdbValueResolver resolver)
    : m_models(std::move(models)), m_resolver(std::move(resolver))
{
}

QString TApplicationDB::resolve(const QString& name) const
{
    // An installed resolver answers alone: when it returns an empty text, the application system
    // is not asked as well.
    if (m_resolver) return m_resolver(name);
    if (auto system = GetApplicationSystem()) return system->ResolveValue(name);
    return {};
}

QString TApplicationDB::DataDirectory() const { return resolve(QStringLiteral("Configuration.Directories.Data")); }

QString TApplicationDB::extension(const char* slot, const char* fallback) const
{
    // Read anew at every call; a configuration without the slot keeps the stored files' extension.
    QString ext = resolve(QStringLiteral("Configuration.DirectoriesEXT.") + QLatin1String(slot));
    // The path builders and the name test add the dot themselves, so ".vl.data" and "vl.data" in
    // the configuration have to mean the same.
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    return ext.isEmpty() ? QString::fromLatin1(fallback) : ext;
}

QString TApplicationDB::DataExtension() const { return extension("Data", "vl.data"); }
QString TApplicationDB::CacheExtension() const { return extension("Cache", "vl.cache"); }
QString TApplicationDB::PictureExtension() const { return extension("Images", "vl.img"); }
QString TApplicationDB::MarkerExtension() const { return extension("ChartMarker", "vl.marker"); }

// Safe to repeat at each connection: the model's .ident is written anew, while an existing device
// .config gets only its Number set. The data folder itself must already exist, but the model and
// device folders are made as needed. A failed .ident update does not stop the device from being
// registered, yet the result is then false.
bool TApplicationDB::RegisterDevice(const TdbIdentity* identity)
{
    if (!identity) return false;
    const QString data = DataDirectory();
    if (data.isEmpty() || !QFileInfo(data).isDir()) return false;

    const QDir modelDir(QDir(data).filePath(identity->model.toString()));
    if (!modelDir.mkpath(QStringLiteral("."))) return false;
    TIniFile ident;
    ident.SetFileName(modelDir.filePath(kIdentFile));
    ident.WriteString(kPublic, QStringLiteral("Master"), identity->master.toString());
    ident.WriteString(kPublic, QStringLiteral("Group"), identity->group.toString());
    ident.WriteString(kPublic, QStringLiteral("DeviceModel"), identity->model.toString());
    ident.WriteString(kPublic, QStringLiteral("DeviceVendor"), identity->vendor.toString());
    ident.WriteString(kPublic, QStringLiteral("Name"), identity->name.Name);
    ident.WriteString(kPublic, QStringLiteral("ShortName"), identity->name.ShortName);
    ident.WriteString(kPublic, QStringLiteral("Description"), identity->name.Description);
    bool ok = ident.UpdateFile();

    const QDir deviceDir(modelDir.filePath(QString::number(identity->serial)));
    if (!deviceDir.mkpath(QStringLiteral("."))) return false;
    // The user's name and description survive a reconnection: only a new ".config" gets them empty.
    const QString configPath = deviceDir.filePath(kConfigFile);
    // Must be asked before UpdateFile creates the file, or a new device would pass for a known one
    // and never get its empty fields.
    const bool existed = QFileInfo::exists(configPath);
    TIniFile config;
    // Loading first carries the existing keys through the update. If the load fails, the method
    // leaves before anything is written over the file.
    if (!config.Load(configPath)) return false;
    config.SetFileName(configPath);
    config.WriteInteger(kPublic, QStringLiteral("Number"), identity->serial);
    if (!existed) {
        config.WriteString(kPublic, QStringLiteral("Name"), QString());
        config.WriteString(kPublic, QStringLiteral("Description"), QString());
    }
    // UpdateFile stands on the left of && so that it runs even when the .ident update has already
    // failed.
    ok = config.UpdateFile() && ok;
    return ok;
}

void TApplicationDB::ReadDeviceInfo(TdbRecord* record)
{
    // A null record or one of another kind is ignored. For a device the path must already be set,
    // since .config is looked up in it.
    auto* device = dynamic_cast<TdbDevice*>(record);
    if (!device) return;
    const TIniFile config(QDir(device->path).filePath(kConfigFile));
    device->name.Name = config.ReadString(kPublic, QStringLiteral("Name"));
    device->name.Description = config.ReadString(kPublic, QStringLiteral("Description"));
}

bool TApplicationDB::WriteDeviceInfo(TdbRecord* record)
{
    auto* device = dynamic_cast<TdbDevice*>(record);
    if (!device) return false;
    const QString path = QDir(device->path).filePath(kConfigFile);
    TIniFile config;
    // The whole file is loaded before two keys are changed, so the Number that listDevices checks
    // survives the user's edit.
    if (!config.Load(path)) return false;
    config.SetFileName(path);
    config.WriteString(kPublic, QStringLiteral("Name"), device->name.Name);
    config.WriteString(kPublic, QStringLiteral("Description"), device->name.Description);
    return config.UpdateFile();
}

// Only builds the path; it creates no folder and does not check that the file exists. For serial
// 42, a start that decodes to 7 March 2024 09:05:02 and extension "vl.data", the relative part is
// "<model>/42/2024/03/07-09-05-02.vl.data". The four public variants differ in the extension
// alone, so a measurement and its companion files share folder and stem.
TdbFileName TApplicationDB::fileName(const TdbIdentity* identity, std::uint32_t start, const QString& ext) const
{
    if (!identity) return {dbresult::kNoIdentification, {}};
    const TWallTime t = devicetime::fromDevice(start);
    const QString relative = identity->model.toString() + QLatin1Char('/') + QString::number(identity->serial) +
                             QLatin1Char('/') + QStringLiteral("%1").arg(t.year, 4, 10, QLatin1Char('0')) +
                             QLatin1Char('/') + two(t.month) + QLatin1Char('/') + two(t.day) + QLatin1Char('-') +
                             two(t.hour) + QLatin1Char('-') + two(t.minute) + QLatin1Char('-') + two(t.second) +
                             QLatin1Char('.') + ext;
    return {dbresult::kOk, QDir::cleanPath(QDir(DataDirectory()).filePath(relative))};
}

TdbFileName TApplicationDB::MeasureFileName(const TdbIdentity* identity, std::uint32_t start)
{
    return fileName(identity, start, DataExtension());
}
TdbFileName TApplicationDB::CacheFileName(const TdbIdentity* identity, std::uint32_t start)
{
    return fileName(identity, start, CacheExtension());
}
TdbFileName TApplicationDB::PictureFileName(const TdbIdentity* identity, std::uint32_t start)
{
    return fileName(identity, start, PictureExtension());
}
TdbFileName TApplicationDB::MarkerFileName(const TdbIdentity* identity, std::uint32_t start)
{
    return fileName(identity, start, MarkerExtension());
}

TdbFileName TApplicationDB::CacheFileOf(const QString& measurePath)
{
    // The last occurrence is taken, so a folder higher up whose name contains the same text does
    // not cut the path short. The dot before the extension stays in the left part, which is why
    // none is added below.
    const int at = int(measurePath.lastIndexOf(DataExtension()));
    if (at < 0) return {dbresult::kNotMeasurePath, {}};
    return {dbresult::kOk, measurePath.left(at) + CacheExtension()};
}

void TApplicationDB::GetFileFilter(TdbFileFilter& filter, void*& context) const
{
    filter = m_filter;
    context = m_filterContext;
}

// The context pointer is handed back to the filter at each call and is not managed here, so it
// must stay valid while the filter is set. The filter affects the walk behind Select;
// CountMeasures does not consult it.
void TApplicationDB::SetFileFilter(TdbFileFilter filter, void* context)
{
    m_filter = filter;
    m_filterContext = context;
}

// Folders the model lookup does not know are passed over, and without a lookup nothing is found.
// The found counter goes up with or without a list, so a null list makes this a pure count.
void TApplicationDB::listModels(const QString& data, TdbRecordList* list, int& found)
{
    for (const QString& name : subfolders(data)) {
        if (hiddenName(name)) continue;
        const TEGUID guid = dbnames::ParseFolderGuid(name);
        const std::optional<TName> entry = m_models ? m_models(guid) : std::nullopt;
        if (!entry) continue;
        ++found;
        if (!list) continue;
        auto master = std::make_unique<TdbMaster>();
        master->model = guid;
        master->name = *entry;
        list->Append(std::move(master));
    }
}

void TApplicationDB::listDevices(const QString& data, const TEGUID& model, TdbRecordList* list, int& found)
{
    const std::optional<TName> entry = m_models ? m_models(model) : std::nullopt;
    if (!entry) return;
    const QDir modelDir(QDir(data).filePath(model.toString()));
    for (const QString& name : subfolders(modelDir.path())) {
        if (hiddenName(name)) continue;
        bool isNumber = false;
        const qlonglong number = name.toLongLong(&isNumber, 10);
        if (!isNumber) continue;
        const QString folder = modelDir.filePath(name);
        const QString configPath = QDir(folder).filePath(kConfigFile);
        if (!QFileInfo::exists(configPath)) continue;
        const TIniFile config(configPath);
        // The number inside .config must agree with the folder name, so a device folder copied
        // under another number is not listed. The comparison is numeric: folder "0042" with Number
        // 42 is accepted.
        if (config.ReadInt64(kPublic, QStringLiteral("Number"), -1) != number) continue;
        ++found;
        if (!list) continue;
        auto device = std::make_unique<TdbDevice>();
        device->model = model;
        device->modelName = *entry;
        device->number = number;
        // Has to be set before ReadDeviceInfo, which finds the .config through it.
        device->path = folder + QLatin1Char('/');
        ReadDeviceInfo(device.get());
        list->Append(std::move(device));
    }
}

// Demands a non-empty stem, a dot and the exact extension, with case counting. With "vl.data" the
// suffix is 8 characters: "a.vl.data" passes, ".vl.data" is too short, and "abvl.data" fails
// because the character before the extension is not a dot. Names starting with "-" or "." are
// refused as well.
bool TApplicationDB::IsMeasureName(const QString& fileName, const QString& dataExt)
{
    const qsizetype suffix = dataExt.size() + 1;
    if (dataExt.isEmpty() || fileName.size() <= suffix) return false;
    if (fileName.startsWith(QLatin1Char('-')) || hiddenName(fileName)) return false;
    return fileName.endsWith(dataExt) && fileName.at(fileName.size() - suffix) == QLatin1Char('.');
}

// Reads the folder a second time for the raw names. The tally uses the other overload because its
// single listing already holds them.
void TApplicationDB::tellUndecodable(const QString& folder, const QString& ext)
{
    tellUndecodable(folder, ext, filenames::Undecodable(folder));
}

void TApplicationDB::tellUndecodable(const QString& folder, const QString& ext,
                                     const QList<filenames::TUndecodable>& entries)
{
    // The comparison is made on bytes, since these names have no valid decoded form to compare.
    const QByteArray suffix = QFile::encodeName(QLatin1Char('.') + ext);
    for (const filenames::TUndecodable& entry : entries) {
        // Files that are measurements by their extension, and folders, which may hold some.
        if (!entry.folder && !entry.name.endsWith(suffix)) continue;
        if (entry.name.startsWith('-') || entry.name.startsWith('.')) continue;
        const QByteArray key = QFile::encodeName(folder) + '/' + entry.name;
        // Each folder and raw name pair is told once in the life of this object; otherwise every
        // repeated walk would report it again.
        if (m_told.contains(key)) continue;
        m_told.insert(key);
        const QString text = QStringLiteral("Measurement %1 \"%2\" in %3 is skipped: its name is not valid in the file "
                                            "system's encoding (shown here read as cp1251)")
                                 .arg(entry.folder ? QStringLiteral("folder") : QStringLiteral("file"),
                                      filenames::Readable(entry.name), QDir::toNativeSeparators(folder));
        // A notice function, when set, replaces the log line instead of adding to it.
        if (m_notice) m_notice(text);
        else if (auto log = GetSystemLog()) log->Write(kLogCode, text);
    }
}

void TApplicationDB::walkMeasures(const QString& folder, const QString& ext, TdbRecordList* list, int& found)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (info.isDir()) {
            // Linked folders are not entered, so a link back to a parent cannot make the recursion
            // endless and a linked tree is not counted twice.
            if (!hiddenName(name) && !info.isSymLink()) walkMeasures(info.filePath(), ext, list, found);
            continue;
        }
        // What a killed save left is never a measurement; once stale it goes.
        if (safefile::IsTemporaryName(name)) {
            safefile::RemoveIfStale(info);
            continue;
        }
        if (!IsMeasureName(name, ext)) continue;
        // Runs after the name tests, so the filter sees only paths that look like measurements,
        // and what it refuses is not counted.
        if (m_filter && !m_filter(info.filePath(), m_filterContext)) continue;
        ++found;
        if (!list) continue;
        auto measure = std::make_unique<TdbMeasure>();
        measure->path = info.filePath();
        list->Append(std::move(measure));
    }
    // QDir leaves out names that do not decode: they are told, not passed over in silence.
    tellUndecodable(folder, ext);
}

// The words are "MASTER", "DEVICE <model>" or "MEASURE <word> <model> <number>", with the first
// word in any case. An unknown or empty query throws before any folder is read, while a missing
// data folder, an unknown model or a bad device number gives 0.
int TApplicationDB::Select(const QString& query, TdbRecordList* list)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.value(0).toUpper();
    enum { kMaster, kDevice, kMeasure } kind;
    if (first == QLatin1String("MASTER")) kind = kMaster;
    else if (first == QLatin1String("DEVICE")) kind = kDevice;
    else if (first == QLatin1String("MEASURE")) kind = kMeasure;
    else throw std::invalid_argument("Unknown params on call TApplicationDB.Select");

    const QString data = DataDirectory();
    m_lastData = data;
    if (data.isEmpty() || !QFileInfo(data).isDir()) return 0;

    int found = 0;
    switch (kind) {
    case kMaster:
        listModels(data, list, found);
        break;
    case kDevice:
        listDevices(data, dbnames::ParseFolderGuid(words.value(1)), list, found);
        break;
    case kMeasure: {
        // The second word is always present in a MEASURE query: COUNT counts without filling the
        // list, and any other word lists. Model and number therefore keep positions 2 and 3 in
        // both uses.
        const bool counting = words.value(1).compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0;
        const TEGUID model = dbnames::ParseFolderGuid(words.value(2));
        bool isNumber = false;
        const qlonglong number = words.value(3).toLongLong(&isNumber, 10);
        if (!isNumber) return 0;
        if (!m_models || !m_models(model)) return 0;
        const QString folder = deviceFolder(QDir(data).filePath(model.toString()), number);
        walkMeasures(folder, DataExtension(), counting ? nullptr : list, found);
        if (counting) return found;
        break;
    }
    }
    // With a list the result is its whole size, including records it held before the call, as it
    // is not cleared here. Without one it is the number found.
    return list ? list->Count() : found;
}

// Gives the total and the number still without a picture file. The first call lists the whole
// device tree; later ones mostly check folder times and add up the kept tallies.
TApplicationDB::TCounts TApplicationDB::CountMeasures(const TEGUID& model, std::int64_t number)
{
    TCounts counts;
    const QString data = DataDirectory();
    m_lastData = data;
    if (data.isEmpty() || !QFileInfo(data).isDir()) return counts;
    if (!m_models || !m_models(model)) return counts;
    const QString dataExt = DataExtension();
    const QString pictureExt = PictureExtension();
    // Held through the whole recursion, because tallyFolder changes the shared table and takes no
    // lock of its own.
    QMutexLocker lock(&m_tallyLock);
    // The kept numbers depend on both extensions, so a change of either makes all of them void. A
    // slash joins the two so that different pairs do not run together into the same text.
    if (m_talliesExt != dataExt + QLatin1Char('/') + pictureExt) {
        m_tallies.clear();
        m_talliesExt = dataExt + QLatin1Char('/') + pictureExt;
    }
    tallyFolder(deviceFolder(QDir(data).filePath(model.toString()), number), dataExt, pictureExt, counts);
    return counts;
}

namespace {
// Modification times closer than this to the moment a folder was listed are not trusted to tell a
// later change: a file system may keep them in whole seconds (two on FAT), and a change within
// the same tick would leave the time as it was.
constexpr qint64 kTrustAfterMs = 2500;

// A picture file's name compared as the file system compares names.
QString nameKey(const QString& name)
{
#ifdef Q_OS_WIN
    return name.toLower();
#else
    return name;
#endif
}
}  // namespace

// Adds the folder and everything below it to counts; the caller must hold m_tallyLock. A tally
// covers only the folder's own files and the names of its subfolders, since a change deeper down
// does not alter this folder's modification time. That is why each subfolder is visited on every
// call, even when this one is unchanged.
void TApplicationDB::tallyFolder(const QString& folder, const QString& dataExt, const QString& pictureExt, TCounts& counts)
{
    const QFileInfo self(folder);
    if (!self.isDir()) {
        m_tallies.remove(folder);
        return;
    }
    // Read before the listing, so a change made during it leaves an older time in the tally and
    // the next call lists the folder again.
    const qint64 modified = self.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    auto kept = m_tallies.constFind(folder);
    // Any difference counts, not just a later time, so a folder restored with an older date is
    // listed again too.
    if (kept == m_tallies.constEnd() || kept->modified != modified) {
        ++m_foldersListed;
        TFolderTally tally;
        tally.modified = modified;
        // One read of the folder gives the names, their kinds and the undecodable ones.
        const QList<filenames::TEntry> entries = filenames::List(folder);
        // All names are gathered before any is judged, because a picture may come after its
        // measurement in the listing.
        QSet<QString> names;
        names.reserve(entries.size());
        for (const filenames::TEntry& e : entries)
            if (!e.name.isEmpty()) names.insert(nameKey(e.name));
        QList<filenames::TUndecodable> undecodable;
        for (const filenames::TEntry& e : entries) {
            if (e.name.isEmpty()) {
                undecodable.append({e.raw, e.folder});
                continue;
            }
            const QString& name = e.name;
            if (e.folder) {
                if (!hiddenName(name) && !e.symLink) tally.folders.append(folder + QLatin1Char('/') + name);
                continue;
            }
            // What a killed save left is never a measurement; once stale it goes.
            if (safefile::IsTemporaryName(name)) {
                safefile::RemoveIfStale(QFileInfo(folder + QLatin1Char('/') + name));
                continue;
            }
            if (!IsMeasureName(name, dataExt)) continue;
            ++tally.own.total;
            // New while the picture file beside it (same stem) was never made.
            const QString picture = name.left(name.size() - dataExt.size()) + pictureExt;
            // Cutting only the extension leaves the dot in the stem: "07-09-05-02.vl.data" looks
            // for "07-09-05-02.vl.img". The set answers this without a disk access per file.
            if (!names.contains(nameKey(picture))) ++tally.own.fresh;
        }
        tellUndecodable(folder, dataExt, undecodable);
        // A folder changed 1000 ms ago is counted but not kept, so the next call lists it again;
        // one changed 3000 ms ago is kept. A time in the future gives a negative difference and is
        // not trusted either.
        const bool trusted = QDateTime::currentMSecsSinceEpoch() - modified > kTrustAfterMs;
        if (trusted) kept = m_tallies.insert(folder, std::move(tally));
        else {
            // Any older tally is dropped, and the fresh one is counted from the local variable.
            // The return is needed because kept does not point to a valid entry on this path.
            m_tallies.remove(folder);
            counts.total += tally.own.total;
            counts.fresh += tally.own.fresh;
            for (const QString& sub : tally.folders) tallyFolder(sub, dataExt, pictureExt, counts);
            return;
        }
    }
    counts.total += kept->own.total;
    counts.fresh += kept->own.fresh;
    const QStringList folders = kept->folders;  // the recursion may change the table
    for (const QString& sub : folders) tallyFolder(sub, dataExt, pictureExt, counts);
}

// Applies the tally's rule to a single path by asking the disk. A path without the data extension
// is not new.
bool TApplicationDB::IsNewMeasure(const QString& path, const QString& dataExt, const QString& pictureExt)
{
    const int at = int(path.lastIndexOf(dataExt));
    return at >= 0 && !QFileInfo::exists(path.left(at) + pictureExt);
}

namespace {
// Guards the pointer, not the database: callers receive their own shared reference and use it
// outside the lock, so a release meanwhile does not destroy an instance still in use.
QMutex g_lock;
std::shared_ptr<IApplicationDB> g_db;
}  // namespace

std::shared_ptr<IApplicationDB> GetApplicationDB()
{
    QMutexLocker lock(&g_lock);
    return g_db;
}

namespace services {
void SetApplicationDB(std::shared_ptr<IApplicationDB> db)
{
    QMutexLocker lock(&g_lock);
    // If this drops the last reference to the previous instance, its destructor runs with the
    // mutex held and so must not call GetApplicationDB. The same holds for the reset below.
    g_db = std::move(db);
}
void ReleaseApplicationDB()
{
    QMutexLocker lock(&g_lock);
    g_db.reset();
}
}  // namespace services
