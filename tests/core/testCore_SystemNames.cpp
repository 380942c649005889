// The workstation's names as this system gives them, each checked against the same fact read
// another way: Windows through the registry (QSettings), the environment and the LSA; POSIX through
// Qt's own readers and the owner of a file this process made.
#include "unitCore_WindowsNames.h"

#include "unitTestSupport.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSettings>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <vector>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <lm.h>
#include <ntsecapi.h>
#endif

namespace {

struct NameCase {
    const char* what;
    QString (IWindowsNames::*read)() const;
    QStringList expected;     // the value read another way; several when the sources differ
    bool mayBeEmpty = false;  // a host without an IPv4 address has no host address
};

// The first IPv4 address Qt's resolver finds for the host name, dotted; empty when there is none.
QString firstIPv4OfHost()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString();
    return {};
}

#ifdef Q_OS_WIN
// The names Windows' sources give for the workgroup or domain: the LSA's primary domain, the
// workstation service's LAN group and the join information. On Windows they agree; wine gives each
// its own stand-in, so the value must be one of them.
QStringList workgroupSources()
{
    QStringList names;
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE policy = nullptr;
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_VIEW_LOCAL_INFORMATION, &policy) == 0) {
        void* buffer = nullptr;
        if (LsaQueryInformationPolicy(policy, PolicyPrimaryDomainInformation, &buffer) == 0 && buffer) {
            const auto* info = static_cast<const POLICY_PRIMARY_DOMAIN_INFO*>(buffer);
            names << QString::fromWCharArray(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
            LsaFreeMemory(buffer);
        }
        LsaClose(policy);
    }
    BYTE* info = nullptr;
    if (NetWkstaGetInfo(nullptr, 100, &info) == NERR_Success && info)
        names << QString::fromWCharArray(reinterpret_cast<const WKSTA_INFO_100*>(info)->wki100_langroup);
    if (info) NetApiBufferFree(info);
    wchar_t* joined = nullptr;
    NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
    if (NetGetJoinInformation(nullptr, &joined, &status) == NERR_Success && joined &&
        (status == NetSetupWorkgroupName || status == NetSetupDomainName))
        names << QString::fromWCharArray(joined);
    if (joined) NetApiBufferFree(joined);
    names.removeAll(QString());
    return names;
}

std::vector<NameCase> expectedNames()
{
    const QSettings version(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                            QSettings::NativeFormat);
    const QString os = version.value(QStringLiteral("ProductName")).toString() + ',' +
                       version.value(QStringLiteral("InstallationType")).toString();
    return {
        {"OSName", &IWindowsNames::OSName, {os}},
        {"HostAddress", &IWindowsNames::HostAddress, {firstIPv4OfHost()}, true},
        {"ComputerName", &IWindowsNames::ComputerName, {qEnvironmentVariable("COMPUTERNAME")}},
        {"UserName", &IWindowsNames::UserName, {qEnvironmentVariable("USERNAME")}},
        {"WorkgroupName", &IWindowsNames::WorkgroupName, workgroupSources()},
    };
}
#else
std::vector<NameCase> expectedNames()
{
    // A file made by this process belongs to its effective user.
    const QString mine = testsupport::scratchDir(QStringLiteral("names-owner"));
    return {
        {"OSName", &IWindowsNames::OSName, {QSysInfo::prettyProductName() + ',' + QSysInfo::kernelType()}},
        {"HostAddress", &IWindowsNames::HostAddress, {firstIPv4OfHost()}, true},
        {"ComputerName", &IWindowsNames::ComputerName, {QHostInfo::localHostName()}},
        {"UserName", &IWindowsNames::UserName, {QFileInfo(mine).owner()}},
    };
}
#endif

}  // namespace

TEST(WindowsNames, SystemFormAgreesWithIndependentReadings)
{
    const auto names = CreateSystemWindowsNames();
    for (const NameCase& c : expectedNames()) {
        if (!c.mayBeEmpty) {
            ASSERT_FALSE(c.expected.join(QString()).isEmpty()) << c.what << ": no independent value to compare with";
        }
        const QString got = ((*names).*c.read)();
        EXPECT_TRUE(c.expected.contains(got))
            << c.what << ": " << got.toStdString() << " is not one of " << c.expected.join(" | ").toStdString();
    }
}

TEST(WindowsNames, TheServiceIsTheSystemForm)
{
    services::ReleaseWindowsNames();
    const auto service = GetWindowsNames();
    const auto fresh = CreateSystemWindowsNames();
    EXPECT_NE(service, fresh);
    EXPECT_EQ(service->ComputerName(), fresh->ComputerName());
    EXPECT_EQ(service->UserName(), fresh->UserName());
    EXPECT_EQ(service->OSName(), fresh->OSName());
    services::ReleaseWindowsNames();
}
