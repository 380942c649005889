#pragma once
// The firmware update from the operator's side: choose the file, confirm, run the update with the
// progress window and its abort button ("Прервать обновление?" is asked here), and report the
// outcome in words. The update itself is the device's (TEDeviceMFD::UpdateFirmware).
#include <QString>

#include <functional>

class QWidget;
class TEDevice;

namespace firmwareui {

// The operator's choices and the boxes; tests and the screens tour replace them. Empty members
// open the real windows.
struct THooks {
    // The firmware file ("" when cancelled).
    std::function<QString(QWidget* parent)> chooseFile;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget* parent, const QString& question)> askYesNo;
    // The outcome: `ok` an information box, else an error box.
    std::function<void(QWidget* parent, bool ok, const QString& text)> report;
};
THooks& Hooks();

// Runs the update of `device` from `file` with the abort question in force; the device's result
// (firmware::kOk, ...). The device may be freed meanwhile: then -1.
int RunFirmwareUpdate(QWidget* parent, TEDevice* device, const QString& file);

// The whole operation: asks for the file, confirms, stops polling, runs the update, reports the
// result text and resumes polling after a failure (not after an abandoned update, which may leave
// the gauge in its loader). True when the new program was activated.
bool ShowFirmwareUpdate(QWidget* parent, TEDevice* device);

// The confirmation asked before the update starts.
QString ConfirmText(const QString& file);

}  // namespace firmwareui
