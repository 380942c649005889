#pragma once
// The commands of vorlane-gauge-sim and what they share: the loaded bench, options and output.
#include "unitSim_Control.h"

#include <QJsonValue>
#include <QStringList>

#include <memory>

namespace gsimtool {

struct Context {
    QStringList args;     // the command's own arguments
    QStringList options;  // --name or --name=value
    bool json = false;
    QString benchPath;
    std::shared_ptr<vsim::SimControl> bench;

    QString option(const QString& name, const QString& fallback = {}) const;
    bool hasOption(const QString& name) const;
    void print(const QString& line) const;
    void printJson(const QJsonValue& v) const;
    int fail(const QString& message) const;
    bool save() const;  // writes the bench back; reports a failure itself
};

// Finds a device by path (any case) or by the serial of its gauge.
std::shared_ptr<vsim::VirtualUsbDevice> findDevice(const Context& ctx, const QString& key);
std::shared_ptr<vsim::GaugeCore> findGauge(const Context& ctx, const QString& serial);
// "2026-12-13T08:00:00" (local wall time) or "now" to bench milliseconds; false when unreadable.
bool parseTime(const QString& text, std::int64_t now, std::int64_t* ms);

int cmdList(Context& ctx);
int cmdReset(Context& ctx);
int cmdAdd(Context& ctx);
int cmdRemove(Context& ctx);
int cmdPlug(Context& ctx, bool plug);
int cmdShow(Context& ctx);
int cmdSet(Context& ctx);
int cmdPreRecord(Context& ctx);
int cmdFirmware(Context& ctx);
int cmdPty(Context& ctx);
int cmdFault(Context& ctx);

}  // namespace gsimtool
