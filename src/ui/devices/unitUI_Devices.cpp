#include "unitUI_Devices.h"

#include "unitEmbedded_Device_Connect.h"
#include "unitEmbedded_Device_SelectDevice.h"
#include "unitEmbedded_Device_Vidget.h"
#include "unitEmbedded_Device_VidgetList.h"
#include "unitMain.h"

void InstallDeviceWindows()
{
    TfrmMain::SetGaugeWidgetFactory([](TEDevice* device, QWidget* parent) -> QWidget* {
        return CreateDeviceVidget(device, TEVidgetView::kKindPanel, parent);
    });
    // "Добавить", "Выполнить поиск" and the panel's label: the wizard; a device it hands back is shown.
    const auto connect = [](TfrmMain& window) {
        QPointer<TfrmMain> guard(&window);
        TEDevice* device = RunConnectWizard(&window);
        if (guard && device) guard->AddGauge(device);
    };
    TfrmMain::SetActionHandler(QStringLiteral("actDeviceConnect"), connect);
    TfrmMain::SetActionHandler(QStringLiteral("actDictNew"), connect);
    // The choice among the connected gauges when the measurement list works with one.
    TfrmMain::SetGaugeChooser([](const TEDeviceLocateList& list, QWidget* parent) { return ChooseDevice(list, parent); });
}
