#pragma once
// Arrival and removal of device interfaces on Windows, where libusb has no hot-plug.
//
// start() makes a message-only window on the calling thread and registers it for WM_DEVICECHANGE
// of each watched interface class (RegisterDeviceNotificationW, DEV_BROADCAST_DEVICEINTERFACE_W).
// Qt's event dispatcher pumps every window of its thread, so the thread must run a Qt event loop:
// the window program's and the command-line tool's main thread do.
//
// On DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE of an interface of a watched class it asks
// `enumerate` for the present paths again and reports the difference against the previous set
// (taken at start()): removals first, then arrivals, each in enumeration order. Reports therefore
// carry exactly the paths enumeration gives, although the path in the notification (dbcc_name) has
// Windows' own instance part. Other events, classes and device types are ignored.
//
// Reports run on the window's thread. Destroying the notifier unregisters it and destroys the
// window; from another thread the window is closed by a posted message, and no report runs once
// the destructor has begun (it waits for a rescan in progress).
#include "unitCore_GUID.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct UsbDeviceNotifierState;  // shared by the notifier and its window

class UsbDeviceNotifierWin32 {
public:
    using Enumerate = std::function<QStringList()>;                         // present paths, all classes
    using Report = std::function<void(const QString& path, bool arrived)>;  // one path at a time

    UsbDeviceNotifierWin32(QList<TEGUID> classes, Enumerate enumerate, Report report);
    ~UsbDeviceNotifierWin32();
    UsbDeviceNotifierWin32(const UsbDeviceNotifierWin32&) = delete;
    UsbDeviceNotifierWin32& operator=(const UsbDeviceNotifierWin32&) = delete;

    // Creates the window and registers the classes; takes the first set of paths. False when the
    // window cannot be made or no class could be registered. Idempotent.
    bool start();

    // The window (an HWND), null before start(); for tests that send it messages.
    quintptr window() const;

    // How many times `enumerate` was asked, start() included.
    int rescans() const;

    // The window class of the notifier's windows.
    static QString windowClassName();

private:
    void stop();

    std::shared_ptr<UsbDeviceNotifierState> m_state;
    quintptr m_window = 0;
};
