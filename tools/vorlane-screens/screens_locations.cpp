// Screens of the locations' windows: both setup windows with a few entries (on location files of
// their own, so the tour's store keeps its files), the edit dialog, the organization card with a
// logo.
#include "unitScreens.h"

#include "unitLocation_Edit.h"
#include "unitLocation_Services.h"
#include "unitLocation_Setup.h"
#include "unitOrganization.h"
#include "unitOrganization_Card.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// One folder for the whole file, made on the first call and deleted at program exit. Both location
// stores and the logo lie in it.
QString scratch()
{
    static QTemporaryDir dir;
    return dir.path();
}

TLocationPart part(std::uint32_t id, const char* caption, const char* description = "")
{
    TLocationPart p;
    p.ID = id;
    p.Caption = QString::fromUtf8(caption);
    p.Description = QString::fromUtf8(description);
    return p;
}

// Wraps a location manager as the model of the setup window. Data has to be named by the caller,
// while Manager is deduced from the argument.
template <class Data, class Manager>
TLocationSetupModel modelOf(const std::shared_ptr<Manager>& m, bool owner)
{
    TLocationSetupModel model;
    model.owner = owner;
    // A plain pointer into the manager. The add and update functions below each hold a shared
    // pointer to it, which keeps the store alive as long as the model.
    model.store = &m->Store();
    auto record = [](int level, const std::vector<TLocationPart>& parts) {
        Data d;
        d.Level = level;
        // Stops at the shorter of the two lists: surplus parts are dropped and missing ones keep
        // their defaults.
        for (size_t i = 0; i < parts.size() && i < d.Parts.size(); ++i) d.Parts[i] = parts[i];
        return d;
    };
    model.add = [m, record](int level, const std::vector<TLocationPart>& parts) -> TLocation* { return m->Add(record(level, parts)); };
    model.update = [m, record](int level, const std::vector<TLocationPart>& parts) { return m->Update(record(level, parts)); };
    return model;
}

// Built on the first call and shared by later ones, so the entries are added just once.
std::shared_ptr<IApplicationEmbeddedLocationObject> sampleObjects()
{
    static std::shared_ptr<IApplicationEmbeddedLocationObject> m = [] {
        auto made = MakeLocationObjectManager(QDir(scratch()).filePath("Object"), QStringLiteral("vl.lobj"));
        made->Load();
        // The top byte of an id carries the letter and the rest the number: 1 goes with А in 104А,
        // 3 with В in 5В, and 27 has no letter.
        const struct {
            std::uint32_t id;
            const char* caption;
            const char* description;
            std::vector<std::pair<std::uint32_t, const char*>> pads;
        } fields[] = {{12, "Южно-Ягунское", "м/р, 1978", {{(1u << 24) + 104, "Куст 104А"}, {27, "Куст 27"}}},
                      {7, "Северное", "", {{(3u << 24) + 5, "Куст 5В"}}}};
        for (const auto& f : fields) {
            TLocationObjectData d;
            d.Level = 1;
            d.Field() = part(f.id, f.caption, f.description);
            TLocationObject* field = made->Add(d);
            // A refused field is skipped with its pads, as there is no parent record to start them
            // from.
            if (!field) continue;
            for (const auto& [padId, padCaption] : f.pads) {
                // Starting from the parent's record keeps the field part filled in; only the level
                // and the pad are set on top.
                d = made->RecordOf(*field);
                d.Level = 2;
                d.Pad() = part(padId, padCaption);
                TLocationObject* pad = made->Add(d);
                if (!pad) continue;
                // Two wells for each pad, the first with the pad's letter and the second without.
                // Pad 104А gives 1230 + 104 = 1334 with А and 2 + 104 = 106; pad 27 gives 1257 and
                // 29.
                for (std::uint32_t well : {(padId & 0xFF000000u) + 1230 + (padId & 0xFF), 2u + (padId & 0xFF)}) {
                    d = made->RecordOf(*pad);
                    d.Level = 3;
                    d.Well() = part(well, "Скважина", "добывающая");
                    made->Add(d);
                }
            }
        }
        return made;
    }();
    return m;
}

