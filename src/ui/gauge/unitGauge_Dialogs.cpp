#include "unitGauge_Dialogs.h"

#include "unitEDevice_MFD_ZORV_Dialog_Download.h"
#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitGauge_DialogHooks.h"

#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_ZORV_Vidget.h"
#include "unitFirmware_Update.h"
#include "unitMain.h"

#include <QApplication>
#include <QPointer>

void InstallGaugeDialogs()
{
    TEDeviceZORV_Vidget::SetOpenGaugeDialog([](QWidget* owner, TEDevice* device) { ShowGaugeDialog(owner, device); });
    // The measurement list's "Загрузить" / "Из прибора": the chosen connected gauge's dialog.
    TfrmMain::SetGaugeDialogOpener([](TEDevice* device, QWidget* parent) { ShowGaugeDialog(parent, device); });
    TEDeviceZORV::SetOpenDownload([](TEDeviceZORV* device) { ShowDownloadDialog(QApplication::activeWindow(), device); });
    // The gauge dialog's "Обновить прошивку прибора": the firmware window's update with its progress
    // and abort question (the dialog itself chooses the file and reports the outcome).
    if (!gaugedialog::Hooks().updateFirmware)
        gaugedialog::Hooks().updateFirmware = [](QWidget* parent, TEDevice* device, const QString& file) {
            return firmwareui::RunFirmwareUpdate(parent, device, file);
        };
    if (!gaugedialog::Hooks().afterDownload)
        gaugedialog::Hooks().afterDownload = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<TfrmMain*>(w)) main->RefreshDictionary();
        };
}
