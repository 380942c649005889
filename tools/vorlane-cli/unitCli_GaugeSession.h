#pragma once
// A connected gauge of the family for the commands that work on one (`status`, `scheme write`,
// `download`, ...): --virtual[=BENCH] installs the virtual bench, otherwise USB must work; --device=N
// picks the N-th gauge found on the USB, 1-Wire and Manchester points (the order `devices` lists).
// Defined in cmd_gauge_session.cpp.
#include <QPointer>

class TCliContext;
class TEDevice;
class TEDeviceZORV;

class TCliGaugeSession {
public:
    TCliGaugeSession() = default;
    TCliGaugeSession(const TCliGaugeSession&) = delete;
    TCliGaugeSession& operator=(const TCliGaugeSession&) = delete;
    // Disconnects and frees the gauge; the bench (the command runs without an event loop) is saved
    // so that what the gauge now holds is there for the next command.
    ~TCliGaugeSession();

    // Connects the gauge and waits for one full poll round. With `needScheme` the gauge's current
    // scheme is read when the connection did not bring it. false after ctx.fail (*rc holds its code).
    bool Open(const TCliContext& ctx, int* rc, bool needScheme = false);
    TEDeviceZORV* Device() const;

private:
    QPointer<TEDevice> m_device;
};
