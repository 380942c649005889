/*
 * Drives a gauge download without a window: checks that the gauge can be read, reads its
 * directory, marks entries against the stored files, then reads, stores and re-checks the selected
 * ones in turn. Selection, busy and stored state are flag bits on the entries, which is how the
 * free functions and the class share them. The storage works from an identity copy and a source
 * record that prepareSource refills before entries are compared or saved. The gauge can vanish
 * during a command, so it is held by a QPointer and tested again after a read.
 */
#include "unitStorage_Download.h"

#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Sensor.h"
#include "unitSensors_Ids.h"
#include "unitStorage_MeasureMFD.h"
#include "unitStorage_Strings.h"
#include "unitStorage_MFD_Codes.h"

#include <QFileInfo>

namespace download {

QString ActionText(const TMeasure* m)
{
    using namespace storagestring;
    if (!m) return StorageText(kNoEntry);
    const QString dot = QStringLiteral(". ");
    if (m->IsStored()) {
        // Selection is tested first: a stored entry that needs download but is not selected still
        // reads as skip. Selected, it reads append when the gauge holds more and reload otherwise.
        const int tail = !m->IsSelected() ? kSkip : m->IsNeedsDownload() ? kAppend : kReload;
        return StorageText(kInSystem) + dot + StorageText(tail);
    }
    return StorageText(kNew) + dot + StorageText(m->IsSelected() ? kLoad : kSkip);
}

QString ErrorText(int code, savefailure::TKind why)
{
    QString text = StorageText(storagestring::kError) + QLatin1Char('\r') + StorageText(storagestring::kCode) +
                   QString::number(code);
    // 0 stands for "no text for this kind", so Unknown and any unlisted kind leave the message at
    // two lines.
    const int reason = why == savefailure::TKind::DiskFull       ? storagestring::kDiskFull
                       : why == savefailure::TKind::NoPermission ? storagestring::kNoPermission
                       : why == savefailure::TKind::ReadOnly     ? storagestring::kReadOnly
                                                                 : 0;
    if (reason != 0) text += QLatin1Char('\r') + StorageText(reason);
    return text;
}

QString AbandonedText(int stored)
{
    return StorageText(storagestring::kAbandoned) + QLatin1Char('\r') + StorageText(storagestring::kKept) +
           QString::number(stored);
}

QString OutcomeText(bool wasStored, bool wasGrown, int code, savefailure::TKind why)
{
    // Both flags must describe the entry before the download. A stored entry read again without
    // growth counts as "stored", not "appended".
    if (code == 0) return wasStored && wasGrown ? QStringLiteral("appended") : QStringLiteral("stored");
    if (code == -100) return QStringLiteral("abandoned");
    return QStringLiteral("failed: ") + ErrorText(code, why).replace(QLatin1Char('\r'), QStringLiteral("; "));
}

void SelectAll(TMeasureList& list)
{
    for (int i = 0; i < list.Count(); ++i) list.Get(i)->Set(TMeasure::kSelected);
}

void UnselectAll(TMeasureList& list)
{
    for (int i = 0; i < list.Count(); ++i) list.Get(i)->Unset(TMeasure::kSelected);
}

// Overwrites whatever selection was there before. For a new entry, a complete stored one and a
// grown stored one, rows 0 and 2 end up selected and 2 is returned.
int SelectNew(TMeasureList& list)
{
    int last = -1;
    for (int i = 0; i < list.Count(); ++i) {
        TMeasure* m = list.Get(i);
        const bool select = !m->IsStored() || m->IsNeedsDownload();
        if (select) {
            m->Set(TMeasure::kSelected);
            last = i;
        } else {
            m->Unset(TMeasure::kSelected);
        }
    }
    return last;
}

int MarkEntry(TMeasureStorageMFD& storage, TMeasureMFD* entry)
{
    if (!entry) return mfdcode::kMissing;
    // Attach has to accept the entry before CheckStored can compare it. When it refuses, the flags
    // are forced here, so the entry is offered for a full download instead of keeping an outdated
    // Stored mark.
    const int rc = storage.Attach(std::any(entry));
    if (rc != 0) {
        entry->Unset(TMeasure::kStored);
        entry->Set(TMeasure::kSelected | TMeasure::kNeedsDownload);
        return rc;
    }
    return storage.CheckStored();
}

}  // namespace download

// qobject_cast gives null both for no device and for a device of another class; m_given keeps the
// two apart, so Check can answer -1 or -2. The identity is cloned, so it stays usable after the
// gauge is gone.
TZORVDownload::TZORVDownload(TEDevice* device, std::shared_ptr<IApplicationDB> db)
    : m_device(qobject_cast<TEDeviceZORV*>(device)), m_db(db), m_storage(db), m_given(device != nullptr)
{
    if (m_device) {
        m_identity = m_device->Identity().Clone();
        m_identity->factory = m_device->factory;
    }
}

