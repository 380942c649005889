#pragma once
// The locations' windows for the main window's actions and the gauge windows:
//   ShowObjectSetup / ShowOwnerSetup  - the setup windows, modal ("Объекты учета", "Исполнители");
//   PickObject / PickOwner            - the same windows as pickers ("Выбрать для работы");
//   ShowOrganizationCard              - the organization card, modal; true after OK.
// InstallLocationWindows() hands the setup windows to the location managers, so that their
// ShowSetup() and Pick() open them (call it once the resource module exists).
#include "unitLocation_Tree.h"

class QWidget;

bool ShowObjectSetup(QWidget* parent = nullptr);
bool ShowOwnerSetup(QWidget* parent = nullptr);
bool PickObject(TLocationObjectData& chosen, QWidget* parent = nullptr);
bool PickOwner(TLocationOwnerData& chosen, QWidget* parent = nullptr);
bool ShowOrganizationCard(QWidget* parent = nullptr);
void InstallLocationWindows();

class TfrmLocation_Setup;
class TfrmOrganization_Card;
// Builds the windows without showing them (the screens tour, tests); the caller owns them.
TfrmLocation_Setup* MakeObjectSetup(bool picker, QWidget* parent = nullptr);
TfrmLocation_Setup* MakeOwnerSetup(bool picker, QWidget* parent = nullptr);
