#pragma once
// The download of a gauge's measurements, without windows: the entry states and their "Действия"
// texts, the selection rules, the directory read with each entry compared against the stored
// files, and the per-entry chain (read the image, store it, compare again). The download dialog
// (and vorlane-cli) drive it and show what it reports.
#include "unitApplicationDB.h"
#include "unitCore_Operation.h"
#include "unitCore_SaveFailure.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitStorage_ZORV_Convert.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TEDevice;
class TEDeviceZORV;
class TMeasure;
class TMeasureList;
class TMeasureMFD;
class TMeasureListMFD;

namespace download {

// The "Действия" text of an entry: "Есть в системе. Не загружать|Дописать|Перезагрузить" for a
// stored one, "Новое. Загрузить|Не загружать" otherwise, "?NIL" without an entry.
QString ActionText(const TMeasure* measure);
// "Ошибка в работе" + "\r" + "Код: " + code, and when the store could not be written for a reason
// the system named, "\r" and that reason ("Недостаточно места на диске", "Нет прав на запись в
// папку хранилища", "Диск хранилища доступен только для чтения").
QString ErrorText(int code, savefailure::TKind why = savefailure::TKind::Unknown);
// "Отказ от выгрузки" + "\r" + "Сохранено измерений: " + the entries this download stored (they
// stay in the system; the one being read is not stored).
QString AbandonedText(int stored);

// What a download did with an entry it tried, for a report after it: "stored", "appended" (a
// stored copy that had grown on the gauge), "abandoned" (-100) or "failed: " + the error text with
// its lines joined by "; ". `wasStored` / `wasGrown`: the entry's Stored / NeedsDownload before.
QString OutcomeText(bool wasStored, bool wasGrown, int code, savefailure::TKind why = savefailure::TKind::Unknown);

void SelectAll(TMeasureList& list);
void UnselectAll(TMeasureList& list);
// Stored entries get Selected = NeedsDownload, the others Selected. The index of the last entry
// selected, or -1 when none is (the caller focuses row 0 and shows "Новых измерений нет").
int SelectNew(TMeasureList& list);

// Marks a directory entry against the stored files: an entry with a wrong magic is Selected and
// NeedsDownload and not Stored; otherwise CheckStored decides. The code of Attach or CheckStored.
int MarkEntry(TMeasureStorageMFD& storage, TMeasureMFD* entry);

}  // namespace download

// What a download did.
struct TDownloadSummary {
    int stored = 0;      // entries read and stored
    int failed = 0;      // entries that ended with an error (they stay selected)
    int skipped = 0;     // entries not selected
    bool abandoned = false;  // the operator abandoned (-100): the rest was not tried
    bool deviceLost = false; // the gauge went away
};

class TZORVDownload {
public:
    // Opening checks of the dialog.
    static constexpr int kNotDevice = -1, kNotGauge = -2, kNoIdentification = -3, kNoFactory = -4,
                         kNoMeasureList = -5, kNoSheme = -6, kNoPWR = -11, kNoRTC = -12, kNoT = -13,
                         kNoP = -14, kNoHR = -15, kNoTables = -101;

    // `device` is not owned; without a database the process's one is used.
    explicit TZORVDownload(TEDevice* device, std::shared_ptr<IApplicationDB> db = {});
    ~TZORVDownload();

    // The dialog's checks before it shows: 0, a check's code, or the storage's Attach code.
    int Check();
    // Reads the directory (polling paused meanwhile); each entry is marked as it arrives.
    // The command's code (0 on success).
    int ReadDirectory();
    // Downloads the selected entries in list order (polling paused meanwhile).
    TDownloadSummary Download();
    // The gauge went away: everything that touches it stops.
    void DeviceRemoved();

    TEDeviceZORV* Device() const;
    TMeasureListMFD* List() const;
    TMeasureStorageMFD& Storage() { return m_storage; }
    bool Running() const { return m_running; }
    // Why the last entry that ended with an error could not be stored, when its file could not be
    // written for a reason the system named (Unknown otherwise: the gauge, the decoding, ...).
    savefailure::TKind LastFailure() const { return m_lastFailure; }

    // Where the gauge's commands show their progress and how the operator stops a read: the
    // window's panel and question, the CLI's terminal line and Ctrl-C. Empty: no progress, no abort.
    TOperationContext Context;

    // What a window shows.
    std::function<void(int index)> OnFocus;                  // an entry becomes current
    std::function<void(int index, TMeasureMFD*)> OnEntry;    // an entry was added by the directory read
    std::function<void(int index, int code)> OnEntryDone;    // an entry's chain ended (0 or its code)
    std::function<void(const QString& text)> OnMessage;      // a message the window shows

private:
    void prepareSource();
    // Why SaveFromRaw's `rc` left the file unstored, when the store's folder or disk is the cause.
    savefailure::TKind StoreFailure(int rc) const;
    void message(const QString& text);

    QPointer<TEDeviceZORV> m_device;
    std::shared_ptr<IApplicationDB> m_db;
    std::unique_ptr<TEDeviceIdentify> m_identity;  // the gauge's identification with its factory parameters
    TZORVGaugeSource m_source;
    TMeasureStorageMFD m_storage;
    bool m_given = false;  // a device object was handed over
    savefailure::TKind m_lastFailure = savefailure::TKind::Unknown;
    bool m_running = false;
};
