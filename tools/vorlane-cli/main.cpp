// vorlane-cli: the command-line companion of Vorlane.
//   vorlane-cli [--json] COMMAND WORDS [ARGS] [--options]
// Global options: --json (machine-readable output), --help (the usage of the command given, or the
// list), --version; `help [COMMAND]`. Exit codes: 0 done, 1 failed, 2 usage error.
#include "unitCli_Command.h"
#include "unitCli_Console.h"
#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::vector<TCliCommand> sortedCommands()
{
    auto commands = TCliRegistry::instance().commands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return commands;
}

QStringList listLines()
{
    QStringList lines{QStringLiteral("usage: vorlane-cli [--json] COMMAND [ARGS] [--options]"),
                      QStringLiteral("Every command accepts --json; a failure prints one line on stderr. Exit codes: "
                                     "0 done, 1 failed, 2 usage error."),
                      QStringLiteral("`vorlane-cli help COMMAND` or `vorlane-cli COMMAND --help` shows a command's "
                                     "usage with an example."),
                      QString()};
    for (const auto& c : sortedCommands())
        lines << QStringLiteral("  %1 %2").arg(c.name + " " + c.usage, -40).arg(c.summary);
    return lines;
}

int printList(TCliContext& ctx)
{
    if (ctx.json) {
        QJsonArray list;
        for (const auto& c : sortedCommands())
            list.append(QJsonObject{{"command", c.name}, {"usage", c.usage}, {"summary", c.summary},
                                    {"example", TCliRegistry::instance().example(c.name)}});
        ctx.printJson(QJsonObject{{"commands", list}});
        return 0;
    }
    for (const QString& line : listLines()) ctx.print(line);
    return 0;
}

int printCommandHelp(TCliContext& ctx, const TCliCommand& c)
{
    const QString usage = QStringLiteral("vorlane-cli %1 %2").arg(c.name, c.usage).trimmed();
    const QString example = TCliRegistry::instance().example(c.name);
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"command", c.name}, {"usage", usage}, {"summary", c.summary}, {"example", example}});
        return 0;
    }
    ctx.print(QStringLiteral("usage: ") + usage);
    ctx.print(c.summary);
    if (!example.isEmpty()) ctx.print(QStringLiteral("example: ") + example);
    return 0;
}

// The commands whose first words are `words` ("scheme" -> check, new, read, write).
QStringList commandsUnder(const QStringList& words)
{
    QStringList names;
    for (const auto& c : sortedCommands()) {
        const QStringList cw = c.name.split(QLatin1Char(' '));
        if (cw.size() > words.size() && cw.mid(0, words.size()) == words) names << cw.mid(words.size()).join(' ');
    }
    return names;
}

int unknownCommand(TCliContext& ctx, const QStringList& words)
{
    for (qsizetype n = words.size(); n > 0; --n) {
        const QStringList under = commandsUnder(words.mid(0, n));
        if (!under.isEmpty())
            return ctx.fail(QStringLiteral("'%1' needs one of: %2 (try: vorlane-cli help %1)").arg(words.mid(0, n).join(' '), under.join(", ")), 2);
    }
    return ctx.fail("unknown command '" + words.join(' ') + "' (try: vorlane-cli help)", 2);
}

// "-h" and the like: a short option is never one of ours except -h.
bool isShortOption(const QString& a) { return a.size() > 1 && a.startsWith('-') && !a.startsWith("--") && !a.at(1).isDigit(); }

// Qt's note that the session has no runtime folder is about the machine, not the command: a
// command's stderr holds only its own failure line.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    cliout::KeepOutputBytes();
    // Commands that draw pictures need Qt's font machinery: they get a GUI application on the
    // off-screen platform; every other command stays a plain core application. The command is looked
    // up once before the application exists, from the raw words.
    QStringList rawWords;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') rawWords << QString::fromLocal8Bit(argv[i]);
    const TCliCommand* early = TCliRegistry::instance().match(rawWords, nullptr);
    const bool draws = early && early->drawsPictures;
    if (draws && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(quietHandler);
    std::unique_ptr<QCoreApplication> holder(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication& app = *holder;
    QCoreApplication::setApplicationName("vorlane-cli");

    TCliContext ctx;
    QStringList words;
    bool help = false, version = false, endOfOptions = false;
    for (const QString& a : app.arguments().mid(1)) {
        if (endOfOptions) words << a;
        else if (a == "--") endOfOptions = true;  // what follows is arguments, even "-x"
        else if (a == "--json") ctx.json = true;
        else if (a == "--help" || a == "-h") help = true;
        else if (a == "--version") version = true;
        else if (a.startsWith("--") || isShortOption(a)) ctx.options << a;
        else words << a;
    }

    if (version && words.isEmpty() && !help) {
        // The convention every program keeps: its name and version on one line, exit 0.
        if (ctx.json) words << "version";
        else {
            ctx.print(QStringLiteral("vorlane-cli ") + GetSystemVersion()->ProductVersion());
            return 0;
        }
    }
    const bool helpWord = !words.isEmpty() && words.first() == "help";
    if (helpWord) {
        words.removeFirst();
        help = true;
    }
    if (words.isEmpty()) {
        if (help) return printList(ctx);
        // No command: the list goes to stderr, led by the one line that says what is wrong.
        ctx.fail(QStringLiteral("no command given"), 2);
        for (const QString& line : listLines()) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        return 2;
    }

    int taken = 0;
    const TCliCommand* cmd = TCliRegistry::instance().match(words, &taken);
    if (!cmd && help && !commandsUnder(words).isEmpty()) {
        // "help scheme": every command of the group.
        for (const QString& rest : commandsUnder(words)) {
            const TCliCommand* one = TCliRegistry::instance().match(words + rest.split(' '), nullptr);
            if (one && !ctx.json) printCommandHelp(ctx, *one);
            if (one && !ctx.json) ctx.print(QString());
        }
        if (ctx.json) {
            QJsonArray list;
            for (const QString& rest : commandsUnder(words)) list.append(QString(words.join(' ') + ' ' + rest));
            ctx.printJson(QJsonObject{{"commands", list}});
        }
        return 0;
    }
    if (!cmd) return unknownCommand(ctx, words);
    if (help) {
        if (helpWord && taken < words.size())
            return ctx.fail("unknown command '" + words.join(' ') + "' (try: vorlane-cli help)", 2);
        return printCommandHelp(ctx, *cmd);
    }
    ctx.args = words.mid(taken);
    if (version && cmd->name != QLatin1String("version")) ctx.options << "--version";
    const QString wrong = CheckCommandLine(cmd->usage, ctx);
    if (!wrong.isEmpty())
        return ctx.fail(QStringLiteral("%1 (usage: vorlane-cli %2 %3)").arg(wrong, cmd->name, cmd->usage), 2);
    return cmd->run(ctx);
}
