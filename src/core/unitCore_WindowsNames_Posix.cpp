// IWindowsNames on POSIX systems: the same five names taken from what Linux has in their place.
#include "unitCore_WindowsNames.h"

#include <QFile>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The first PRETTY_NAME line wins, and a missing file, an unreadable one or one without that key
// all give an empty text, which OSName takes as the sign to ask Qt instead.
QString osReleasePrettyName()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
        if (!line.startsWith(QLatin1String("PRETTY_NAME="))) continue;
        QString v = line.mid(12);
        // Only a matching pair around the whole value is removed. The size test keeps a value made
        // of a single quote character from counting as both its own opening and closing quote.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

QString hostName()
{
    char buf[256] = {};
    // One byte is held back from the call, so the zeroed buffer stays terminated even when a long
    // name is cut without a terminator.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return QString::fromLocal8Bit(buf);
}

class TPosixWindowsNames : public IWindowsNames {
public:
    QString OSName() const override
    {
        // ProductName and InstallationType joined by ",": the distribution's name and the kernel.
        QString product = osReleasePrettyName();
        if (product.isEmpty()) product = QSysInfo::prettyProductName();
        const QString type = QSysInfo::kernelType();
        if (product.isEmpty() && type.isEmpty()) return {};
        // The comma stays when just one part is known, so a reader can still tell which half is
        // missing.
        return product + ',' + type;
    }

    QString HostAddress() const override
    {
        const QByteArray host = hostName().toLocal8Bit();
        if (host.isEmpty()) return {};
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        // The AF_INET hint limits the answer to IPv4. From here on the list belongs to this method
        // and must reach freeaddrinfo.
        if (::getaddrinfo(host.constData(), nullptr, &hints, &list) != 0 || !list) return {};
        QString result;
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
                result = QString::fromLatin1(text);
                // Leaving by break instead of return lets the list be freed below.
                break;
            }
        }
        ::freeaddrinfo(list);
        return result;
    }

    QString ComputerName() const override
    {
        const QString name = QSysInfo::machineHostName();
        return name.isEmpty() ? QStringLiteral("UNK") : name;
    }

    QString UserName() const override
    {
        // The record lies in static storage that a later password call may overwrite, so the name
        // is copied into a QString at once.
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        const QString env = qEnvironmentVariable("USER");
        return env.isEmpty() ? QStringLiteral("UNK") : env;
    }

    QString WorkgroupName() const override
    {
        // The NIS domain when one is set, else the DNS domain of the host name.
        char buf[256] = {};
        if (::getdomainname(buf, sizeof buf - 1) == 0) {
            const QString nis = QString::fromLocal8Bit(buf);
            // Linux reports "(none)" for a domain that was never set, so that text counts as no
            // answer.
            if (!nis.isEmpty() && nis != QLatin1String("(none)")) return nis;
        }
        const QString host = hostName();
        const int dot = host.indexOf('.');
        // A dot at either end names no domain: "pc.lab.local" gives "lab.local", while "pc." and
        // ".local" fall through to "UNK".
        if (dot > 0 && dot + 1 < host.size()) return host.mid(dot + 1);
        return QStringLiteral("UNK");
    }
};

}  // namespace

std::shared_ptr<IWindowsNames> CreateSystemWindowsNames()
{
    return std::make_shared<TPosixWindowsNames>();
}
