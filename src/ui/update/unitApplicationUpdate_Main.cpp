/*
 * Registers the handler on the class, so no main window need exist yet.
 */
#include "unitApplicationUpdate_Main.h"

#include "unitApplicationUpdate.h"
#include "unitMain.h"

void InstallApplicationUpdateWindow()
{
    TfrmMain::SetActionHandler("actFileUpdate", [](TfrmMain& window) { ShowApplicationUpdate(&window); });
}
