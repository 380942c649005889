/*
 * Decides which fault rules fire for a request; carrying out the faults is left to the caller.
 * FaultInjector keeps each rule with its own counters and random generator, and fire() passes a
 * request through the filters in a fixed order, because each filter controls what the later
 * counters see. One mutex guards the rule list, so rules can be added or cleared while requests
 * are being tested.
 */
#include "unitSim_Fault.h"

#include <QMutexLocker>

namespace vsim {

namespace {
struct Named {
    FaultAction a;
    const char* name;
};
constexpr Named kNames[] = {
    {FaultAction::DropRequest, "DropRequest"},     {FaultAction::DropReply, "DropReply"},
    {FaultAction::Delay, "Delay"},                 {FaultAction::BeyondTimeout, "BeyondTimeout"},
    {FaultAction::CorruptCrc, "CorruptCrc"},       {FaultAction::CorruptByte, "CorruptByte"},
    {FaultAction::Truncate, "Truncate"},           {FaultAction::Split, "Split"},
    {FaultAction::Exception, "Exception"},         {FaultAction::CommandStatus, "CommandStatus"},
    {FaultAction::EchoMismatch, "EchoMismatch"},   {FaultAction::StickyBusy, "StickyBusy"},
    {FaultAction::Unplug, "Unplug"},               {FaultAction::PowerLoss, "PowerLoss"},
    {FaultAction::GaugeAbsent, "GaugeAbsent"},     {FaultAction::GaugeNeverReady, "GaugeNeverReady"},
};

// High byte first. The caller must have checked that at + 1 lies inside the frame.
std::uint16_t word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

bool matches(const FaultRule& r, const QString& device, const QByteArray& req)
{
    if (!r.device.isEmpty() && !device.contains(r.device, Qt::CaseInsensitive)) return false;
    // Too short to hold a function code, so only a rule without any frame condition can match.
    if (req.size() < 2) return r.function < 0 && r.subCommand < 0 && r.regFirst < 0;
    const int fn = std::uint8_t(req[1]);
    if (r.function >= 0 && fn != r.function) return false;
    if (r.subCommand >= 0) {
        if ((fn != 60 && fn != 61) || req.size() < 4 || word(req, 2) != r.subCommand) return false;
    }
    if (r.regFirst >= 0) {
        if (!(fn == 3 || fn == 4 || fn == 6 || fn == 16) || req.size() < 6) return false;
        const int start = word(req, 2);
        // Function 6 writes one register and carries the value, not a count, in these bytes.
        const int count = fn == 6 ? 1 : word(req, 4);
        const int last = r.regLast >= 0 ? r.regLast : r.regFirst;
        // Any overlap is enough: a request for 4 registers from 10 covers 10 to 13, so a rule on
        // 13 to 20 matches and one on 14 does not.
        if (start > last || start + count - 1 < r.regFirst) return false;
    }
    return true;
}
}  // namespace

QString faultActionName(FaultAction a)
{
    for (const auto& n : kNames)
        if (n.a == a) return QString::fromLatin1(n.name);
    return {};
}

std::optional<FaultAction> faultActionByName(const QString& name)
{
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.a;
    return std::nullopt;
}

int FaultInjector::add(const FaultRule& rule)
{
    QMutexLocker lock(&m_mutex);
    Live l;
    l.rule = rule;
    // A generator per rule makes its draws repeatable, whatever other rules do.
    l.rng.seed(rule.seed);
    m_rules.append(l);
    return int(m_rules.size()) - 1;
}

void FaultInjector::clear()
{
    QMutexLocker lock(&m_mutex);
    m_rules.clear();
}

int FaultInjector::ruleCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_rules.size());
}

QVector<FaultRule> FaultInjector::fire(const QString& devicePath, const QByteArray& request, qint64 imageBytesSent)
{
    QMutexLocker lock(&m_mutex);
    QVector<FaultRule> out;
    for (auto& l : m_rules) {
        if (!matches(l.rule, devicePath, request)) continue;
        // Tested before the skip counter, so frames below the byte threshold do not use up the
        // skips.
        if (l.rule.imageBytes >= 0 && imageBytesSent < l.rule.imageBytes) continue;
        // With skip = 2 the counter reads 0 and 1 for the first two frames, which pass, and the
        // third goes on.
        if (l.seen++ < l.rule.skip) continue;
        if (l.rule.count >= 0 && l.fired >= l.rule.count) continue;
        if (l.rule.probability < 1) {
            std::uniform_real_distribution<double> d(0, 1);
            // The draw lies in [0, 1), so probability 0 never fires. A lost draw does not count
            // towards the rule's limit.
            if (d(l.rng) >= l.rule.probability) continue;
        }
        ++l.fired;
        out.append(l.rule);
    }
    return out;
}

}  // namespace vsim
