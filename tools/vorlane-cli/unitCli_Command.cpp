/*
 * Holds what the commands share: option lookup, output, the check of a command line, and the
 * registry main picks commands from. A command's usage text is both its help and its grammar: main
 * finds the command with match(), hands the remaining words over as arguments, and
 * CheckCommandLine() parses the usage to decide which options and how many arguments pass before
 * the command runs. Editing a usage string therefore changes what is accepted. Results go to
 * stdout, failures to stderr.
 */
#include "unitCli_Command.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

QString TCliContext::option(const QString& name, const QString& fallback) const
{
    // The "=" is part of the prefix, so a longer option name starting the same way does not match.
    // The first match wins; "--name=" gives an empty string, and a bare "--name" gives the
    // fallback.
    const QString prefix = "--" + name + "=";
    for (const QString& o : options)
        if (o.startsWith(prefix)) return o.mid(prefix.size());
    return fallback;
}

bool TCliContext::hasOption(const QString& name) const
{
    const QString flag = "--" + name;
    for (const QString& o : options)
        if (o == flag || o.startsWith(flag + "=")) return true;
    return false;
}

void TCliContext::print(const QString& line) const
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

// Lowers the leading capitals of a key: "DeviceUID" becomes "deviceUID", "UOM" becomes "uom" and
// "PTRaw" becomes "ptRaw". A key that starts with a small letter is returned unchanged.
QString CliJsonKey(const QString& key)
{
    qsizetype upper = 0;
    while (upper < key.size() && key.at(upper).isUpper()) ++upper;
    if (upper == 0) return key;
    if (upper == key.size()) return key.toLower();
    // "PTRaw": the last capital of a run starts the next word.
    const qsizetype lowered = (upper > 1 && key.at(upper).isLower()) ? upper - 1 : upper;
    return key.left(lowered).toLower() + key.mid(lowered);
}

namespace {

// Rebuilds arrays and objects at every depth with converted keys; plain values pass through. Keys
// that convert to the same text, such as "Name" and "name", end up as one entry.
QJsonValue CamelKeys(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) out.append(CamelKeys(v));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it) out.insert(CliJsonKey(it.key()), CamelKeys(it.value()));
    return out;
}

}  // namespace

void TCliContext::printJson(const QJsonValue& given) const
{
    const QJsonValue value = CamelKeys(given);
    // QJsonDocument takes only an object or an array, so a plain value is wrapped in an array and
    // the brackets are cut off again: [5] is printed as 5.
    QByteArray b;
    if (value.isObject()) b = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else if (value.isArray()) b = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else b = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

int TCliContext::fail(const QString& message, int code) const
{
    // One line, whatever the message quotes (a file's CRLF text, a dialog's several lines).
    static const QRegularExpression breaks(QStringLiteral(R"(\s*[\r\n]+\s*)"));
    QString line = message.trimmed();
    line.replace(breaks, QStringLiteral("; "));
    const QByteArray b = ("vorlane-cli: " + line).toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
    // A code of 0 is turned into 1, so a reported failure cannot end as success.
    return code == 0 ? 1 : code;
}

// Checks only the lower limit; surplus arguments are refused by CheckCommandLine().
bool TCliContext::needArgs(int n, const QString& usage, int* rc) const
{
    if (args.size() >= n) return true;
    *rc = fail("usage: " + usage, 2);
    return false;
}

const TCliUsageRules::Option* TCliUsageRules::find(const QString& name) const
{
    for (const Option& o : options)
        if (o.name == name) return &o;
    return nullptr;
}

TCliUsageRules ParseUsage(const QString& usage)
{
    // For "FILE [--period=N] [--json]" this gives period with a required value and placeholder N,
    // json without a value, and maxArgs 1. An option written as --name[=X] has an optional value.
    TCliUsageRules rules;
    static const QRegularExpression option(QStringLiteral(R"(--([A-Za-z0-9][A-Za-z0-9-]*)(\[?=)?([^\s\]\[]*))"));
    for (auto it = option.globalMatch(usage); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // An option named twice in the usage keeps the form of its first mention.
        if (rules.find(m.captured(1))) continue;
        TCliUsageRules::Option o;
        o.name = m.captured(1);
        o.value = !m.captured(2).isEmpty();
        o.optional = m.captured(2) == QLatin1String("[=");
        o.placeholder = m.captured(3);
        rules.options.push_back(o);
    }
    // What is left once the options are gone are the arguments; "a|b" and "a | b" are one.
    QString rest = usage;
    // Takes the option together with its value and any closing bracket stuck to it; the next line
    // clears the brackets that remain.
    rest.replace(QRegularExpression(QStringLiteral(R"(--[A-Za-z0-9][A-Za-z0-9-]*\S*)")), QStringLiteral(" "));
    rest.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
    rest.replace(QRegularExpression(QStringLiteral(R"(\s*\|\s*)")), QStringLiteral("|"));
    for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString w = word;
        w.remove(QLatin1Char('|'));
        // A lone "|" left between two removed options is not an argument, and neither is a
        // separate "...".
        if (!w.isEmpty() && w != QLatin1String("...")) ++rules.maxArgs;
    }
    return rules;
}

