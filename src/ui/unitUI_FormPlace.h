#pragma once
// Gives a window the placement a configuration item keeps for it (TConfigItem_FormPlace), kept on
// one of the visible screens, and takes the window's placement back into the item.
class QWidget;
class TConfigItem_FormPlace;

// Without a valid stored placement the main window (sizeable) opens maximised and any other window
// opens centred on its screen at its current size; the result is kept in the item.
void ApplyFormPlace(TConfigItem_FormPlace& place, QWidget& form, bool isMainWindow);
void StoreFormPlace(TConfigItem_FormPlace& place, const QWidget& form);
