#pragma once
// Serial ports: enumeration into connection points, the port number of a friendly name, and the
// choice lists of the serial parameters. No device traffic runs over COM ports.
#include "unitDevice_Helper.h"

#include <QString>

#include <cstdint>

struct TCOMParams {
    std::int32_t reserved = 0;  // the leading field, 0
    std::int32_t port = 0;
    std::int32_t baudRate = 57600;
    std::int32_t dataBits = 8;
    std::int32_t parityIndex = 0;
    std::int32_t stopBitsIndex = 0;
};

class TConnectionHelperCOM {
public:
    // Every present serial port with a description and a name becomes a TDeviceSocketParamCOM whose
    // path is its friendly name "<description> (<name>)" and whose port number is PortNumber of it;
    // the list is then sorted by port number. True when any port was found.
    bool Enumerate(TDeviceSocketParamList& list);
};

class TServiceHelperCOM {
public:
    // The digits after the first "COM" that is followed by a digit (a "COM" followed by anything else
    // is skipped); stops at a non-digit or a control character; 0 when there is none.
    static int PortNumber(const QString& text);
    // Whether a present serial port is named "COM" + number.
    bool PortExists(int number) const;
    // Port = number of the first present port (0 when none), 57600 baud, 8 data bits, no parity,
    // one stop bit.
    TCOMParams DefaultParams() const;

    static QString BaudRates() { return QStringLiteral("110,300,600,1200,2400,4800,9600,19200,38400,57600,115200,230400,460800,921600,2000000,4000000"); }
    static QString DataBits() { return QStringLiteral("4,5,6,7,8"); }
    static QString StopBits() { return QStringLiteral("1,1.5,2"); }
    static QString Parities() { return QStringLiteral("None,Odd,Even,Mark,Space"); }
};

TConnectionHelperCOM& GetConnectionHelperCOM();
TServiceHelperCOM& GetServiceHelperCOM();
