// IWindowsNames on Windows: the registry, Winsock and the Win32 name calls.
#include "unitCore_WindowsNames.h"

#include <QString>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <lm.h>

#include <vector>

namespace {

// A string value of an open key; empty when it is missing or not a string.
QString registryString(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    // Room for a terminator the stored value may lack.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = DWORD(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(text.data());  // up to the first terminator
}

// GetComputerNameW and GetUserNameW share one shape: a buffer, its size in, the needed size out.
template <typename Call>
QString nameOr(Call call, DWORD initial, const QString& fallback)
{
    std::vector<wchar_t> buf(initial, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD size = DWORD(buf.size());
        if (call(buf.data(), &size)) {
            const QString name = QString::fromWCharArray(buf.data());
            return name.isEmpty() ? fallback : name;
        }
        const DWORD err = GetLastError();
        if ((err != ERROR_BUFFER_OVERFLOW && err != ERROR_INSUFFICIENT_BUFFER) || size <= buf.size()) break;
        buf.assign(size + 1, L'\0');
    }
    return fallback;
}

// Winsock is started for one call and stopped after it: the names are read rarely.
class WinsockSession {
public:
    WinsockSession() { m_ok = WSAStartup(MAKEWORD(2, 2), &m_data) == 0; }
    ~WinsockSession()
    {
        if (m_ok) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool ok() const { return m_ok; }

private:
    WSADATA m_data{};
    bool m_ok = false;
};

class TWin32WindowsNames : public IWindowsNames {
public:
    QString OSName() const override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return {};
        const QString product = registryString(key, L"ProductName");
        const QString type = registryString(key, L"InstallationType");
        RegCloseKey(key);
        return product + ',' + type;
    }

    QString HostAddress() const override
    {
        const WinsockSession winsock;
        if (!winsock.ok()) return {};
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0 || !*host) return {};
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return {};
        QString result;
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family != AF_INET || !a->ai_addr) continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
            result = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
            break;
        }
        freeaddrinfo(list);
        return result;
    }

    QString ComputerName() const override
    {
        return nameOr([](wchar_t* b, DWORD* n) { return GetComputerNameW(b, n) != 0; }, MAX_COMPUTERNAME_LENGTH + 1,
                      QStringLiteral("UNK"));
    }

    QString UserName() const override
    {
        return nameOr([](wchar_t* b, DWORD* n) { return GetUserNameW(b, n) != 0; }, UNLEN + 1,
                      QStringLiteral("UNK"));
    }

    QString WorkgroupName() const override
    {
        // The join information says what the name is; only a workgroup or a domain counts.
        QString name;
        wchar_t* joined = nullptr;
        NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
        if (NetGetJoinInformation(nullptr, &joined, &status) == NERR_Success && joined &&
            (status == NetSetupWorkgroupName || status == NetSetupDomainName))
            name = QString::fromWCharArray(joined);
        if (joined) NetApiBufferFree(joined);
        if (!name.isEmpty()) return name;

        // Else the workstation service's LAN group, which names the same workgroup or domain.
        BYTE* info = nullptr;
        if (NetWkstaGetInfo(nullptr, 100, &info) == NERR_Success && info) {
            const auto* w = reinterpret_cast<const WKSTA_INFO_100*>(info);
            if (w->wki100_langroup) name = QString::fromWCharArray(w->wki100_langroup);
        }
        if (info) NetApiBufferFree(info);
        return name.isEmpty() ? QStringLiteral("UNK") : name;
    }
};

}  // namespace

std::shared_ptr<IWindowsNames> CreateSystemWindowsNames()
{
    return std::make_shared<TWin32WindowsNames>();
}
