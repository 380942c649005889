/*
 * Provides the two location managers, one for objects with three levels and one for owners with
 * two, from a single template over a TLocationStore. Load finds the directory and extension, hands
 * them to the store and then loads it; the other methods translate between records, IDs and the
 * store's nodes. Service slots hold the shared managers, while the Make functions create separate
 * ones. All managers of a kind share one window function, kept outside them.
 */
#include "unitLocation_Services.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_Service.h"
#include "unitSystemConfig.h"

namespace {

// The position gives the level number: Area is 1, Brush 2, Pore 3. ItemsOf and ObjectLevelText
// depend on this order.
std::vector<TLocationLevel> objectLevels()
{
    return {{QStringLiteral("Area"), QStringLiteral("area"), QStringLiteral("AreaG"), false},
            {QStringLiteral("Brush"), QStringLiteral("brush"), QStringLiteral("BrushG"), true},
            {QStringLiteral("Pore"), QStringLiteral("pore"), QString(), true}};
}

std::vector<TLocationLevel> ownerLevels()
{
    return {{QStringLiteral("Shop"), QStringLiteral("shop"), QStringLiteral("ShopG"), false},
            {QStringLiteral("Crew"), QStringLiteral("crew"), QString(), false}};
}

// Returns the one window function for object managers. Managers keep a reference to it, so a
// window set after a manager was made still reaches that manager.
TLocationWindow<TLocationObjectData>& objectWindow()
{
    static TLocationWindow<TLocationObjectData> w;
    return w;
}

TLocationWindow<TLocationOwnerData>& ownerWindow()
{
    static TLocationWindow<TLocationOwnerData> w;
    return w;
}

// One manager over a TLocationStore; Base is one of the two interfaces.
template <class Base, class Data, class Node>
class TLocationManager : public Base {
public:
    // The factory passed to the store makes every location a Node, which is what permits the
    // static_casts to Node* in Add, Find and Top. An empty directory or extension means that Load
    // has to look it up.
    TLocationManager(std::vector<TLocationLevel> levels, QString slotName, QString directory, QString extension,
                     TLocationWindow<Data>& window)
        : m_store(std::move(levels), [](int level, TLocation* parent) { return std::make_unique<Node>(level, parent); }),
          m_slot(std::move(slotName)), m_fixedDirectory(std::move(directory)), m_fixedExtension(std::move(extension)),
          m_window(window)
    {
    }

    // Finds the store's place and loads it. Each source fills only what is still empty: the
    // constructor's values first, then the application system, then the configuration tree. For
    // slot "Object" the names are "Configuration.Directories.Object",
    // "Configuration.DirectoriesEXT.Object" and "Configuration.ObjectSetup".
    bool Load() override
    {
        QString directory = m_fixedDirectory, extension = m_fixedExtension;
        const QString dirName = QStringLiteral("Configuration.Directories.") + m_slot;
        const QString extName = QStringLiteral("Configuration.DirectoriesEXT.") + m_slot;
        const QString setupName = QStringLiteral("Configuration.") + m_slot + QStringLiteral("Setup");
        const std::shared_ptr<IApplicationSystem> system = GetApplicationSystem();
        if (directory.isEmpty() && system) directory = system->ResolveValue(dirName);
        if (extension.isEmpty() && system) extension = system->ResolveValue(extName);
        TConfigItem* item = system ? system->ResolveItem(setupName) : nullptr;
        // Without the program's resolvers (tools, tests) the configuration tree answers directly.
        TSystemConfig* config = GetSystemConfig();
        if (directory.isEmpty()) directory = config->ResolveValue(dirName);
        if (extension.isEmpty()) extension = config->ResolveValue(extName);
        if (!item) item = config->ResolveItem(setupName);
        // Gives null when no item was found or it has another type, so users of SetupSettings must
        // check the pointer.
        m_setup = qobject_cast<TConfigItemLocationSetup*>(item);
        m_store.SetPlace(directory, extension);
        // Set before the store loads: Loaded() tells that a load was tried, while success is told
        // by the return value.
        m_loaded = true;
        return m_store.Load();
    }
    bool Loaded() const override { return m_loaded; }
    QString Directory() const override { return m_store.Directory(); }
    QString Extension() const override { return m_store.Extension(); }
    TConfigItemLocationSetup* SetupSettings() const override { return m_setup; }

    Node* Add(const Data& record) override
    {
        // A level that does not fit the record's parts reaches the store with a null array,
        // leaving the decision to it; Update and Find turn such a record away themselves.
        return static_cast<Node*>(m_store.Add(record.Level, levelOk(record) ? record.Parts.data() : nullptr));
    }
    bool Update(const Data& record) override { return levelOk(record) && m_store.Update(record.Level, record.Parts.data()); }
    Node* Find(const Data& record) const override
    {
        return levelOk(record) ? static_cast<Node*>(m_store.Find(record.Level, record.Parts.data())) : nullptr;
    }
    // The pointers refer to nodes that the store owns, so they must not be deleted or kept beyond
    // the life of those nodes.
    std::vector<Node*> Top() const override
    {
        std::vector<Node*> out;
        for (const auto& c : m_store.Root().Children()) out.push_back(static_cast<Node*>(c.get()));
        return out;
    }
    // The first argument separates the two uses of the window: false for setup without a result,
    // true for picking into the caller's record. With no window set, both report false.
    bool ShowSetup() override { return m_window ? m_window(false, nullptr) : false; }
    bool Pick(Data& chosen) override { return m_window ? m_window(true, &chosen) : false; }
    QString LastError() const override { return m_store.LastError(); }

