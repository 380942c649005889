// Plug-ins of the main window: each window family adds its one call below (a function of its own
// library that calls TfrmMain::SetActionHandler / AddPlugin / SetGaugeWidgetFactory), e.g.
//   InstallLocationWindows();        // actSetupObject, actSetupOwner, actSetupOrganization
//   InstallDictionaryWindow();       // SetDictionary, SetMeasureArea
//   InstallGaugeWidgets();           // SetGaugeWidgetFactory
#include "unitApp_MainPlugins.h"

#include "unitApplicationUpdate_Main.h"
#include "unitLocation_Windows.h"
#include "unitReportChartView.h"
#include "unitDictionary_View.h"
#include "unitGauge_Dialogs.h"
#include "unitMain.h"
#include "unitRunToWork_Main.h"
#include "unitSchemes_Main.h"
#include "unitUI_Devices.h"

void InstallMainWindowPlugins()
{
    InstallLocationWindows();  // the location managers' setup and pick open the windows
    TfrmMain::SetActionHandler(QStringLiteral("actSetupObject"), [](TfrmMain& w) { ShowObjectSetup(&w); });
    TfrmMain::SetActionHandler(QStringLiteral("actSetupOwner"), [](TfrmMain& w) { ShowOwnerSetup(&w); });
    TfrmMain::SetActionHandler(QStringLiteral("actSetupOrganization"), [](TfrmMain& w) { ShowOrganizationCard(&w); });
    chartreport::InstallChartViewReport();  // the chart window's "Печать"
    InstallApplicationUpdateWindow();  // actFileUpdate
    InstallDeviceWindows();            // gauge widgets; actDeviceConnect, actDictNew
    InstallGaugeDialogs();             // the gauge widget's "Развернуть" and download: the gauge dialogs
    InstallRunToWorkWindow();          // the gauge dialog's run-to-work wizard
    InstallShemeMainWindow();          // actDeviceShemeEdit; the task editor, check dialog, library hooks
    InstallDictionaryWindow();         // SetDictionary: the dictionary tree and its information grid
}
