/*
 * Keeps the registered scheme kinds and the schemes read from one folder, and hands out raw
 * pointers to both while owning them itself. Loading reads each file's header to find its kind,
 * lets that kind's factory build the scheme, and then has the scheme load itself; creating and
 * deleting change the file and the list together. Kinds have to be registered before LoadFolder,
 * since files of an unknown kind are passed over. The mutex is recursive because locked methods
 * call other locking ones, such as Relink and KindById. The service slot at the end gives the
 * program its shared instance.
 */
#include "unitEmbedded_Sheme_Manager.h"

#include "unitSchemes_Results.h"

#include "unitConfig_Sections.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_SafeFile.h"
#include "unitCore_Service.h"
#include "unitSystemConfig.h"

#include <QDir>
#include <QMutexLocker>

namespace {

const QString kFolderName = QStringLiteral("Configuration.Directories.Sheme");
const QString kExtensionName = QStringLiteral("Configuration.DirectoriesEXT.Sheme");
const QString kSetupName = QStringLiteral("Configuration.ShemeSetup");

}  // namespace

// The clearing is explicit because members are destroyed in reverse order of declaration, which
// would free m_kinds before m_shemes.
TApplicationEmbeddedShemes::~TApplicationEmbeddedShemes()
{
    // Schemes first: they refer to the kinds.
    m_shemes.clear();
    m_kinds.clear();
}

void TApplicationEmbeddedShemes::Initialise()
{
    const std::shared_ptr<IApplicationSystem> system = GetApplicationSystem();
    QString folder = system ? system->ResolveValue(kFolderName) : QString();
    QString extension = system ? system->ResolveValue(kExtensionName) : QString();
    TConfigItem* item = system ? system->ResolveItem(kSetupName) : nullptr;
    // Without the program's resolvers (tools, tests) the same configuration tree answers directly.
    if (folder.isEmpty() || extension.isEmpty() || !item) {
        TSystemConfig* config = GetSystemConfig();
        // Each value falls back on its own, so one that the program's resolver did supply is kept.
        if (folder.isEmpty()) folder = config->ResolveValue(kFolderName);
        if (extension.isEmpty()) extension = config->ResolveValue(kExtensionName);
        if (!item) item = config->ShemeSetup();
    }
    // Taken only now, so that the configuration is not resolved under the library's lock.
    QMutexLocker lock(&m_lock);
    m_folder = folder;
    m_extension = extension;
    // An item of another class gives null here, as does no item at all.
    m_setup = qobject_cast<TConfigItemShemeSetup*>(item);
}

QString TApplicationEmbeddedShemes::Folder() const
{
    QMutexLocker lock(&m_lock);
    return m_folder;
}

QString TApplicationEmbeddedShemes::Extension() const
{
    QMutexLocker lock(&m_lock);
    return m_extension;
}

int TApplicationEmbeddedShemes::InternalCount() const
{
    QMutexLocker lock(&m_lock);
    return m_loads;
}

// Each kind sits in its own allocation, so the returned pointer stays valid while the vector
// grows. A repeated identifier is not refused: KindById then finds the first such kind and
// lastKindById the last.
const TEmbeddedShemeIdentify* TApplicationEmbeddedShemes::RegisterKind(TEmbeddedShemeIdentify kind)
{
    QMutexLocker lock(&m_lock);
    m_kinds.push_back(std::make_unique<TEmbeddedShemeIdentify>(std::move(kind)));
    return m_kinds.back().get();
}

// Reads the folder and extension without locking, so callers hold m_lock. The scheme keeps a
// pointer to the kind, which therefore has to be the registered object and not a temporary copy.
std::unique_ptr<TEmbeddedSheme> TApplicationEmbeddedShemes::make(const TEmbeddedShemeIdentify& kind) const
{
    if (!kind.factory) return nullptr;
    std::unique_ptr<TEmbeddedSheme> sheme = kind.factory(kind);
    if (!sheme) return nullptr;
    sheme->SetKind(&kind);
    sheme->Folder = m_folder;
    sheme->Extension = m_extension;
    return sheme;
}

