/*
 * Opens the run-to-work wizard for a device that passes runtowork::CheckDevice and tells the
 * caller whether the gauge was started. A failed check ends in an error box, with a separate text
 * for a gauge already in work.
 */
#include "unitRunToWork.h"

#include "unitEDevice_MFD_ZORV_Dialog_RunToWork.h"
#include "unitRunToWork_Logic.h"

#include "unitEDevice_MFD_ZORV.h"
#include "unitGauge_Strings.h"
#include "unitRES_controls.h"
#include "unitUI_Boxes.h"

#include <QPointer>

namespace {
TRunToWorkHook& Hook()
{
    static TRunToWorkHook hook;
    return hook;
}
// Where the failed opening checks are logged.
const QString kErrorPlace = QStringLiteral("{06438BBD-8C60-4221-BA82-C3D986B5F508}");
}  // namespace

void SetRunToWorkHook(TRunToWorkHook hook) { Hook() = std::move(hook); }

bool ShowRunToWork(QWidget* parent, TEDevice* device)
{
    const int code = runtowork::CheckDevice(device);
    if (code == runtowork::kInWork) {
        uibox::Show(uibox::Kind::Error, GaugeText(gaugestring::kRunAlready), parent);
        return false;
    }
    if (code != 0) {
        uibox::ShowLoggedError(uibox::WorkErrorText(code), kErrorPlace, parent);
        return false;
    }
    // The QPointer notices if the wizard is destroyed while it runs, for example together with its
    // parent; that counts as not started.
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> wizard =
        new TfrmEDevice_MFD_ZORV_Dialog_RunToWork(qobject_cast<TEDeviceZORV*>(device), parent);
    if (Hook()) Hook()(*wizard);
    else wizard->exec();
    if (!wizard) return false;
    // Both answers are read before the wizard is deleted.
    const bool started = wizard->Finished() && wizard->Result() == 0;
    delete wizard.data();
    return started;
}
