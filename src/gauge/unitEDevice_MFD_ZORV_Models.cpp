/*
 * Turns a fixed table of gauge constants into device types the application can create.
 * Registration walks the table and hands the device registry an identification record for a row
 * whose subclass it does not know yet. The record's constructor function creates the driver class
 * of that model, which finds its row again and builds a second record from it as its own identity.
 * Drivers keep a reference to their row and take their link timing from it whenever it is asked
 * for.
 */
#include "unitEDevice_MFD_ZORV_Models.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitGauge_Strings.h"

namespace {
TEGUID G(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::array<std::uint8_t, 8> d)
{
    return TEGUID(a, b, c, {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]});
}
}  // namespace

TEGUID zorvmodel::DeviceType() { return TEDeviceMFD::MasterGuid(); }
TEGUID zorvmodel::WellheadClass() { return zorvkind::kWellhead; }
TEGUID zorvmodel::DownholeClass() { return zorvkind::kDownhole; }

// Built on the first call and not changed afterwards, so the row addresses that Find and
// FindBySubclass return, and the reference a driver keeps, stay valid until static objects are
// destroyed at exit.
const std::vector<TZORVModelInfo>& zorvmodel::Models()
{
    // Timing words: 0, byte time, 2, 3, count sent bytes, reply retries, write-read pause, read
    // time-out, 8, 9.
    static const std::vector<TZORVModelInfo> models = {
        {TZORVModel::ZW1, "TEDeviceZW1", "ЗВ-1", "ЗВ-Каст 1", "Манометр-термометр устьевой ЗВ-Каст 1", false, 3, 120,
         G(0xBE526075, 0x60D9, 0x409C, {0x96, 0x15, 0xED, 0x37, 0x41, 0xCF, 0x95, 0x1C}), {10, 1, 0, 0, 0, 10, 0, 25, 0, 3}},
        {TZORVModel::ZW2, "TEDeviceZW2", "ЗВ-2", "ЗВ-Каст 2", "Манометр-термометр устьевой ЗВ-Каст 2", false, 3, 120,
         G(0x774901F2, 0x0187, 0x428F, {0x91, 0x58, 0x4B, 0x4C, 0x92, 0xEA, 0x1F, 0xD6}), {0, 25, 0, 0, 0, 0, 10, 500, 0, 0}},
        {TZORVModel::ZW3, "TEDeviceZW3", "ЗВ-3", "ЗВ-Каст 3", "Манометр-термометр устьевой ЗВ-Каст 3", false, 3, 120,
         G(0x127C6AD5, 0xEB87, 0x46BF, {0xBA, 0x66, 0x2C, 0x4E, 0xD2, 0xF4, 0x84, 0x9D}), {10, 1, 0, 0, 0, 10, 0, 25, 0, 3}},
        {TZORVModel::ZD1, "TEDeviceZD1", "ЗД-1", "ЗД-Каст 1", "Манометр-термометр глубинный ЗД-Каст 1", true, 2, 248,
         G(0x90B7F236, 0x1530, 0x4DDD, {0x81, 0xC8, 0xAC, 0x48, 0x45, 0xDA, 0x04, 0xFD}), {500, 200, 1024, 1, 1, 10, 0, 50, 0, 0}},
        {TZORVModel::ZD2, "TEDeviceZD2", "ЗД-2", "ЗД-Каст 2", "Манометр-термометр глубинный ЗД-Каст 2", true, 1, 248,
         G(0x0D066D4A, 0xB762, 0x4D8E, {0xAF, 0xCB, 0x37, 0x83, 0xCA, 0x40, 0x05, 0xC2}), {1000, 1700, 80, 120, 0, 10, 0, 250, 0, 3}},
        {TZORVModel::ZD3, "TEDeviceZD3", "ЗД-3", "ЗД-Каст 3", "Манометр-термометр глубинный ЗД-Каст 3", true, 1, 248,
         G(0xE6984FEE, 0x800E, 0x445A, {0x82, 0x2F, 0x71, 0xB2, 0x76, 0xBE, 0x1C, 0xFA}), {1000, 1700, 80, 120, 0, 10, 0, 250, 0, 3}},
    };
    return models;
}

// The model classes dereference this result without a test, so a TZORVModel value that gets a
// class needs a row in the table too.
const TZORVModelInfo* zorvmodel::Find(TZORVModel model)
{
    for (const TZORVModelInfo& m : Models())
        if (m.model == model) return &m;
    return nullptr;
}