TZORVDownload::~TZORVDownload() = default;

TEDeviceZORV* TZORVDownload::Device() const { return m_device.data(); }

TMeasureListMFD* TZORVDownload::List() const { return m_device ? m_device->MeasureList() : nullptr; }

void TZORVDownload::message(const QString& text)
{
    if (OnMessage) OnMessage(text);
}

// The first failing condition decides the code, so the order of the tests is the order of the
// reports. The pointers prepareSource and the sensor tests dereference are checked above them.
int TZORVDownload::Check()
{
    if (!m_given) return kNotDevice;
    if (!m_device) return kNotGauge;
    TEDeviceZORV& d = *m_device;
    if (d.Identity().model.guid.isNull()) return kNoIdentification;
    if (d.factory == TFactoryParams()) return kNoFactory;
    if (!d.MeasureList()) return kNoMeasureList;
    if (!d.CurrentSheme()) return kNoSheme;
    prepareSource();
    // prepareSource attaches these same two objects but drops the codes; they are attached again
    // to report a refusal. The casts matter because std::any remembers the exact pointer type it
    // was given.
    if (const int rc = m_storage.Attach(std::any(static_cast<const TEDeviceIdentify*>(m_identity.get()))); rc != 0) return rc;
    if (const int rc = m_storage.Attach(std::any(static_cast<const TZORVGaugeSource*>(&m_source))); rc != 0) return rc;
    const TSensor* t = d.sensors.FindByKind(sensorkind::kT);
    const TSensor* p = d.sensors.FindByKind(sensorkind::kP);
    if (!d.sensors.FindByKind(sensorkind::kPWR)) return kNoPWR;
    if (!d.sensors.FindByKind(sensorkind::kRTC)) return kNoRTC;
    if (!t) return kNoT;
    if (!p) return kNoP;
    // The HR sensor is required only when bit 128 of the mask is set: mask 131 (128 + 3) needs it,
    // mask 3 does not.
    if ((d.ChannelMask() & 128) && !d.sensors.FindByKind(sensorkind::kHR)) return kNoHR;
    if (!t->table || !p->table) return kNoTables;
    return 0;
}

// Takes the values that can change between operations afresh from the gauge, so call it before
// each comparison or save. Without a device it leaves the previous source untouched.
void TZORVDownload::prepareSource()
{
    if (!m_device) return;
    TEDeviceZORV& d = *m_device;
    m_identity->factory = d.factory;
    // Points into the device object itself, which is why DeviceRemoved resets it.
    m_source.sensors = &d.sensors;
    m_source.validSensor = d.ChannelMask();
    m_source.writePosition = d.WritePosition();
    // The bindings as the gauge holds them: its IDs, captioned by the locations.
    const auto stored = [](const std::vector<TDictItem>& items, size_t i) {
        // A binding the gauge does not hold becomes a default item: with two object items, area
        // and brush are filled and pore stays default.
        return i < items.size() ? TMeasureInfoItem{std::int32_t(items[i].ID), items[i].Caption} : TMeasureInfoItem{};
    };
    const std::vector<TDictItem> owner = d.OwnerItems(), object = d.ObjectItems();
    m_source.shop = stored(owner, 0);
    m_source.crew = stored(owner, 1);
    m_source.area = stored(object, 0);
    m_source.brush = stored(object, 1);
    m_source.pore = stored(object, 2);
    m_storage.Attach(std::any(static_cast<const TEDeviceIdentify*>(m_identity.get())));
    m_storage.Attach(std::any(static_cast<const TZORVGaugeSource*>(&m_source)));
}

int TZORVDownload::ReadDirectory()
{
    TMeasureListMFD* list = List();
    if (!list || m_running) return -1;
    m_running = true;
    prepareSource();
    QPointer<TEDeviceZORV> device = m_device;
    TOperationScope scope(device, &Context);
    device->StopPolling();
    // Runs inside the command below, once per arriving entry. Entries are appended, so the newest
    // is at Count() - 1; it is marked before OnEntry so that the window already sees its final
    // flags.
    list->OnEntryAdded = [this, list](TMeasureMFD* entry) {
        const int index = list->Count() - 1;
        download::MarkEntry(m_storage, entry);
        if (OnEntry) OnEntry(index, entry);
        if (OnFocus) OnFocus(index);
    };
    const int rc = device->ExecuteCommand(501);
    // The device may have been destroyed during the command, and its list with it, so the list is
    // fetched again rather than used through the old pointer. The handler must go because it
    // captures this object.
    if (device) {
        if (TMeasureListMFD* still = device->MeasureList()) still->OnEntryAdded = nullptr;
        device->ResumePolling();
    }
    m_running = false;
    if (OnFocus && device && device->MeasureList()) {
        // Focus falls on the first selected entry, or on row 0 when none is selected.
        int first = 0;
        TMeasureListMFD* l = device->MeasureList();
        for (int i = 0; i < l->Count(); ++i)
            if (l->Get(i)->IsSelected()) {
                first = i;
                break;
            }
        OnFocus(first);
    }
    return rc;
}

