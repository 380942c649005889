/*
 * Turns the serial ports reported by QSerialPortInfo into connection points and answers questions
 * about port numbers. Enumerate builds a friendly name for each port, takes the number out of that
 * text with PortNumber, and sorts the list by it. The two helpers are single shared objects.
 */
#include "unitDevice_Helper_COM.h"

#include <QSerialPortInfo>

namespace {
// The "friendly name" the operator knows a port by.
QString FriendlyName(const QSerialPortInfo& info)
{
    return info.description() + QStringLiteral(" (") + info.portName() + QLatin1Char(')');
}
}  // namespace

int TServiceHelperCOM::PortNumber(const QString& text)
{
    // In "USB COM Port (COM12)" the "COM" at 4 is followed by a space, so the search resumes at 7,
    // finds the one at 14 and returns 12.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("COM"), from);
        if (at < 0) return 0;
        qsizetype i = at + 3;
        // isDigit also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
        if (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            int n = 0;
            while (i < text.size() && text[i].unicode() >= 32 && text[i] >= QLatin1Char('0') &&
                   text[i] <= QLatin1Char('9')) {
                // Checked before multiplying, so n ends at 1000000009 at most, which fits an int;
                // further digits are ignored.
                if (n > 100000000) break;  // a port number, not an overflow
                n = n * 10 + (text[i].unicode() - '0');
                ++i;
            }
            return n;
        }
        from = at + 3;
    }
}

bool TServiceHelperCOM::PortExists(int number) const
{
    const QString name = QStringLiteral("COM") + QString::number(number);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TCOMParams TServiceHelperCOM::DefaultParams() const
{
    TCOMParams p;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // The port also stays 0 when the first port's name holds no "COM" number.
    if (!ports.isEmpty()) p.port = PortNumber(ports.first().portName());
    return p;
}

bool TConnectionHelperCOM::Enumerate(TDeviceSocketParamList& list)
{
    // Tells only of ports added by this call, whatever the list held before.
    bool any = false;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.description().isEmpty() || info.portName().isEmpty()) continue;
        auto p = std::make_unique<TDeviceSocketParamCOM>();
        p->path = FriendlyName(info);
        p->portNumber = TServiceHelperCOM::PortNumber(p->path);
        list.Add(std::move(p));
        any = true;
    }
    // Sorts the whole list, earlier points included. A point without a number counts as 0 and goes
    // to the front; equal numbers keep their order.
    list.Sort([](const TDeviceSocketParam& a, const TDeviceSocketParam& b) {
        const auto* ca = dynamic_cast<const TDeviceSocketParamCOM*>(&a);
        const auto* cb = dynamic_cast<const TDeviceSocketParamCOM*>(&b);
        return (ca ? ca->portNumber : 0) < (cb ? cb->portNumber : 0);
    });
    return any;
}

TConnectionHelperCOM& GetConnectionHelperCOM()
{
    static TConnectionHelperCOM helper;
    return helper;
}

TServiceHelperCOM& GetServiceHelperCOM()
{
    static TServiceHelperCOM helper;
    return helper;
}
