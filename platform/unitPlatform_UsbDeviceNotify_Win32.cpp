#include "unitPlatform_UsbDeviceNotify_Win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"VorlaneUsbDeviceNotify";

GUID toWin32(const TEGUID& g)
{
    GUID w{};
    w.Data1 = g.data1;
    w.Data2 = g.data2;
    w.Data3 = g.data3;
    std::memcpy(w.Data4, g.data4.data(), sizeof w.Data4);
    return w;
}

TEGUID fromWin32(const GUID& w)
{
    TEGUID g;
    g.data1 = w.Data1;
    g.data2 = w.Data2;
    g.data3 = w.Data3;
    std::memcpy(g.data4.data(), w.Data4, sizeof w.Data4);
    return g;
}

}  // namespace

struct UsbDeviceNotifierState {
    // Recursive: a report may destroy the notifier on the window's own thread.
    std::recursive_mutex lock;
    QList<TEGUID> classes;
    UsbDeviceNotifierWin32::Enumerate enumerate;
    UsbDeviceNotifierWin32::Report report;
    QStringList present;
    int rescans = 0;
    std::vector<HDEVNOTIFY> registrations;

    void rescan()
    {
        const QStringList now = enumerate();
        ++rescans;
        QStringList removed, arrived;
        for (const QString& p : present)
            if (!now.contains(p)) removed.append(p);
        for (const QString& p : now)
            if (!present.contains(p)) arrived.append(p);
        present = now;
        // `report` is cleared when the notifier goes; a report that destroys it ends the rest.
        for (const QString& p : removed) {
            if (!report) return;
            UsbDeviceNotifierWin32::Report call = report;
            call(p, false);
        }
        for (const QString& p : arrived) {
            if (!report) return;
            UsbDeviceNotifierWin32::Report call = report;
            call(p, true);
        }
    }

    void onDeviceChange(WPARAM event, LPARAM data)
    {
        if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
        if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
            header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
            return;
        const TEGUID cls = fromWin32(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data)->dbcc_classguid);
        std::lock_guard guard(lock);
        if (enumerate && classes.contains(cls)) rescan();
    }
};

namespace {

using StateHolder = std::shared_ptr<UsbDeviceNotifierState>;

LRESULT CALLBACK NotifyWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    auto* holder = reinterpret_cast<StateHolder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_DEVICECHANGE:
        if (holder) {
            const StateHolder state = *holder;  // the window may be destroyed while it runs
            state->onDeviceChange(wp, lp);
        }
        return TRUE;
    case WM_CLOSE:  // posted by a notifier destroyed on another thread
        DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete holder;
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
}

// The module this code is linked into (the program, or a DLL holding it).
HINSTANCE thisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&NotifyWindowProc), &module);
    return module;
}

bool registerWindowClass(HINSTANCE instance)
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = NotifyWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        ok = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    });
    return ok;
}

}  // namespace

UsbDeviceNotifierWin32::UsbDeviceNotifierWin32(QList<TEGUID> classes, Enumerate enumerate, Report report)
    : m_state(std::make_shared<UsbDeviceNotifierState>())
{
    for (const TEGUID& c : classes)
        if (!m_state->classes.contains(c)) m_state->classes.append(c);
    m_state->enumerate = std::move(enumerate);
    m_state->report = std::move(report);
}

UsbDeviceNotifierWin32::~UsbDeviceNotifierWin32()
{
    stop();
}

bool UsbDeviceNotifierWin32::start()
{
    std::lock_guard guard(m_state->lock);
    if (m_window) return true;
    const HINSTANCE instance = thisModule();
    if (!instance || !registerWindowClass(instance)) return false;
    HWND hwnd = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!hwnd) return false;
    // Set after creation, so the window owns the holder only once it exists.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new StateHolder(m_state)));
    for (const TEGUID& c : m_state->classes) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = toWin32(c);
        if (HDEVNOTIFY h = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE))
            m_state->registrations.push_back(h);
    }
    if (m_state->registrations.empty()) {
        DestroyWindow(hwnd);
        return false;
    }
    m_window = reinterpret_cast<quintptr>(hwnd);
    if (m_state->enumerate) {
        m_state->present = m_state->enumerate();
        ++m_state->rescans;
    }
    return true;
}

void UsbDeviceNotifierWin32::stop()
{
    std::lock_guard guard(m_state->lock);  // waits for a rescan on the window's thread
    for (HDEVNOTIFY h : m_state->registrations) UnregisterDeviceNotification(h);
    m_state->registrations.clear();
    m_state->enumerate = nullptr;
    m_state->report = nullptr;
    HWND hwnd = reinterpret_cast<HWND>(m_window);
    m_window = 0;
    if (!hwnd) return;
    // Only the window's own thread may destroy it.
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
        DestroyWindow(hwnd);
    else
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

quintptr UsbDeviceNotifierWin32::window() const
{
    return m_window;
}

int UsbDeviceNotifierWin32::rescans() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->rescans;
}

QString UsbDeviceNotifierWin32::windowClassName()
{
    return QString::fromWCharArray(kWindowClass);
}
