// `vorlane-cli devices`: search the USB connection points for gauges and list what answered;
// `info`: connect one, run its parameter script and print its information tree;
// `path parse PATH`: the device-interface path parser's record.
// With --virtual[=BENCH] they run on the virtual gauge bench instead of USB.
#include "unitCli_Command.h"

#include "UsbBackend.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEmbedded_Device_Helper_Info.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_MFD.h"
#include "unitEmbedded_Master.h"
#include "unitProc_DBCC.h"
#include "unitSensors_Register.h"
#include "unitSim_Control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>

namespace {

// The gauge models as the family registers them; used only while no model has registered itself
// (the gauge driver's registration replaces this).
struct TModelRow {
    TEGUID model;
    // Chooses which of the two group GUIDs the model is registered under.
    bool wellhead;
    const char* shortName;
    const char* name;
    // Becomes the connectionKind of the registered type.
    std::uint8_t kind;
};
// The names are stored as UTF-8 bytes and have to be read with fromUtf8, because they hold
// Cyrillic letters.
const TModelRow kModels[] = {
    {TEGUID(0xBE526075, 0x60D9, 0x409C, {0x96, 0x15, 0xED, 0x37, 0x41, 0xCF, 0x95, 0x1C}), true, "ЗВ-1", "ЗВ-Каст 1", 3},
    {TEGUID(0x774901F2, 0x0187, 0x428F, {0x91, 0x58, 0x4B, 0x4C, 0x92, 0xEA, 0x1F, 0xD6}), true, "ЗВ-2", "ЗВ-Каст 2", 3},
    {TEGUID(0x127C6AD5, 0xEB87, 0x46BF, {0xBA, 0x66, 0x2C, 0x4E, 0xD2, 0xF4, 0x84, 0x9D}), true, "ЗВ-3", "ЗВ-Каст 3", 3},
    {TEGUID(0x90B7F236, 0x1530, 0x4DDD, {0x81, 0xC8, 0xAC, 0x48, 0x45, 0xDA, 0x04, 0xFD}), false, "ЗД-1", "ЗД-Каст 1", 2},
    {TEGUID(0x0D066D4A, 0xB762, 0x4D8E, {0xAF, 0xCB, 0x37, 0x83, 0xCA, 0x40, 0x05, 0xC2}), false, "ЗД-2", "ЗД-Каст 2", 1},
    {TEGUID(0xE6984FEE, 0x800E, 0x445A, {0x82, 0x2F, 0x71, 0xB2, 0x76, 0xBE, 0x1C, 0xFA}), false, "ЗД-3", "ЗД-Каст 3", 1},
};

// Does nothing once a single type is registered, so these rows never mix with a driver's own and a
// second call adds nothing. This makes the order important: cmdInfo registers the gauge family's
// models before PrepareBackend leads here.
void RegisterFallbackModels()
{
    auto devices = GetApplicationDevices();
    if (devices->TypeCount() > 0) return;
    for (const TModelRow& m : kModels) {
        auto t = std::make_unique<TEDeviceIdentifyMFD>(TEDeviceMFD::MasterGuid());
        t->master.name = QStringLiteral("MultiFunctional Device");
        t->group = {m.wellhead ? TEGUID(0x9F5442E8, 0x052D, 0x46B2, {0x97, 0x26, 0xEA, 0x39, 0x3F, 0x9B, 0x7B, 0x67})
                               : TEGUID(0x4E3A978D, 0x0EE3, 0x4B6B, {0xB6, 0x18, 0xBC, 0x1A, 0xBB, 0x99, 0x34, 0xD0}),
                    QStringLiteral("Манометр-термометр")};
        t->model = {m.model, QString::fromUtf8(m.shortName)};
        t->vendor.name = QStringLiteral("Кервит");
        t->name.Name = QString::fromUtf8(m.name);
        t->name.ShortName = QString::fromUtf8(m.shortName);
        t->linkClass = 3;
        t->connectionKind = m.kind;
        // These types build the plain TEDeviceMFD. For such a device the cast to TEDeviceZORV in
        // cmdInfo gives null, and the poll round is skipped.
        t->deviceConstructor = [] { return static_cast<TEDevice*>(new TEDeviceMFD); };
        devices->RegisterType(std::move(t));
    }
}

// --virtual[=BENCH] installs the bench; otherwise USB (libusb) must work. false after ctx.fail.
bool PrepareBackend(const TCliContext& ctx, int* rc)
{
    // The registrations come before the choice of backend, so the bench and USB start with the
    // same sensors, masters and models.
    RegisterEmbeddedSensorModels();
    GetApplicationMasters();
    RegisterFallbackModels();
    if (ctx.hasOption(QStringLiteral("virtual"))) {
        QString warning, error;
        auto bench = vsim::InstallVirtualBench(ctx.option(QStringLiteral("virtual")), {}, &warning, &error);
        if (!bench) {
            *rc = ctx.fail(QStringLiteral("virtual bench: %1").arg(error));
            return false;
        }
        // Held back with --json, where an extra line would break the document for a program
        // reading it.
        if (!warning.isEmpty() && !ctx.json) ctx.print(QStringLiteral("warning: %1").arg(warning));
        return true;
    }
    if (!GetConnectionHelperUSB().IsAvailable()) {
        *rc = ctx.fail(QStringLiteral("USB is not available: %1").arg(GetConnectionHelperUSB().LastLoadError()));
        return false;
    }
    return true;
}

// Lets pending events run and then finishes deferred deletions. The second call is needed because
// processEvents does not deliver DeferredDelete events, so objects released with deleteLater could
// otherwise stay alive until the program ends.
void Flush()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The connection kinds asked for (--kinds=usb,1wire,manch5; all by default); false after ctx.fail.
bool KindPoints(const TCliContext& ctx, TDeviceSocketParamList& points, int* rc, bool all = false);

// Gives only the kinds of the points the option stands for. The list is filled after the whole
// option has been accepted, so a refusal leaves it untouched.
bool AskedKinds(const TCliContext& ctx, QList<std::uint8_t>* asked, int* rc)
{
    TDeviceSocketParamList points;
    if (!KindPoints(ctx, points, rc)) return false;
    for (int i = 0; i < points.Count(); ++i) asked->append(points.Item(i)->connectionKind);
    return true;
}

// The points of the connection kinds asked for (--kinds=usb,1wire,manch5; all by default).
bool KindPoints(const TCliContext& ctx, TDeviceSocketParamList& points, int* rc, bool all)
{
    const QStringList kinds = ctx.option(QStringLiteral("kinds"), QStringLiteral("usb,1wire,manch5")).split(QLatin1Char(','));
    if (all) {
        // Checked, then every kind in the fixed order: a gauge keeps the number the other commands use.
        TDeviceSocketParamList checked;
        if (!KindPoints(ctx, checked, rc)) return false;
        // An empty context has no --kinds, so the call below takes the default list, and with
        // `all` false it goes no deeper. With --kinds=manch5 the caller still gets three points:
        // usb, 1wire, manch5.
        TCliContext everything;
        return KindPoints(everything, points, rc);
    }
    // Points are added as the names are read: for "usb,abc" the USB point is already in the list
    // when false is returned, so a caller must not use the list after a failure.
    for (const QString& k : kinds) {
        // Spaces and capitals are accepted, so " USB" works. A trailing comma leaves an empty
        // name, which is refused as unknown.
        const QString kind = k.trimmed().toLower();
        // Zero marks an unknown name, which holds only while none of the kind constants is zero.
        std::uint8_t code = kind == QLatin1String("usb") ? ckUSB : kind == QLatin1String("1wire") ? ckOneWire
                          : kind == QLatin1String("manch5") ? ckManchester5 : 0;
        if (!code) {
            *rc = ctx.fail(QStringLiteral("unknown connection kind '%1' (usb, 1wire, manch5)").arg(k));
            return false;
        }
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = kLinkClassUSB;
        p->connectionKind = code;
        p->selected = true;
        p->path = ConnectionKindText(code);
        points.Add(std::move(p));
    }
    return true;
}

// The index is the place in the full list of found gauges, the number `info --device` takes. The
// identity must be set; the point may be missing, and then the kind comes from the identity and
// the path is empty.
QJsonObject EntryJson(int index, const TEDeviceLocate& e)
{
    const TEDeviceIdentify& id = *e.identity;
    return QJsonObject{{"index", index},
                       {"model", id.model.name},
                       {"modelGuid", id.model.guid.toString()},
                       {"typeCode", QStringLiteral("%1").arg(id.factory.typeCode, 8, 16, QLatin1Char('0')).toUpper()},
                       {"serial", qint64(id.factory.serial)},
                       {"address", qint64(id.factory.address)},
                       {"board", id.factory.board.Text()},
                       {"software", id.factory.software.Text()},
                       {"softwareDate", id.factory.SoftwareDateText()},
                       {"connectionKind", e.point ? e.point->connectionKind : id.connectionKind},
                       {"path", e.point ? e.point->path : QString()}};
}

// Searches every kind whatever --kinds says, so that numbers agree between commands. A refused
// --kinds gives -1 with the exit code in rc; otherwise the manager's own result is returned.
int Locate(const TCliContext& ctx, TEDeviceLocateList& list, int* rc)
{
    TDeviceSocketParamList points;
    if (!KindPoints(ctx, points, rc, true)) return -1;
    auto manager = GetConnectDevices();
    return manager->LocatePoints(points, list);
}

// Calls itself for the children. A group has no "value" key at all, which tells it from a reading
// that is null, and "items" appears only where there are children.
QJsonArray TreeJson(const TDataInfoList& items)
{
    QJsonArray out;
    for (int i = 0; i < items.Count(); ++i) {
        const TDataInfoItem* it = items.Item(i);
        QJsonObject o{{"id", it->id}, {"caption", it->caption}};
        // A value the gauge did not give is null, not the text that stands for it.
        if (it->kind != TDataInfoItem::kGroup)
            o["value"] = TEDeviceHelperInfo::HasReading(it) ? QJsonValue(TEDeviceHelperInfo::ValueText(it)) : QJsonValue();
        if (it->Children().Count() > 0) o["items"] = TreeJson(it->Children());
        out.append(o);
    }
    return out;
}

// Prints depth first, two spaces a level, so an item at depth 2 is indented by four. Unlike the
// JSON, a missing reading is shown here by the text that stands for it.
void PrintTree(const TCliContext& ctx, const TDataInfoList& items, int depth)
{
    for (int i = 0; i < items.Count(); ++i) {
        const TDataInfoItem* it = items.Item(i);
        QString line = QString(depth * 2, QLatin1Char(' ')) + it->caption;
        if (it->kind != TDataInfoItem::kGroup) line += QStringLiteral(": ") + TEDeviceHelperInfo::ValueText(it);
        ctx.print(line);
        PrintTree(ctx, it->Children(), depth + 1);
    }
}

}  // namespace

