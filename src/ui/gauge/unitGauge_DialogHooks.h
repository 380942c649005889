#pragma once
// What the gauge dialog and the download dialog ask from outside: the choices the operator makes
// in other windows (a scheme from the library, the clock value, a location, a firmware file), the
// windows other groups build (the run-to-work wizard, the firmware update), a yes/no question and
// what follows a download. Each has a default that opens the real window; tests and the screens
// tour replace them.
#include <QDateTime>
#include <QString>

#include <functional>

class QDialog;
class QWidget;
class TEDevice;
class TEDeviceZORV;
class TEDeviceZORVSheme;
struct TLocationObjectData;
struct TLocationOwnerData;

namespace gaugedialog {

struct THooks {
    // A scheme of the gauge's kind from the scheme library (not owned); none when cancelled.
    std::function<TEDeviceZORVSheme*(QWidget* parent, TEDeviceZORV* device)> chooseSheme;
    // The clock dialog: false when cancelled; `useSystem` when the system clock was chosen.
    std::function<bool(QWidget* parent, QDateTime& value, bool& useSystem)> askClock;
    std::function<bool(QWidget* parent, TLocationObjectData& chosen)> pickObject;
    std::function<bool(QWidget* parent, TLocationOwnerData& chosen)> pickOwner;
    // The firmware file ("" when cancelled).
    std::function<QString(QWidget* parent)> chooseFirmwareFile;
    // The run-to-work wizard.
    std::function<void(QWidget* parent, TEDevice* device)> runToWork;
    // Updates the gauge's firmware from a file: 0 done, -200 refused by the operator, else a failure.
    std::function<int(QWidget* parent, TEDevice* device, const QString& file)> updateFirmware;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget* parent, const QString& question)> askYesNo;
    // Runs a prepared dialog modally (tests replace it and drive the dialog themselves).
    std::function<void(QDialog& dialog)> runModal;
    // After a download dialog closed: the dictionary and the measurement list refresh.
    std::function<void()> afterDownload;
};

// The hooks in force; empty members fall back to the defaults below.
THooks& Hooks();

TEDeviceZORVSheme* ChooseSheme(QWidget* parent, TEDeviceZORV* device);
bool AskClock(QWidget* parent, QDateTime& value, bool& useSystem);
bool PickObject(QWidget* parent, TLocationObjectData& chosen);
bool PickOwner(QWidget* parent, TLocationOwnerData& chosen);
QString ChooseFirmwareFile(QWidget* parent);
void RunToWork(QWidget* parent, TEDevice* device);
int UpdateFirmware(QWidget* parent, TEDevice* device, const QString& file);
bool AskYesNo(QWidget* parent, const QString& question);
void RunModal(QDialog& dialog);
void AfterDownload();

// A gauge whose scheme was never read (none with tasks at connection) has no scheme object yet; the
// windows read it (polling paused) before they check the gauge. 0, or the read's code.
int ReadShemeWhenMissing(TEDevice* device);

// "su_mode" or "calibrate_mode" is on.
bool ServiceLevel();
// A number grouped by three digits with "`" between the groups ("1`234`567").
QString Grouped(std::int64_t value);
// A built-in text through the current language.
QString Tr(const char* text);

}  // namespace gaugedialog
