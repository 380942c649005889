// Plug-ins of the main window: each window family adds its one call below (a function of its own
// library that calls TfrmMain::SetActionHandler / AddPlugin / SetGaugeWidgetFactory), e.g.
//   InstallLocationWindows();        // actSetupObject, actSetupOwner, actSetupOrganization
//   InstallDictionaryWindow();       // SetDictionary, SetMeasureArea
//   InstallGaugeWidgets();           // SetGaugeWidgetFactory
#include "unitApp_MainPlugins.h"

#include "unitApplicationUpdate_Main.h"
#include "unitMain.h"
#include "unitUI_Devices.h"

void InstallMainWindowPlugins()
{
    InstallApplicationUpdateWindow();  // actFileUpdate
    InstallDeviceWindows();            // gauge widgets; actDeviceConnect, actDictNew
}