VORLANE_CLI_COMMAND(cmdDevices, "devices", "[--kinds=usb,1wire,manch5] [--virtual[=BENCH]] [--json]",
                    "Search the connection points for gauges and list them with their identity")
{
    int rc = 0;
    if (!PrepareBackend(ctx, &rc)) return rc;
    QList<std::uint8_t> asked;
    if (!AskedKinds(ctx, &asked, &rc)) return rc;
    TEDeviceLocateList list;
    const int found = Locate(ctx, list, &rc);
    if (found < 0) return rc;
    Flush();
    // Every kind is searched so that a gauge has the number --device takes; those asked for are shown.
    QList<int> shown;
    // The places in the full list are kept, not renumbered: of gauges on usb, 1wire and usb,
    // --kinds=1wire shows one gauge, with index 1.
    for (int i = 0; i < list.Count(); ++i) {
        const TEDeviceLocate* e = list.Item(i);
        if (asked.contains(e->point ? e->point->connectionKind : e->identity->connectionKind)) shown << i;
    }
    if (ctx.json) {
        QJsonArray a;
        for (int i : shown) a.append(EntryJson(i, *list.Item(i)));
        ctx.printJson(QJsonObject{{"count", int(shown.size())}, {"devices", a}});
    } else {
        ctx.print(QStringLiteral("Devices found: %1").arg(shown.size()));
        for (int i : shown) {
            const QJsonObject o = EntryJson(i, *list.Item(i));
            ctx.print(QStringLiteral("%1  %2  type %3  serial %4  software %5 (%6)  %7  %8")
                          .arg(i)
                          .arg(o["model"].toString().isEmpty() ? QStringLiteral("?") : o["model"].toString())
                          .arg(o["typeCode"].toString())
                          .arg(o["serial"].toInteger())
                          .arg(o["software"].toString(), o["softwareDate"].toString(),
                               ConnectionKindText(std::uint8_t(o["connectionKind"].toInt())), o["path"].toString()));
        }
    }
    return 0;
}

