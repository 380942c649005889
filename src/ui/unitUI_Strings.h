#pragma once
// The windows' numbered texts in the built-in string table.
void RegisterStrings_UI();