std::shared_ptr<IApplicationEmbeddedLocationOwner> sampleOwners()
{
    static std::shared_ptr<IApplicationEmbeddedLocationOwner> m = [] {
        auto made = MakeLocationOwnerManager(QDir(scratch()).filePath("Owner"), QStringLiteral("vl.lown"));
        made->Load();
        for (auto [shopId, shopCaption] : {std::pair<std::uint32_t, const char*>{3, "ЦДНГ-3"}, {8, "ЦКРС"}}) {
            TLocationOwnerData d;
            d.Level = 1;
            d.Shop() = part(shopId, shopCaption, "цех");
            TLocationOwner* shop = made->Add(d);
            if (!shop) continue;
            // Crew numbers come from the shop's: shop 3 gets 31 and 32, shop 8 gets 81 and 82, so
            // they do not repeat between shops.
            for (std::uint32_t crew : {shopId * 10 + 1, shopId * 10 + 2}) {
                d = made->RecordOf(*shop);
                d.Level = 2;
                d.Crew() = part(crew, "Бригада", "исследования скважин");
                made->Add(d);
            }
        }
        return made;
    }();
    return m;
}

}  // namespace

VORLANE_SCREEN(screenObjectSetup, "locations_object_setup", "Объекты учета: fields, pads and wells, as a picker")
{
    auto* w = new TfrmLocation_Setup(modelOf<TLocationObjectData>(sampleObjects(), false), true);
    w->resize(700, 420);
    // Selects the first pad under the first field; the count is tested because topLevelItem(0) is
    // null in an empty tree.
    if (w->Tree()->topLevelItemCount() > 0) w->Tree()->setCurrentItem(w->Tree()->topLevelItem(0)->child(0));
    return w;
}

VORLANE_SCREEN(screenOwnerSetup, "locations_owner_setup", "Исполнители: shops and crews")
{
    // The same window class as for the objects, here with the owner flag set in the model and the
    // picker flag off.
    auto* w = new TfrmLocation_Setup(modelOf<TLocationOwnerData>(sampleOwners(), true), false);
    w->resize(640, 360);
    return w;
}

VORLANE_SCREEN(screenLocationEdit, "locations_edit_well", "The edit dialog of a well with its letter")
{
    auto* w = new TfrmLocation_Edit(true, QStringLiteral("Добавить [ Скважина ]"));
    // Number 123 with 1 in the top byte, the same form of id as in the sample wells.
    w->SetID((1u << 24) + 123);
    w->SetCaptionText(QStringLiteral("Скв. 123"));
    w->SetDescriptionText(QStringLiteral("нагнетательная"));
    return w;
}

VORLANE_SCREEN(screenOrganizationCard, "locations_organization_card", "The organization card with a logo")
{
    auto org = GetOrganization();
    if (!org) {
        ctx.failure = QStringLiteral("no organization service");
        return nullptr;
    }
    const QString logo = QDir(scratch()).filePath("logo.png");
    QImage image(388, 52, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x4e, 0x79));
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(28);
        font.setBold(true);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("ООО «Скважина-Сервис»"));
    }
    image.save(logo);
    // The card reads the service when it is made; the tour's card is given back at once.
    const QString name = org->Name(), address = org->Address(), file = org->ImageFileName();
    // The old values were copied before the first setter, and the card must be made between these
    // setters and the ones that restore them. Moving its creation outside would picture the tour's
    // own organization.
    org->SetName(QStringLiteral("ООО «Скважина-Сервис»"));
    org->SetAddress(QStringLiteral("450000, г. Уфа, ул. Ленина, 1"));
    org->SetImageFileName(logo);
    auto* w = new TfrmOrganization_Card;
    org->SetName(name);
    org->SetAddress(address);
    org->SetImageFileName(file);
    w->resize(520, 480);
    return w;
}
