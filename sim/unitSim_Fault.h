#pragma once
// Fault injection: rules that make a device misbehave on chosen frames, so that every failure path
// of the client can be reached on purpose. A rule matches a device, a function, a sub-command and a
// register range; it lets `skip` matching frames pass, then fires `count` times (negative: always),
// each time with its seeded probability. Rules injected by a program are never saved with the bench;
// a device's standing rules (set with the bench tool) are, in its entry of the bench file.
#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>
#include <random>

namespace vsim {

enum class FaultAction {
    DropRequest,      // the device never sees the request
    DropReply,        // processed, not answered
    Delay,            // the reply is ready `arg` ms later
    BeyondTimeout,    // the reply comes 10 s + `arg` ms later, after the client gave up
    CorruptCrc,       // the reply's CRC is wrong
    CorruptByte,      // reply byte `arg` (default 2) is inverted, CRC kept as it was
    Truncate,         // only the first `arg` bytes (default: all but one) are sent
    Split,            // the reply comes in two transfers, the first `arg` bytes (default half) first
    Exception,        // an exception reply with code `arg` instead of the answer
    CommandStatus,    // a function 61 status `arg` instead of the answer (padded like the gauge does)
    EchoMismatch,     // the echoed command, register or quantity differs from the request
    StickyBusy,       // the gauge's status word carries bits `arg` for `arg2` ms
    Unplug,           // the device goes away at this frame and returns after `arg` ms (0: stays away)
    PowerLoss,        // the gauge loses power (`arg` 1: the open image is repaired at reboot)
    GaugeAbsent,      // the repeater's line has no gauge
    GaugeNeverReady,  // the repeater powers the line but the gauge never gets ready
};

QString faultActionName(FaultAction a);
std::optional<FaultAction> faultActionByName(const QString& name);

struct FaultRule {
    QString device;          // a substring of the device path (case-insensitive); empty = any device
    int function = -1;       // -1 any
    int subCommand = -1;     // command word of functions 60 and 61; -1 any
    int regFirst = -1;       // register range the request must touch; -1 any
    int regLast = -1;
    int skip = 0;            // matching frames let through first
    qint64 imageBytes = -1;  // matches only once the device has sent this many image bytes (10011)
    int count = 1;           // times the rule fires; negative = without end
    double probability = 1;  // chance to fire on a matching frame
    std::uint32_t seed = 1;
    FaultAction action = FaultAction::DropReply;
    int arg = 0;
    int arg2 = 0;
};

// A rule as the bench file keeps it: only what differs from a default rule, the action by name.
QJsonObject faultRuleJson(const FaultRule& rule);
// The rule of such an object; false (and *error) for an unknown action or a value out of range.
bool faultRuleFrom(const QJsonObject& o, FaultRule* rule, QString* error);

class FaultInjector {
public:
    int add(const FaultRule& rule);  // the rule's id
    void clear();
    int ruleCount() const;

    // The rules that fire for this request on this device (their counters move on).
    // `imageBytesSent`: image bytes the device has answered to 10011 so far.
    QVector<FaultRule> fire(const QString& devicePath, const QByteArray& request, qint64 imageBytesSent = 0);

private:
    struct Live {
        FaultRule rule;
        int seen = 0;
        int fired = 0;
        std::mt19937 rng;
    };
    mutable QMutex m_mutex;
    QVector<Live> m_rules;
};

}  // namespace vsim
