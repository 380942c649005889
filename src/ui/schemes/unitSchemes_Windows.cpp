/*
 * Connects the schemes' editing and checking hooks to their dialogs; the parent is the window
 * active at the time of the call, so no widget pointer is kept.
 */
#include "unitSchemes_Windows.h"

#include "unitEDevice_MFD_ZORV_Sheme_Check.h"
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"

#include <QApplication>

void InstallShemeWindows()
{
    TShemeEditorHooks hooks;
    hooks.editQuery = [](TEmbeddedSheme& sheme, TEmbeddedQuery& query, bool isNew) {
        return EditShemeTask(sheme, query, isNew, QApplication::activeWindow());
    };
    hooks.check = [](TEmbeddedSheme& sheme) { return CheckShemeDialog(sheme, QApplication::activeWindow()); };
    SetShemeEditorHooks(std::move(hooks));
}