const TZORVModelInfo* zorvmodel::FindBySubclass(const TEGUID& subclass)
{
    for (const TZORVModelInfo& m : Models())
        if (m.subclass == subclass) return &m;
    return nullptr;
}

std::unique_ptr<TEDeviceIdentifyMFD> zorvmodel::MakeIdentify(const TZORVModelInfo& info)
{
    auto t = std::make_unique<TEDeviceIdentifyMFD>(DeviceType());
    t->master.name = QStringLiteral("MultiFunctional Device");
    const TEGUID kind = info.downhole ? DownholeClass() : WellheadClass();
    t->group = {kind, QStringLiteral("Манометр-термометр")};
    t->model = {info.subclass, QString::fromUtf8(info.downhole ? "Глубинный" : "Устьевой")};
    t->vendor = {TEGUID(), QStringLiteral("Кервит")};
    // Name: the long name (captions); ShortName: the short one (lists); the third: the full name.
    t->name.Name = QString::fromUtf8(info.longName);
    t->name.ShortName = QString::fromUtf8(info.shortName);
    t->name.Third = QString::fromUtf8(info.fullName);
    t->name.Description = QString::fromUtf8(info.downhole ? "Манометр-термометр Кервит глубинный"
                                                          : "Манометр-термометр Кервит устьевой");
    t->linkClass = 3;
    t->connectionKind = info.connectionKind;
    // The functions below capture copies of the model, kind and mask, not a reference to info, so
    // the record may outlive the row it was made from.
    const TZORVModel model = info.model;
    t->deviceConstructor = [model]() -> TEDevice* {
        switch (model) {
        case TZORVModel::ZW1: return new TEDeviceZW1;
        case TZORVModel::ZW2: return new TEDeviceZW2;
        case TZORVModel::ZW3: return new TEDeviceZW3;
        case TZORVModel::ZD1: return new TEDeviceZD1;
        case TZORVModel::ZD2: return new TEDeviceZD2;
        case TZORVModel::ZD3: return new TEDeviceZD3;
        }
        return nullptr;
    };
    t->hooks[TEDeviceIdentifyMFD::kMeasureListHook] = []() -> void* { return new TMeasureListMFD; };
    // The library is asked when the hook runs, not when the record is made, so a kind registered
    // later is still found. The new scheme passes to the caller only if it is of the family's
    // class; otherwise it is deleted here and the hook returns null.
    t->hooks[kShemeHook] = [kind]() -> void* {
        auto library = GetApplicationEmbeddedShemes();
        if (!library || !library->KindById(kind)) return nullptr;
        std::unique_ptr<TEmbeddedSheme> made = library->NewSheme(kind);
        return dynamic_cast<TEDeviceZORVSheme*>(made.get()) ? made.release() : nullptr;
    };
    const std::uint32_t mask = info.channelMask;
    t->hooks[kQueryHook] = [mask]() -> void* { return new TEDeviceZORVQuery(mask); };
    return t;
}

TEDeviceZORVModel::TEDeviceZORVModel(const TZORVModelInfo& info, QObject* parent)
    : TEDeviceZORV(parent), m_info(info)
{
    // 120 sets bits 3 to 6; the downhole 248 sets bit 7 as well.
    channelMask = info.channelMask;
    auto identity = zorvmodel::MakeIdentify(info);
    // MakeIdentify leaves the factory unset, so it is carried over from the current identity
    // before SetIdentity replaces that.
    identity->factory = Identity().factory;
    SetIdentity(std::move(identity));
}

TDeviceTimeOuts TEDeviceZORVModel::GetTimeOuts() const
{
    TDeviceTimeOuts t;
    // Stops at the end of the shorter array, so neither is overrun if their lengths differ.
    for (size_t i = 0; i < m_info.timeouts.size() && i < t.words.size(); ++i) t.words[i] = m_info.timeouts[i];
    return t;
}

void RegisterGaugeModels_ZORV()
{
    RegisterStrings_Gauge();
    // Without a scheme library the device types are still registered; their scheme hook returns
    // null until a library with the kind exists.
    if (auto library = GetApplicationEmbeddedShemes()) RegisterShemeKinds_ZORV(*library);
    auto devices = GetApplicationDevices();
    for (const TZORVModelInfo& m : zorvmodel::Models())
        if (!devices->FindType(m.subclass)) devices->RegisterType(zorvmodel::MakeIdentify(m));
}