    Data RecordOf(const TLocation& location) const override
    {
        Data d;
        d.Level = location.Level();
        // Climbs from the location to the top and stops at level 0, the root. A level 2 location
        // fills parts 2 and 1 and leaves any deeper part at its default. The size check keeps a
        // deeper tree from writing outside the record.
        for (const TLocation* l = &location; l && l->Level() > 0; l = l->Parent())
            if (l->Level() <= int(d.Parts.size())) d.Part(l->Level()) = PartOf(*l);
        return d;
    }

    // Returns one item for each ID, in the same order, whether or not the store knows it. The loop
    // relies on ResolveIds giving an entry for every ID, null where nothing was found.
    std::vector<TDictItem> ItemsOf(const std::vector<std::uint32_t>& ids) const override
    {
        const std::vector<const TLocation*> chain = m_store.ResolveIds(ids);
        std::vector<TDictItem> items;
        for (size_t i = 0; i < ids.size(); ++i) {
            TDictItem item;
            if (chain[i]) item = chain[i]->Item;
            // Set from the level table, so an unresolved ID still gets its level name and letter
            // rule. IDs beyond the last level go without.
            if (int(i) < m_store.Levels()) {
                item.LevelName = m_store.Level(int(i) + 1).name;
                item.ShowLetter = m_store.Level(int(i) + 1).showLetter;
            }
            // The requested ID is written last and so survives even when no location matched.
            item.ID = ids[i];
            items.push_back(item);
        }
        return items;
    }
    const TLocationStore& Store() const override { return m_store; }

private:
    // Levels count from 1; 0 is the store's root and is not a valid record.
    bool levelOk(const Data& record) const { return record.Level >= 1 && record.Level <= int(record.Parts.size()); }

    TLocationStore m_store;
    QString m_slot, m_fixedDirectory, m_fixedExtension;
    // A reference to the function-local static, not a copy; this is what lets SetWindow act on
    // existing managers.
    TLocationWindow<Data>& m_window;
    TConfigItemLocationSetup* m_setup = nullptr;
    bool m_loaded = false;
};

using TApplicationEmbeddedLocationObject =
    TLocationManager<IApplicationEmbeddedLocationObject, TLocationObjectData, TLocationObject>;
using TApplicationEmbeddedLocationOwner =
    TLocationManager<IApplicationEmbeddedLocationOwner, TLocationOwnerData, TLocationOwner>;

// The slot's factory calls the Make function with its default arguments. Get, Install and Release
// below all work on this same slot.
TServiceSlot<IApplicationEmbeddedLocationObject>& objectSlot()
{
    static TServiceSlot<IApplicationEmbeddedLocationObject> s([] { return MakeLocationObjectManager(); });
    return s;
}

TServiceSlot<IApplicationEmbeddedLocationOwner>& ownerSlot()
{
    static TServiceSlot<IApplicationEmbeddedLocationOwner> s([] { return MakeLocationOwnerManager(); });
    return s;
}

}  // namespace

// Replaces the shared function's contents, so every object manager uses the new window from its
// next ShowSetup or Pick.
void IApplicationEmbeddedLocationObject::SetWindow(TLocationWindow<TLocationObjectData> window)
{
    objectWindow() = std::move(window);
}

void IApplicationEmbeddedLocationOwner::SetWindow(TLocationWindow<TLocationOwnerData> window)
{
    ownerWindow() = std::move(window);
}

// Each call makes a separate manager with its own store; it has no place to read from until Load
// is called.
std::shared_ptr<IApplicationEmbeddedLocationObject> MakeLocationObjectManager(const QString& directory, const QString& extension)
{
    return std::make_shared<TApplicationEmbeddedLocationObject>(objectLevels(), QStringLiteral("Object"), directory,
                                                                extension, objectWindow());
}

std::shared_ptr<IApplicationEmbeddedLocationOwner> MakeLocationOwnerManager(const QString& directory, const QString& extension)
{
    return std::make_shared<TApplicationEmbeddedLocationOwner>(ownerLevels(), QStringLiteral("Owner"), directory,
                                                               extension, ownerWindow());
}

std::shared_ptr<IApplicationEmbeddedLocationObject> GetApplicationEmbeddedLocationObject() { return objectSlot().Get(); }
std::shared_ptr<IApplicationEmbeddedLocationOwner> GetApplicationEmbeddedLocationOwner() { return ownerSlot().Get(); }

namespace services {
// Puts the given instance into the slot that GetApplicationEmbeddedLocationObject reads; ownership
// is shared through the pointer.
void InstallApplicationEmbeddedLocationObject(std::shared_ptr<IApplicationEmbeddedLocationObject> instance)
{
    objectSlot().Install(std::move(instance));
}
void ReleaseApplicationEmbeddedLocationObject() { objectSlot().Release(); }
void InstallApplicationEmbeddedLocationOwner(std::shared_ptr<IApplicationEmbeddedLocationOwner> instance)
{
    ownerSlot().Install(std::move(instance));
}
void ReleaseApplicationEmbeddedLocationOwner() { ownerSlot().Release(); }
}  // namespace services

// Caption for a level counted from 1, in the order of objectLevels(); any other number gives an
// empty string. A new level needs an entry in both.
QString locationlevel::ObjectLevelText(int level)
{
    switch (level) {
    case 1: return QStringLiteral("Месторождение");
    case 2: return QStringLiteral("Куст");
    case 3: return QStringLiteral("Скважина");
    default: return {};
    }
}

// The owner counterpart, matching ownerLevels(): 1 for Shop, 2 for Crew, otherwise empty.
QString locationlevel::OwnerLevelText(int level)
{
    switch (level) {
    case 1: return QStringLiteral("Цех/Подразделение");
    case 2: return QStringLiteral("Бригада");
    default: return {};
    }
}