QString CheckCommandLine(const QString& usage, const TCliContext& ctx)
{
    const TCliUsageRules rules = ParseUsage(usage);
    QStringList seen;
    for (const QString& given : ctx.options) {
        if (!given.startsWith(QLatin1String("--")))
            return QStringLiteral("unknown option %1 (options are written --name or --name=VALUE)").arg(given);
        const qsizetype eq = given.indexOf(QLatin1Char('='));
        // For "--period=10" eq is 8, so six characters from position 2 give "period"; without "="
        // the length -1 takes the rest.
        const QString name = given.mid(2, eq < 0 ? -1 : eq - 2);
        if (name == QLatin1String("help") || name == QLatin1String("json")) continue;
        const TCliUsageRules::Option* o = rules.find(name);
        if (!o) return QStringLiteral("unknown option --%1").arg(name);
        if (seen.contains(name)) return QStringLiteral("--%1 is given more than once").arg(name);
        seen << name;
        const QString placeholder = o->placeholder.isEmpty() ? QStringLiteral("VALUE") : o->placeholder;
        if (!o->value && eq >= 0) return QStringLiteral("--%1 takes no value").arg(name);
        // "--period=" ends at its equals sign and counts as having no value.
        if (o->value && !o->optional && (eq < 0 || eq == given.size() - 1))
            return QStringLiteral("--%1 needs a value joined with '=': --%1=%2").arg(name, placeholder);
    }
    // Counting from zero, the entry at maxArgs is the first one too many. An empty result means
    // the line is accepted.
    if (ctx.args.size() > rules.maxArgs)
        return QStringLiteral("unexpected argument '%1'").arg(ctx.args.at(rules.maxArgs));
    return {};
}

TCliRegistry& TCliRegistry::instance()
{
    // Built on the first call, so commands registered during static initialization find it ready
    // whatever the order of the files.
    static TCliRegistry registry;
    return registry;
}

bool TCliRegistry::add(TCliCommand command)
{
    // match() returns pointers into this container, and adding a command may move its elements, so
    // registration has to be finished before such a pointer is kept.
    m_commands.push_back(std::move(command));
    return true;
}

bool TCliRegistry::addExample(const QString& command, const QString& example)
{
    m_examples.emplace_back(command, example);
    return true;
}

QString TCliRegistry::example(const QString& command) const
{
    for (const auto& [name, text] : m_examples)
        if (name == command) return text;
    // With no registered example, one is made from the usage by dropping everything in brackets:
    // "FILE [--json]" leaves "vorlane-cli container dump FILE".
    for (const TCliCommand& c : m_commands) {
        if (c.name != command) continue;
        QString required;
        int depth = 0;
        for (const QChar ch : c.usage) {
            if (ch == QLatin1Char('[')) ++depth;
            else if (ch == QLatin1Char(']')) depth = std::max(0, depth - 1);
            else if (depth == 0) required += ch;
        }
        return QStringLiteral("vorlane-cli %1 %2").arg(c.name, required.simplified()).trimmed();
    }
    return {};
}

const TCliCommand* TCliRegistry::match(const QStringList& words, int* taken) const
{
    // The longest name that matches the leading words wins, so "scheme new w.ini" finds "scheme
    // new" and sets taken to 2, the index of the first argument. Of equal names the first
    // registered stays; with no match the result is null and taken is 0.
    const TCliCommand* best = nullptr;
    int bestLen = 0;
    for (const TCliCommand& c : m_commands) {
        const QStringList cw = c.name.split(' ');
        if (cw.size() > words.size() || cw.size() <= bestLen) continue;
        if (words.mid(0, cw.size()) == cw) {
            best = &c;
            bestLen = int(cw.size());
        }
    }
    if (taken) *taken = bestLen;
    return best;
}