TDownloadSummary TZORVDownload::Download()
{
    TDownloadSummary summary;
    if (!m_device || !List() || m_running) {
        // Only a vanished gauge is reported as lost; a missing list or an operation already
        // running gives an all-zero summary.
        summary.deviceLost = !m_device;
        return summary;
    }
    m_running = true;
    QPointer<TEDeviceZORV> device = m_device;
    TOperationScope scope(device, &Context);
    device->StopPolling();
    // The gauge's folder and ".config" exist before its first measurement is stored (the user's
    // names in an existing ".config" are kept).
    if (const auto db = m_db ? m_db : GetApplicationDB()) {
        const TdbIdentity identity = DbIdentityOf(*m_identity);
        db->RegisterDevice(&identity);
    }
    // The end is tested inside the loop, because the device, its list and the count are looked up
    // anew for each entry.
    for (int i = 0;; ++i) {
        // DeviceRemoved() forgets the device: the next entry is not tried even when the object lives.
        if (!device || !m_device) {
            summary.deviceLost = true;
            break;
        }
        TMeasureListMFD* list = device->MeasureList();
        if (!list || i >= list->Count()) break;
        TMeasureMFD* entry = list->Item(i);
        if (OnFocus) OnFocus(i);
        if (!entry || !entry->IsSelected()) {
            ++summary.skipped;
            continue;
        }
        entry->Set(TMeasure::kBusy);
        // Reset per entry, so a failed read is not reported with the disk reason of an earlier
        // entry.
        m_lastFailure = savefailure::TKind::Unknown;
        std::uint32_t index = std::uint32_t(i);
        int rc = device->SetCommandValue(502, &index);
        if (rc == 0) rc = device->ExecuteCommand(502);
        if (!device || !m_device) {  // unplugged while reading: the entry went with the device's list
            summary.deviceLost = true;
            // A lost gauge must not look like success, so a 0 from the command is reported as -1.
            if (OnEntryDone) OnEntryDone(i, rc != 0 ? rc : -1);
            break;
        }
        if (rc == 0) {
            prepareSource();
            // The size of a measurement still recording is what was read of it: a write position
            // polled before the read is older (smaller), and one polled after it counts bytes this
            // file does not hold. Either would make the stored copy look shorter or longer than
            // the directory entry it was read for, and the next download append it again.
            m_source.writePosition = std::uint32_t(entry->RawImage.Size());
            // Drops the chunks left by the previous entry before this one is built.
            m_storage.Chunks.Clear();
            rc = m_storage.Attach(std::any(entry));
            if (rc == 0) {
                rc = m_storage.SaveFromRaw();
                m_lastFailure = StoreFailure(rc);
            }
            if (rc == 0) {
                // 1 (the gauge already holds more) is no error of this download; any other code is.
                const int check = m_storage.CheckStored();
                // With 1 the selection is left as it is, rc stays 0 and the entry still counts as
                // stored.
                if (check == 0) entry->Unset(TMeasure::kSelected);
                if (check != 0 && check != mfdcode::kNeedsDownload) rc = check;
            }
        }
        // Done on success and failure alike, after the save has used the bytes, so images do not
        // pile up over a long list.
        entry->ClearRawImage();
        entry->Unset(TMeasure::kBusy);
        if (OnEntryDone) OnEntryDone(i, rc);
        if (rc == 0) {
            ++summary.stored;
            continue;
        }
        // Abandoning is not counted as a failure, and the entries after this one keep their
        // selection.
        if (rc == -100) {
            summary.abandoned = true;
            message(download::AbandonedText(summary.stored));
            break;
        }
        ++summary.failed;
        entry->Set(TMeasure::kSelected);
        message(download::ErrorText(rc, m_lastFailure));
    }
    if (OnFocus) OnFocus(0);
    if (device && m_device) device->ResumePolling();
    m_running = false;
    return summary;
}

savefailure::TKind TZORVDownload::StoreFailure(int rc) const
{
    // A cache that could not be written is told by its folder (the file beside it was written).
    if (rc == mfdcode::kCacheWrite)
        return savefailure::Classify(QFileInfo(m_storage.FileName).absolutePath(), QFileDevice::NoError, {});
    // The container's save codes: the reason the system gave for its file.
    if (rc <= storagecode::kFileError && rc >= storagecode::kChunkHeadShort) return m_storage.SaveFailure();
    return savefailure::TKind::Unknown;
}

// Clearing m_device also stops a running Download at its next test, even while its local pointer
// still finds the object alive.
void TZORVDownload::DeviceRemoved()
{
    m_device.clear();
    m_source.sensors = nullptr;
}
