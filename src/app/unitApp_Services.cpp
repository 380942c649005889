// The start-up list of Vorlane. Each row creates one service through its accessor (or registers a
// family of things) and, at exit, drops the cached reference; TStartupList runs the rows in order
// and releases them in reverse. Areas that are not built yet have no row: their row goes at its
// numbered place below.
#include "unitApp_Services.h"

#include "unitApplicationDB.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_Process.h"
#include "unitCore_Strings.h"
#include "unitCore_WindowsMessages.h"
#include "unitCore_WindowsNames.h"
#include "unitDeviceLink_Strings.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitGauge_Strings.h"
#include "unitLocation_Services.h"
#include "unitLocation_Strings.h"
#include "unitOrganization.h"
#include "unitProc_DBCC.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Master.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitService_Thread.h"
#include "unitStorage_DataSeries.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitStorage_Strings.h"
#include "unitSystemConfig.h"
#include "unitUI_Strings.h"
#include "unitRES_controls.h"

TStartupList MakeServiceList()
{
    return TStartupList({
        // 0. Every area's numbered texts into the built-in string table (RegisterStrings_<Area>()).
        {"Strings", [] {
             RegisterStrings_Core();
             RegisterStrings_Sensors();
             RegisterStrings_DeviceLink();
             RegisterStrings_UI();
             RegisterStrings_Resources();
             RegisterStrings_Gauge();
             RegisterStrings_Storage();
             RegisterStrings_Locations();
         }, {}},
        // 1. Window names.
        {"WindowsNames", [] { GetWindowsNames(); }, [] { services::ReleaseWindowsNames(); }},
        // 2. The application system; it creates 2a version, 2b locale and 2c log, in that order.
        {"ApplicationSystem", [] { GetApplicationSystem(); }, [] { services::ReleaseApplicationSystem(); }},
        // 3. Window messages.
        {"WindowsMessages", [] { GetWindowsMessages(); }, [] { services::ReleaseWindowsMessages(); }},
        // 4. The sensor-kind registry.
        {"EmbeddedSensors", [] { GetEmbeddedSensors(); }, [] { services::ReleaseEmbeddedSensors(); }},
        // 5. The worker-thread manager; at exit it waits (bounded) for the last link threads to end.
        {"ThreadManager", [] { GetThreadManager(); }, [] {
             GetThreadManager().WaitEmpty(5000);
             FreeThreadManager();
         }},
        // 6. Units of measure by sensor kind.
        {"TableSensorUOM", [] { GetTableSensorUOM(); }, [] { services::ReleaseTableSensorUOM(); }},
        // 7. The scheme library.
        {"EmbeddedShemes", [] { GetApplicationEmbeddedShemes(); }, [] { services::ReleaseApplicationEmbeddedShemes(); }},
        // 8. The master registry; the multifunctional-device master registers itself here.
        {"ApplicationMasters", [] { GetApplicationMasters(); }, [] { services::ReleaseApplicationMasters(); }},
        // 9. The device-interface path parser with its device-class table.
        {"DBCC", [] { GetDBCC(); }, [] { services::ReleaseDBCC(); }},
        // 10. TServiceHelperCOM                   (devicelink)
        // 11. The device-type registry; the gauge models register into it at row 23.
        {"ApplicationDevices", [] { GetApplicationDevices(); }, [] { services::ReleaseApplicationDevices(); }},
        // 12. TServiceHelperRepeater              (devicelink)
        // 13. TConnectionHelperUSB                (devicelink)
        // 14. The device manager. It watches the device link's USB backend (the virtual bench when the
        //     program was started with --virtual, which is installed before this list runs) and the
        //     serial ports for arrivals and removals. At exit it disconnects and frees the connected
        //     devices before it is released.
        {"ConnectDevices", [] {
             auto& manager = static_cast<TConnectDevices&>(*GetConnectDevices());
             manager.WatchBackend(DeviceLinkUsbBackend());
             manager.WatchPorts(true);
         }, [] {
             if (auto manager = PeekConnectDevices()) static_cast<TConnectDevices&>(*manager).Shutdown();
             services::ReleaseConnectDevices();
         }},
        // 15. The battery sensor kind and its models.
        {"SensorsBattery", [] { RegisterSensorModels_Battery(*GetEmbeddedSensors()); }, {}},
        // 16. The progress window (the widget panel's factory is set in main before this list runs).
        {"Process", [] { GetProcess(); }, [] { services::ReleaseProcess(); }},
        // 17. The organization card; it binds itself to Configuration.Options.Organization.
        {"Organization", [] { GetOrganization(); }, [] { services::ReleaseOrganization(); }},
        // 18. The measurement database; it names a model's folder after the device-type registry.
        {"ApplicationDB", [] {
             services::SetApplicationDB(std::make_shared<TApplicationDB>([](const TEGUID& model) -> std::optional<TName> {
                 if (const auto registry = GetApplicationDevices())
                     if (const TEDeviceIdentify* type = registry->FindType(model)) return type->name;
                 return std::nullopt;
             }));
         }, [] { services::ReleaseApplicationDB(); }},
        // 19. The other sensor kinds and their models; stored series load as their models' classes.
        {"SensorsOther", [] {
             RegisterSensorModels_Other(*GetEmbeddedSensors());
             InstallSensorSeriesCreator();
         }, [] { SetDataSeriesCreator({}); }},
        // 20. The object locations (fields, pads, wells) and 21. the owner locations (shops, crews);
        //     the main window's creation loads them.
        {"LocationObject", [] { GetApplicationEmbeddedLocationObject(); }, [] { services::ReleaseApplicationEmbeddedLocationObject(); }},
        {"LocationOwner", [] { GetApplicationEmbeddedLocationOwner(); }, [] { services::ReleaseApplicationEmbeddedLocationOwner(); }},
        // 22. The configuration tree (config): created as "Configuration" and loaded from its file
        //     here (its resolvers installed in IApplicationSystem); saved back to its file at exit,
        //     before it is released.
        {"SystemConfig", [] { services::LoadSystemConfig(); }, [] { services::SaveSystemConfig(); }},
        // 23. The gauge scheme kinds (wellhead, downhole) and the six gauge models.
        {"ShemeKindsZORV", [] { RegisterShemeKinds_ZORV(*GetApplicationEmbeddedShemes()); }, {}},
        {"GaugeModelsZORV", [] {
             RegisterGaugeModels_ZORV();
             RegisterMeasureStorage_ZORV();  // the models' measurement files and data hooks
         }, {}},
    });
}
