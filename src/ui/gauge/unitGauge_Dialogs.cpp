#include "unitGauge_Dialogs.h"

#include "unitEDevice_MFD_ZORV_Dialog_Download.h"
#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitGauge_DialogHooks.h"

#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_ZORV_Vidget.h"
#include "unitMain.h"

#include <QApplication>
#include <QPointer>

void InstallGaugeDialogs()
{
    TEDeviceZORV_Vidget::SetOpenGaugeDialog([](QWidget* owner, TEDevice* device) { ShowGaugeDialog(owner, device); });
    TEDeviceZORV::SetOpenDownload([](TEDeviceZORV* device) { ShowDownloadDialog(QApplication::activeWindow(), device); });
    if (!gaugedialog::Hooks().afterDownload)
        gaugedialog::Hooks().afterDownload = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<TfrmMain*>(w)) main->RefreshDictionary();
        };
}
