// `fault`: a device's standing fault rules, kept in the bench file so that a program started on the
// bench afterwards (vorlane-cli --virtual, Vorlane) meets them.
#include "unitGaugeSimTool.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace vsim;

namespace gsimtool {

namespace {

QString ruleText(const FaultRule& r)
{
    QStringList parts{QStringLiteral("action=") + faultActionName(r.action)};
    const FaultRule d;
    if (r.arg != d.arg) parts << QStringLiteral("arg=%1").arg(r.arg);
    if (r.arg2 != d.arg2) parts << QStringLiteral("arg2=%1").arg(r.arg2);
    if (r.function != d.function) parts << QStringLiteral("function=%1").arg(r.function);
    if (r.subCommand != d.subCommand) parts << QStringLiteral("sub=%1").arg(r.subCommand);
    if (r.regFirst != d.regFirst)
        parts << (r.regLast > r.regFirst ? QStringLiteral("registers=%1-%2").arg(r.regFirst).arg(r.regLast)
                                         : QStringLiteral("registers=%1").arg(r.regFirst));
    if (r.skip != d.skip) parts << QStringLiteral("skip=%1").arg(r.skip);
    parts << (r.count < 0 ? QStringLiteral("count=always") : QStringLiteral("count=%1").arg(r.count));
    return parts.join(QLatin1Char(' '));
}

// One rule from KEY=VALUE words; an empty string, or why not.
QString parseRule(const QStringList& words, FaultRule* out)
{
    FaultRule r;
    r.count = -1;  // a standing rule fires on every matching frame unless told otherwise
    bool haveAction = false;
    for (const QString& kv : words) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0) return QStringLiteral("\"%1\" is not KEY=VALUE").arg(kv);
        const QString key = kv.left(eq), value = kv.mid(eq + 1);
        bool ok = true;
        auto number = [&](int least, int most) {
            const int v = value.toInt(&ok);
            ok = ok && v >= least && v <= most;
            return v;
        };
        if (key == QLatin1String("action")) {
            const auto a = faultActionByName(value);
            if (!a) return QStringLiteral("unknown action \"%1\"").arg(value);
            r.action = *a;
            haveAction = true;
        } else if (key == QLatin1String("arg")) r.arg = number(-0x7FFFFFFF, 0x7FFFFFFF);
        else if (key == QLatin1String("arg2")) r.arg2 = number(-0x7FFFFFFF, 0x7FFFFFFF);
        else if (key == QLatin1String("function")) r.function = number(0, 255);
        else if (key == QLatin1String("sub")) r.subCommand = number(0, 0xFFFF);
        else if (key == QLatin1String("skip")) r.skip = number(0, 0x7FFFFFFF);
        else if (key == QLatin1String("count")) r.count = value == QLatin1String("always") ? -1 : number(1, 0x7FFFFFFF);
        else if (key == QLatin1String("registers")) {
            const QStringList ends = value.split(QLatin1Char('-'));
            bool ok2 = ends.size() <= 2;
            r.regFirst = ends.value(0).toInt(&ok);
            r.regLast = ends.size() == 2 ? ends.value(1).toInt(&ok2) : r.regFirst;
            ok = ok && ok2 && r.regFirst >= 0 && r.regLast >= r.regFirst && r.regLast <= 0xFFFF;
        } else return QStringLiteral("unknown key \"%1\" (action, arg, arg2, function, sub, registers, skip, count)").arg(key);
        if (!ok) return QStringLiteral("bad value for %1: \"%2\"").arg(key, value);
    }
    if (!haveAction) return QStringLiteral("a rule needs action=NAME (Exception, CommandStatus, DropReply, ...)");
    *out = r;
    return {};
}

}  // namespace

int cmdFault(Context& ctx)
{
    const QString usage = QStringLiteral("usage: fault SERIAL|PATH action=NAME [KEY=VALUE...] | fault SERIAL|PATH clear | fault SERIAL|PATH");
    if (ctx.args.isEmpty()) return ctx.fail(usage);
    const auto dev = findDevice(ctx, ctx.args[0]);
    if (!dev) return ctx.fail(QStringLiteral("no device \"%1\" on the bench").arg(ctx.args[0]));
    QVector<FaultRule> rules = dev->standingFaults();
    const QStringList words = ctx.args.mid(1);
    if (words == QStringList{QStringLiteral("clear")}) {
        rules.clear();
    } else if (!words.isEmpty()) {
        FaultRule rule;
        const QString why = parseRule(words, &rule);
        if (!why.isEmpty()) return ctx.fail(why);
        rules.append(rule);
    }
    if (!words.isEmpty()) {
        dev->setStandingFaults(rules);
        ctx.bench->markEdited(dev->path());  // a program running on this bench takes the rules too
        if (!ctx.save()) return 1;
    }
    if (ctx.json) {
        QJsonArray a;
        for (const FaultRule& r : rules) a.append(faultRuleJson(r));
        ctx.printJson(QJsonObject{{QStringLiteral("path"), dev->path()}, {QStringLiteral("faults"), a}});
    } else {
        if (rules.isEmpty()) ctx.print(QStringLiteral("no fault rules on %1").arg(dev->path()));
        for (const FaultRule& r : rules) ctx.print(ruleText(r));
    }
    return 0;
}

}  // namespace gsimtool