VORLANE_CLI_COMMAND(cmdInfo, "info", "[--device=N] [--kinds=...] [--virtual[=BENCH]] [--json]",
                    "Connect a gauge, read its parameters and print its information tree")
{
    int rc = 0;
    // The gauge family's own driver (not the plain register device) builds a gauge's tree.
    RegisterGaugeModels_ZORV();
    if (!PrepareBackend(ctx, &rc)) return rc;
    bool ok = true;
    // With no --device the first gauge found is taken. Text that is not a number clears ok and is
    // refused rather than read as 0.
    const int index = ctx.option(QStringLiteral("device"), QStringLiteral("0")).toInt(&ok);
    if (!ok || index < 0) return ctx.fail(QStringLiteral("bad --device (an index from `devices`)"));
    TEDeviceLocateList list;
    if (Locate(ctx, list, &rc) < 0) return rc;
    if (index >= list.Count()) return ctx.fail(QStringLiteral("no device %1 (%2 found)").arg(index).arg(list.Count()));

    auto manager = GetConnectDevices();
    // A QPointer turns null when the device is deleted, which may happen while events run during
    // connecting or waiting. That is why the device is tested again before later uses.
    QPointer<TEDevice> device = manager->CreateDevice(*list.Item(index)->identity);
    if (!device) return ctx.fail(QStringLiteral("the device could not be created"));
    TDevice* link = device->Link();
    // CopyFrom overwrites the whole point, so the type code the new device expects is saved and
    // put back. When it expects none, the located point's code stays.
    const std::uint32_t expected = link->Point().expectedTypeCode;
    link->Point().CopyFrom(*list.Item(index)->point);
    if (expected) link->Point().expectedTypeCode = expected;
    const int result = device ? device->Connect() : -1;
    // Taken before polling starts, so that it belongs with the result of Connect.
    const int status = device && device->Protocol() ? device->Protocol()->execute.status : 0;
    // Battery, clock, memory and readings come with the poll cycle: the tree is built after one
    // whole round, never from the values a connection starts with.
    if (auto* gauge = qobject_cast<TEDeviceZORV*>(device.data()); gauge && result == 0) {
        gauge->StartPolling();
        // The target is one round beyond the count at this moment: from 4 the wait ends at 5.
        const std::uint32_t target = gauge->PollRounds() + 1;
        // The lambda tests the device before it touches gauge, a plain pointer that would dangle
        // after a deletion. A vanished device ends the wait at once, and the last test turns that
        // into a failure.
        const bool polled = WaitUntil([&] { return !device || gauge->PollRounds() >= target; }, 30000) && device;
        // This way out skips the common ending, so it has to disconnect, free and flush by itself.
        if (!polled) {
            if (device) manager->DisconnectDevice(device);
            manager->FreeDevice(device);
            Flush();
            return ctx.fail(QStringLiteral("the gauge's poll cycle did not complete"));
        }
        gauge->StopPolling();
    }
    // The tree refers to the device's sensors: it is printed while the device is there.
    TEDeviceHelperInfo info;
    if (device) device->FillInfo(&info);
    // A failed connection is not an early exit: the result, the status and whatever the tree holds
    // are printed first, and the error follows after the device is released.
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"result", result}, {"status", status}, {"info", TreeJson(info.Items())}});
    } else {
        ctx.print(QStringLiteral("Result: %1 (status %2)").arg(result).arg(status));
        PrintTree(ctx, info.Items(), 0);
    }
    // The items go before the device is freed, because they refer to its sensors.
    info.Clear();
    if (device) manager->DisconnectDevice(device);
    manager->FreeDevice(device);
    Flush();
    // Reported last, so that a failed script still leaves the gauge disconnected and freed.
    if (result != 0) return ctx.fail(QStringLiteral("the parameter script failed: code %1, status %2").arg(result).arg(status));
    return 0;
}