int TApplicationEmbeddedShemes::LoadFolder()
{
    // A folder given through SetFolder keeps the configuration from being read here; an empty one
    // makes Initialise replace the extension too.
    if (m_folder.isEmpty()) Initialise();
    QMutexLocker lock(&m_lock);
    ++m_loads;
    // Frees the listed schemes, so every pointer obtained earlier from Sheme or CreateSheme is
    // invalid from here on.
    m_shemes.clear();
    // Both sides are upper-cased to ignore case. The extension may stand anywhere in the name, and
    // an empty one lets every name through to the header check.
    const QString extension = m_extension.toUpper();
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // A save killed before its rename left this: never a scheme of the library.
        if (!name.toUpper().contains(extension) || safefile::IsTemporaryName(name)) continue;
        try {
            // A bare base object is enough to read the header, which tells the kind before the
            // right class can be built.
            TCustomEmbeddedSheme bare;
            bare.Folder = m_folder;
            bare.FileName = name;
            bare.Extension = m_extension;
            if (!bare.ReadHeader() || bare.DeviceUID.isNull()) continue;
            const TEmbeddedShemeIdentify* kind = lastKindById(bare.DeviceUID);
            if (!kind) continue;
            std::unique_ptr<TEmbeddedSheme> sheme = make(*kind);
            if (!sheme) continue;
            // Replaces the fresh GUID name from the constructor, so that FullPath leads to the
            // file just found.
            sheme->FileName = name;
            sheme->Load();
            m_shemes.push_back(std::move(sheme));
        } catch (const std::exception&) {
            // One damaged file does not keep the others from the list.
        }
    }
    // If two kinds share an identifier, the last one built the scheme, and this step points it to
    // the first.
    Relink();
    return int(m_shemes.size());
}

bool TApplicationEmbeddedShemes::CreateDefaults()
{
    if (m_folder.isEmpty()) Initialise();
    // The pointers are copied under the lock and the creators run without it, so a creator may
    // call back into the library. Kinds are freed only by the destructor, so the pointers hold.
    std::vector<const TEmbeddedShemeIdentify*> kinds;
    {
        QMutexLocker lock(&m_lock);
        for (const auto& k : m_kinds) kinds.push_back(k.get());
    }
    bool ok = true;
    // A failure does not stop the remaining kinds, and a kind without a creator does not count as
    // one.
    for (const TEmbeddedShemeIdentify* kind : kinds)
        if (kind->createDefaults && !kind->createDefaults(*kind, *this)) ok = false;
    return ok;
}

TEmbeddedSheme* TApplicationEmbeddedShemes::CreateSheme(const TEGUID& kindId, const QString& name,
                                                        const QString& description, int* code)
{
    QMutexLocker lock(&m_lock);
    TEmbeddedSheme* listed = nullptr;
    // This code also stands when the kind is known but its factory is missing or yields nothing.
    int rc = shemecode::kUnknownKind;
    if (const TEmbeddedShemeIdentify* kind = KindById(kindId)) {
        std::unique_ptr<TEmbeddedSheme> sheme = make(*kind);
        if (sheme) {
            // Set before saving, because Relink below finds the kind by this identifier and would
            // otherwise clear it.
            sheme->DeviceUID = kind->Identifier;
            sheme->Name = name;
            sheme->Description = description;
            rc = sheme->Save();
            if (rc == shemecode::kOk) {
                // The address is taken before the move empties sheme; after a failed save the
                // scheme is freed instead and null is returned.
                listed = sheme.get();
                m_shemes.push_back(std::move(sheme));
            }
        }
    }
    Relink();
    if (code) *code = rc;
    return listed;
}

int TApplicationEmbeddedShemes::DeleteSheme(TEmbeddedSheme* sheme)
{
    QMutexLocker lock(&m_lock);
    for (auto it = m_shemes.begin(); it != m_shemes.end(); ++it) {
        if (it->get() != sheme) continue;
        // Moved out first, since erasing the entry would free the scheme before its storage is
        // deleted. It leaves the list even if that deletion fails.
        std::unique_ptr<TEmbeddedSheme> owned = std::move(*it);
        m_shemes.erase(it);
        try {
            return owned->DeleteStorage();
        } catch (const EShemeError&) {
            return shemecode::kRenameFailed;
        }
    }
    return shemecode::kNotListed;
}

