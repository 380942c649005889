/*
 * Decides which injected faults hit a request frame, and converts fault rules to and from JSON.
 * Rules added to the injector are kept in order, each with its own counters and random generator,
 * and fire() runs every request past all of them, so one frame can trigger several faults. It only
 * reports the rules that fired; carrying out their actions is left to the caller. The injector's
 * methods take the same mutex, because firing changes the counters as well as reading the rules.
 */
#include "unitSim_Fault.h"

#include <QMutexLocker>

#include <algorithm>

namespace vsim {

namespace {
struct Named {
    FaultAction a;
    const char* name;
};
// Serves both lookup directions. An action without an entry here is saved with an empty name,
// which faultRuleFrom() then rejects.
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

// Reads a high-byte-first word; the caller must have checked that at + 1 is inside the frame. The
// casts stop a byte of 0x80 or more from being sign-extended: 0x09 0x9C gives 0x099C.
std::uint16_t word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

bool matches(const FaultRule& r, const QString& device, const QByteArray& req)
{
    if (!r.device.isEmpty() && !device.contains(r.device, Qt::CaseInsensitive)) return false;
    // Without a function byte, only a rule that filters on neither function, sub-command nor
    // register can match.
    if (req.size() < 2) return r.function < 0 && r.subCommand < 0 && r.regFirst < 0;
    const int fn = std::uint8_t(req[1]);
    if (r.function >= 0 && fn != r.function) return false;
    if (r.subCommand >= 0) {
        if ((fn != 60 && fn != 61) || req.size() < 4 || word(req, 2) != r.subCommand) return false;
    }
    if (r.regFirst >= 0) {
        if (!(fn == 3 || fn == 4 || fn == 6 || fn == 16) || req.size() < 6) return false;
        const int start = word(req, 2);
        // Function 6 carries the value to write where the others carry the quantity, so its count
        // is fixed at 1.
        const int count = fn == 6 ? 1 : word(req, 4);
        const int last = r.regLast >= 0 ? r.regLast : r.regFirst;
        // Overlap is enough. For a rule on 100..110, a request for 3 registers from 98 ends at 100
        // and matches; one for 2 registers ends at 99 and does not.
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

QJsonObject faultRuleJson(const FaultRule& r)
{
    // Omitted fields are filled from the same defaults by faultRuleFrom(), so changing a default
    // in FaultRule also changes what already saved rules mean.
    const FaultRule d;
    QJsonObject o;
    o[QStringLiteral("action")] = faultActionName(r.action);
    if (r.device != d.device) o[QStringLiteral("device")] = r.device;
    const struct {
        const char* name;
        qint64 value, fallback;
    } numbers[] = {{"function", r.function, d.function}, {"subCommand", r.subCommand, d.subCommand},
                   {"regFirst", r.regFirst, d.regFirst}, {"regLast", r.regLast, d.regLast},
                   {"skip", r.skip, d.skip},             {"imageBytes", r.imageBytes, d.imageBytes},
                   {"count", r.count, d.count},          {"seed", r.seed, d.seed},
                   {"arg", r.arg, d.arg},                {"arg2", r.arg2, d.arg2}};
    for (const auto& n : numbers)
        if (n.value != n.fallback) o[QLatin1String(n.name)] = double(n.value);
    if (r.probability != d.probability) o[QStringLiteral("probability")] = r.probability;
    return o;
}

bool faultRuleFrom(const QJsonObject& o, FaultRule* rule, QString* error)
{
    // Built in a local, so the caller's rule stays untouched on failure.
    FaultRule r;
    const auto action = faultActionByName(o[QStringLiteral("action")].toString());
    if (!action) {
        if (error) *error = QStringLiteral("unknown fault action \"%1\"").arg(o[QStringLiteral("action")].toString());
        return false;
    }
    r.action = *action;
    r.device = o[QStringLiteral("device")].toString();
    // A missing, non-numeric or out-of-range value yields the fallback; fractions are cut off, so
    // 2.9 becomes 2.
    auto number = [&](const char* name, int fallback, int least) {
        const double v = o[QLatin1String(name)].toDouble(fallback);
        return v >= least && v <= 0x7FFFFFFF ? int(v) : fallback;
    };
    r.function = number("function", r.function, -1);
    r.subCommand = number("subCommand", r.subCommand, -1);
    r.regFirst = number("regFirst", r.regFirst, -1);
    r.regLast = number("regLast", r.regLast, -1);
    r.skip = number("skip", r.skip, 0);
    // Bypasses number() because a negative count is meaningful: it fires without end.
    r.count = o[QStringLiteral("count")].isDouble() ? int(o[QStringLiteral("count")].toDouble()) : r.count;
    r.seed = std::uint32_t(o[QStringLiteral("seed")].toDouble(r.seed));
    r.arg = o[QStringLiteral("arg")].isDouble() ? int(o[QStringLiteral("arg")].toDouble()) : r.arg;
    r.arg2 = o[QStringLiteral("arg2")].isDouble() ? int(o[QStringLiteral("arg2")].toDouble()) : r.arg2;
    r.imageBytes = o[QStringLiteral("imageBytes")].isDouble() ? qint64(o[QStringLiteral("imageBytes")].toDouble()) : r.imageBytes;
    r.probability = std::clamp(o[QStringLiteral("probability")].toDouble(r.probability), 0.0, 1.0);
    *rule = r;
    return true;
}

// The id is the rule's index, which holds until clear() since rules are only appended.
int FaultInjector::add(const FaultRule& rule)
{
    QMutexLocker lock(&m_mutex);
    Live l;
    l.rule = rule;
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
        // Tested before the skip counter, so frames ahead of the byte threshold don't use up the
        // skips.
        if (l.rule.imageBytes >= 0 && imageBytesSent < l.rule.imageBytes) continue;
        // With skip 2, the first two matching frames see 0 and 1 and pass; the third sees 2 and
        // goes on.
        if (l.seen++ < l.rule.skip) continue;
        if (l.rule.count >= 0 && l.fired >= l.rule.count) continue;
        if (l.rule.probability < 1) {
            std::uniform_real_distribution<double> d(0, 1);
            // The draw lies in [0, 1), so probability 0 never fires. A failed draw leaves `fired`
            // alone and does not use up the count.
            if (d(l.rng) >= l.rule.probability) continue;
        }
        ++l.fired;
        out.append(l.rule);
    }
    return out;
}

}  // namespace vsim
