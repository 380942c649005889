#include "unitUI_Devices.h"

#include "unitEmbedded_Device_Vidget.h"
#include "unitEmbedded_Device_VidgetList.h"
#include "unitMain.h"

void InstallDeviceWindows()
{
    TfrmMain::SetGaugeWidgetFactory([](TEDevice* device, QWidget* parent) -> QWidget* {
        return CreateDeviceVidget(device, TEVidgetView::kKindPanel, parent);
    });
}