// A scheme whose identifier matches no registered kind ends up with a null Kind.
void TApplicationEmbeddedShemes::Relink()
{
    QMutexLocker lock(&m_lock);
    for (const auto& s : m_shemes) s->SetKind(KindById(s->DeviceUID));
}

void TApplicationEmbeddedShemes::OpenLibraryWindow()
{
    if (m_hooks.open) m_hooks.open(*this);
}

// Null means either that no window is installed or that the user picked nothing.
TEmbeddedSheme* TApplicationEmbeddedShemes::ChooseSheme(const TEGUID& kind)
{
    return m_hooks.choose ? m_hooks.choose(*this, kind) : nullptr;
}

int TApplicationEmbeddedShemes::ShemeCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_shemes.size());
}

// The library keeps ownership; the pointer lasts until the scheme is deleted or the folder is
// loaded again.
TEmbeddedSheme* TApplicationEmbeddedShemes::Sheme(int index) const
{
    QMutexLocker lock(&m_lock);
    if (index < 0 || index >= int(m_shemes.size())) return nullptr;
    return m_shemes[size_t(index)].get();
}

int TApplicationEmbeddedShemes::KindCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_kinds.size());
}

const TEmbeddedShemeIdentify* TApplicationEmbeddedShemes::Kind(int index) const
{
    QMutexLocker lock(&m_lock);
    if (index < 0 || index >= int(m_kinds.size())) return nullptr;
    return m_kinds[size_t(index)].get();
}

const TEmbeddedShemeIdentify* TApplicationEmbeddedShemes::KindById(const TEGUID& identifier) const
{
    QMutexLocker lock(&m_lock);
    for (const auto& k : m_kinds)
        if (k->Identifier == identifier) return k.get();
    return nullptr;
}

// Takes no lock itself; LoadFolder calls it with m_lock held.
const TEmbeddedShemeIdentify* TApplicationEmbeddedShemes::lastKindById(const TEGUID& identifier) const
{
    for (auto it = m_kinds.rbegin(); it != m_kinds.rend(); ++it)
        if ((*it)->Identifier == identifier) return it->get();
    return nullptr;
}

// The caller owns the result, so LoadFolder and DeleteSheme do not touch it, but its Kind still
// points into the library.
std::unique_ptr<TEmbeddedSheme> TApplicationEmbeddedShemes::NewSheme(const TEGUID& kindId) const
{
    QMutexLocker lock(&m_lock);
    const TEmbeddedShemeIdentify* kind = KindById(kindId);
    return kind ? make(*kind) : nullptr;
}

// Affects schemes made from now on; those already listed keep the folder copied into them by make.
void TApplicationEmbeddedShemes::SetFolder(const QString& folder)
{
    QMutexLocker lock(&m_lock);
    m_folder = folder;
}

void TApplicationEmbeddedShemes::SetExtension(const QString& extension)
{
    QMutexLocker lock(&m_lock);
    m_extension = extension;
}

TConfigItemShemeSetup* TApplicationEmbeddedShemes::SetupItem() const
{
    QMutexLocker lock(&m_lock);
    return m_setup;
}

// Replaces both hooks together, so one left empty in the new set is removed.
void TApplicationEmbeddedShemes::SetWindowHooks(TShemeWindowHooks hooks)
{
    QMutexLocker lock(&m_lock);
    m_hooks = std::move(hooks);
}

// ---- accessor ---------------------------------------------------------------------------------

namespace {
TServiceSlot<IApplicationEmbeddedShemes>& slot()
{
    static TServiceSlot<IApplicationEmbeddedShemes> s([] { return std::make_shared<TApplicationEmbeddedShemes>(); });
    return s;
}
}  // namespace

std::shared_ptr<IApplicationEmbeddedShemes> GetApplicationEmbeddedShemes() { return slot().Get(); }

namespace services {
void InstallApplicationEmbeddedShemes(std::shared_ptr<IApplicationEmbeddedShemes> instance)
{
    slot().Install(std::move(instance));
}
void ReleaseApplicationEmbeddedShemes() { slot().Release(); }
}  // namespace services
