/*
 * Installs the scheme windows' hooks and ties the main window's action to the library dialog,
 * opened without choosing; the library is fetched at each call, and without one nothing opens.
 */
#include "unitSchemes_Main.h"

#include "unitEmbedded_Sheme_Manager.h"
#include "unitMain.h"
#include "unitSchemes_Library.h"
#include "unitSchemes_Windows.h"

void InstallShemeMainWindow()
{
    InstallShemeWindows();
    InstallShemeLibraryWindow();
    TfrmMain::SetActionHandler(QStringLiteral("actDeviceShemeEdit"), [](TfrmMain& window) {
        const std::shared_ptr<IApplicationEmbeddedShemes> library = GetApplicationEmbeddedShemes();
        if (!library) return;
        TfrmShemeLibrary dialog(*library, false, &window);
        dialog.exec();
    });
}
