// Screens of the measurement edit dialog: a measurement bound to a crew and a well (on location
// files of its own, so the tour's store keeps its files), and one without bindings.
#include "unitScreens.h"

#include "unitEDevice_MFD_ZORV_Dialog_MeasureEdit.h"
#include "unitLocation_Services.h"
#include "unitStorage_MeasureInfoMFD.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

TLocationPart part(std::uint32_t id, const char* caption)
{
    TLocationPart p;
    p.ID = id;
    p.Caption = QString::fromUtf8(caption);
    return p;
}

struct TSampleLocations {
    std::shared_ptr<IApplicationEmbeddedLocationOwner> owners;
    std::shared_ptr<IApplicationEmbeddedLocationObject> objects;
};

// Shop 14 "ЦДНГ-4" / crew 2 "Бригада ПРС-2"; field 12 "Южно-Ягунское" / pad 104А / well 1234А.
const TSampleLocations& sampleLocations()
{
    static QTemporaryDir dir;
    static const TSampleLocations made = [] {
        TSampleLocations s;
        s.owners = MakeLocationOwnerManager(QDir(dir.path()).filePath("Owner"), QStringLiteral("vl.lown"));
        s.objects = MakeLocationObjectManager(QDir(dir.path()).filePath("Object"), QStringLiteral("vl.lobj"));
        s.owners->Load();
        s.objects->Load();
        TLocationOwnerData o;
        o.Level = 1;
        o.Shop() = part(14, "ЦДНГ-4");
        if (TLocationOwner* shop = s.owners->Add(o)) {
            o = s.owners->RecordOf(*shop);
            o.Level = 2;
            o.Crew() = part(2, "Бригада ПРС-2");
            s.owners->Add(o);
        }
        TLocationObjectData d;
        d.Level = 1;
        d.Field() = part(12, "Южно-Ягунское");
        if (TLocationObject* field = s.objects->Add(d)) {
            d = s.objects->RecordOf(*field);
            d.Level = 2;
            d.Pad() = part((1u << 24) + 104, "Куст 104А");
            if (TLocationObject* pad = s.objects->Add(d)) {
                d = s.objects->RecordOf(*pad);
                d.Level = 3;
                d.Well() = part((1u << 24) + 1234, "Скважина 1234А");
                s.objects->Add(d);
            }
        }
        return s;
    }();
    return made;
}

// The dialog over the sample locations: they serve as the process's managers only while the
// dialog looks its bindings up, then the tour's own are put back.
QWidget* makeDialog(const TMeasureInfoMFD& info)
{
    const TSampleLocations& sample = sampleLocations();
    const auto oldOwners = GetApplicationEmbeddedLocationOwner();
    const auto oldObjects = GetApplicationEmbeddedLocationObject();
    services::InstallApplicationEmbeddedLocationOwner(sample.owners);
    services::InstallApplicationEmbeddedLocationObject(sample.objects);
    auto* w = new TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit(info);
    if (oldOwners) services::InstallApplicationEmbeddedLocationOwner(oldOwners);
    else services::ReleaseApplicationEmbeddedLocationOwner();
    if (oldObjects) services::InstallApplicationEmbeddedLocationObject(oldObjects);
    else services::ReleaseApplicationEmbeddedLocationObject();
    return w;
}

}  // namespace

VORLANE_SCREEN(screenMeasureEditBound, "gauge_measure_edit_bound",
               "Данные измерения: a measurement bound to a crew and a well")
{
    TMeasureInfoMFD info;
    info.Name = QString::fromUtf8("КВД после ГРП");
    info.Description = QString::fromUtf8("Спуск на 2350 м, запись 72 ч");
    info.Shop.ID = 14;
    info.Crew.ID = 2;
    info.Area.ID = 12;
    info.Brush.ID = std::int32_t((1u << 24) + 104);
    info.Pore.ID = std::int32_t((1u << 24) + 1234);
    return makeDialog(info);
}

VORLANE_SCREEN(screenMeasureEditUnbound, "gauge_measure_edit_unbound",
               "Данные измерения: a fresh download without bindings")
{
    TMeasureInfoMFD info;
    return makeDialog(info);
}
