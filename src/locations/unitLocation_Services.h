#pragma once
// The two location managers, created at start-up (rows 20 and 21) and loaded when the main window
// is created (or by a tool before use):
//   IApplicationEmbeddedLocationObject - fields, pads and wells (area/brush/pore.vl.lobj in
//     Configuration.Directories.Object; setup window settings Configuration.ObjectSetup);
//   IApplicationEmbeddedLocationOwner  - shops and crews (shop/crew.vl.lown in
//     Configuration.Directories.Owner; Configuration.OwnerSetup).
// The setup window and the picker live in the windows' layer, which installs them here
// (SetWindow); without one ShowSetup and Pick do nothing and answer false.
#include "unitLocation_Store.h"
#include "unitLocation_Tree.h"

#include <functional>
#include <memory>
#include <vector>

class TConfigItemLocationSetup;

template <class Data, class Node>
class ILocationManager {
public:
    virtual ~ILocationManager() = default;
    // Resolves directory and extension, takes the setup section and reads the files. False when
    // the normalising write failed (the tree is loaded all the same).
    virtual bool Load() = 0;
    // Whether Load() ran (a user that only looks up captions may load on first use).
    virtual bool Loaded() const = 0;
    virtual QString Directory() const = 0;
    virtual QString Extension() const = 0;
    virtual TConfigItemLocationSetup* SetupSettings() const = 0;
    // None when refused or not saved; LastError() says why.
    virtual Node* Add(const Data& record) = 0;
    virtual bool Update(const Data& record) = 0;
    virtual Node* Find(const Data& record) const = 0;
    // The top level (fields; shops).
    virtual std::vector<Node*> Top() const = 0;
    virtual bool ShowSetup() = 0;
    // The setup window as a picker: true with the focused location's record (level and chain).
    virtual bool Pick(Data& chosen) = 0;
    virtual QString LastError() const = 0;

    // The record of a location's chain (its level and every part up to it).
    virtual Data RecordOf(const TLocation& location) const = 0;
    // The items a gauge's IDs name, one per level: the gauge's ID always, the level's name, and the
    // Caption, Description and GUID of the location found for it (empty when none is known).
    virtual std::vector<TDictItem> ItemsOf(const std::vector<std::uint32_t>& ids) const = 0;
    virtual const TLocationStore& Store() const = 0;
};

// The window the windows' layer shows: pick = false for the setup, true for the picker (then it
// fills *chosen and answers true when the operator chose a location).
template <class Data>
using TLocationWindow = std::function<bool(bool pick, Data* chosen)>;

class IApplicationEmbeddedLocationObject : public ILocationManager<TLocationObjectData, TLocationObject> {
public:
    std::vector<TLocationObject*> Fields() const { return Top(); }
    static void SetWindow(TLocationWindow<TLocationObjectData> window);
};

class IApplicationEmbeddedLocationOwner : public ILocationManager<TLocationOwnerData, TLocationOwner> {
public:
    std::vector<TLocationOwner*> Shops() const { return Top(); }
    static void SetWindow(TLocationWindow<TLocationOwnerData> window);
};

std::shared_ptr<IApplicationEmbeddedLocationObject> GetApplicationEmbeddedLocationObject();
std::shared_ptr<IApplicationEmbeddedLocationOwner> GetApplicationEmbeddedLocationOwner();

namespace services {
void InstallApplicationEmbeddedLocationObject(std::shared_ptr<IApplicationEmbeddedLocationObject> instance);
void ReleaseApplicationEmbeddedLocationObject();
void InstallApplicationEmbeddedLocationOwner(std::shared_ptr<IApplicationEmbeddedLocationOwner> instance);
void ReleaseApplicationEmbeddedLocationOwner();
}  // namespace services

// Fresh managers over a directory of their own (tools and tests); Load() still has to be called.
std::shared_ptr<IApplicationEmbeddedLocationObject> MakeLocationObjectManager(const QString& directory = {},
                                                                              const QString& extension = {});
std::shared_ptr<IApplicationEmbeddedLocationOwner> MakeLocationOwnerManager(const QString& directory = {},
                                                                            const QString& extension = {});

namespace locationlevel {
// Object: 1 "Месторождение", 2 "Куст", 3 "Скважина"; owner: 1 "Цех/Подразделение", 2 "Бригада".
QString ObjectLevelText(int level);
QString OwnerLevelText(int level);
}  // namespace locationlevel
