/*
 * Each entry point fetches a location manager, has it loaded if it is not yet, and wraps it in a
 * TLocationSetupModel, so that one window class serves both the objects and the owners. The
 * templates take the record type and the manager type, and the owner flag goes along as an
 * argument. The modal paths run through run(), which copies the picked record out while the window
 * still exists. The Make functions build the same window over the same model but do not execute
 * it.
 */
#include "unitLocation_Windows.h"

#include "unitLocation_Services.h"
#include "unitLocation_Setup.h"
#include "unitOrganization_Card.h"

namespace {

// The store is passed as a raw pointer into the manager, so the manager has to outlive the window
// that uses the model. The add and update callbacks hold a weak pointer instead: once the manager
// is gone they return null and false.
template <class Data, class Manager>
TLocationSetupModel modelOf(const std::shared_ptr<Manager>& manager, bool owner)
{
    TLocationSetupModel m;
    m.owner = owner;
    m.store = &manager->Store();
    m.settings = manager->SetupSettings();
    auto record = [](int level, const std::vector<TLocationPart>& parts) {
        Data d;
        d.Level = level;
        // Stops at the shorter of the two lists: with five parts given and room for three, the
        // last two are dropped; with two given, the third keeps its default.
        for (size_t i = 0; i < parts.size() && i < d.Parts.size(); ++i) d.Parts[i] = parts[i];
        return d;
    };
    std::weak_ptr<Manager> weak = manager;
    m.add = [weak, record](int level, const std::vector<TLocationPart>& parts) -> TLocation* {
        auto mgr = weak.lock();
        return mgr ? mgr->Add(record(level, parts)) : nullptr;
    };
    m.update = [weak, record](int level, const std::vector<TLocationPart>& parts) {
        auto mgr = weak.lock();
        return mgr && mgr->Update(record(level, parts));
    };
    return m;
}

template <class Manager>
std::shared_ptr<Manager> loaded(std::shared_ptr<Manager> manager)
{
    if (manager && !manager->Loaded()) manager->Load();
    return manager;
}

template <class Data, class Manager>
bool run(const std::shared_ptr<Manager>& manager, bool owner, bool picker, Data* chosen, QWidget* parent)
{
    if (!manager) return false;
    TfrmLocation_Setup window(modelOf<Data>(manager, owner), picker, parent);
    const bool accepted = window.exec() == QDialog::Accepted;
    // The caller's record is written only for an accepted pick with something selected; otherwise
    // it keeps its old contents.
    if (picker && accepted && window.Chosen() && chosen) *chosen = manager->RecordOf(*window.Chosen());
    return accepted;
}

}  // namespace

TfrmLocation_Setup* MakeObjectSetup(bool picker, QWidget* parent)
{
    auto manager = loaded(GetApplicationEmbeddedLocationObject());
    return manager ? new TfrmLocation_Setup(modelOf<TLocationObjectData>(manager, false), picker, parent) : nullptr;
}

TfrmLocation_Setup* MakeOwnerSetup(bool picker, QWidget* parent)
{
    auto manager = loaded(GetApplicationEmbeddedLocationOwner());
    return manager ? new TfrmLocation_Setup(modelOf<TLocationOwnerData>(manager, true), picker, parent) : nullptr;
}

bool ShowObjectSetup(QWidget* parent)
{
    return run<TLocationObjectData>(loaded(GetApplicationEmbeddedLocationObject()), false, false, nullptr, parent);
}

bool ShowOwnerSetup(QWidget* parent)
{
    return run<TLocationOwnerData>(loaded(GetApplicationEmbeddedLocationOwner()), true, false, nullptr, parent);
}

bool PickObject(TLocationObjectData& chosen, QWidget* parent)
{
    return run<TLocationObjectData>(loaded(GetApplicationEmbeddedLocationObject()), false, true, &chosen, parent);
}

bool PickOwner(TLocationOwnerData& chosen, QWidget* parent)
{
    return run<TLocationOwnerData>(loaded(GetApplicationEmbeddedLocationOwner()), true, true, &chosen, parent);
}

bool ShowOrganizationCard(QWidget* parent)
{
    TfrmOrganization_Card card(parent);
    return card.exec() == QDialog::Accepted;
}

void InstallLocationWindows()
{
    IApplicationEmbeddedLocationObject::SetWindow([](bool pick, TLocationObjectData* chosen) {
        // A pick without a record to fill returns false and opens no window.
        return pick ? (chosen && PickObject(*chosen)) : ShowObjectSetup();
    });
    IApplicationEmbeddedLocationOwner::SetWindow([](bool pick, TLocationOwnerData* chosen) {
        return pick ? (chosen && PickOwner(*chosen)) : ShowOwnerSetup();
    });
}