VORLANE_CLI_COMMAND(cmdPathParse, "path parse", "PATH [--json]", "Parse a device-interface path")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("path parse PATH [--json]"), &rc)) return rc;
    GetApplicationMasters();
    const TDBCCDeviceInterface r = GetDBCC()->ParseDevicePath(ctx.args.at(0));
    // The record is built for an invalid path too: its fields are printed and only then does the
    // command fail. The two IDs are padded to four hexadecimal digits, so 4617 is written as 1209.
    const QJsonObject o{{"valid", r.Valid},
                        {"namespaceKind", r.NamespaceKind},
                        {"namespaceName", r.NamespaceName},
                        {"enumerator", r.Enumerator},
                        {"vendorId", QStringLiteral("%1").arg(r.VendorId, 4, 16, QLatin1Char('0')).toUpper()},
                        {"productId", QStringLiteral("%1").arg(r.ProductId, 4, 16, QLatin1Char('0')).toUpper()},
                        {"instance", r.Instance},
                        {"classGuid", r.ClassGuid.toString()},
                        {"className", r.ClassName},
                        {"knownClass", r.KnownClass}};
    if (ctx.json) {
        ctx.printJson(o);
    } else {
        // QJsonObject keeps its keys sorted, so the lines come in alphabetical order, not in the
        // order written above. The width of -14 pads on the right, one more than the longest key,
        // namespaceKind.
        for (auto it = o.begin(); it != o.end(); ++it)
            ctx.print(QStringLiteral("%1: %2").arg(it.key(), -14).arg(it.value().toVariant().toString()));
    }
    if (!r.Valid) return ctx.fail(QStringLiteral("the path does not parse"));
    return 0;
}

VORLANE_CLI_EXAMPLE("devices", "vorlane-cli devices --virtual");
VORLANE_CLI_EXAMPLE("info", "vorlane-cli info --device=1 --virtual");
VORLANE_CLI_EXAMPLE("path parse", "vorlane-cli path parse '\\\\?\\USB#VID_1209&PID_0001#21000001#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}'");
