#pragma once
// IWindowsMessages: the standard Win32 window-message numbers and their names, for diagnostics
// (message numbers still travel with device events and locale notifications).
#include <QString>

#include <memory>

class IWindowsMessages {
public:
    virtual ~IWindowsMessages() = default;
    virtual int Count() const = 0;
    // The name ("WM_CREATE"), or "? UNK ?" for a number not in the table.
    virtual QString Name(unsigned number) const = 0;
};

std::shared_ptr<IWindowsMessages> GetWindowsMessages();

namespace services {
void InstallWindowsMessages(std::shared_ptr<IWindowsMessages> instance);
void ReleaseWindowsMessages();
}  // namespace services
