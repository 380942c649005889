#pragma once
// Starting a gauge through the run-to-work wizard: the one call the gauge windows make.
#include <functional>

class QWidget;
class TEDevice;
class TfrmEDevice_MFD_ZORV_Dialog_RunToWork;

// Checks the device first; a failed check shows "Ошибка в работе" with its code and the wizard is
// not shown. True when the wizard started the gauge.
bool ShowRunToWork(QWidget* parent, TEDevice* device);

// How the wizard is run once made (tests and the screens tour drive it; default: exec()). The
// wizard is deleted when the hook returns.
using TRunToWorkHook = std::function<void(TfrmEDevice_MFD_ZORV_Dialog_RunToWork& wizard)>;
void SetRunToWorkHook(TRunToWorkHook hook);
