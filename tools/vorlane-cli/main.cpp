// vorlane-cli: the command-line companion of Vorlane.
//   vorlane-cli [--json] COMMAND WORDS [ARGS] [--options]
// Global options: --json (machine-readable output), --version, help.
#include "unitCli_Command.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <memory>

namespace {

int printHelp(TCliContext& ctx)
{
    auto commands = TCliRegistry::instance().commands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (ctx.json) {
        QJsonArray list;
        for (const auto& c : commands)
            list.append(QJsonObject{{"command", c.name}, {"usage", c.usage}, {"summary", c.summary}});
        ctx.printJson(QJsonObject{{"commands", list}});
        return 0;
    }
    ctx.print("usage: vorlane-cli [--json] COMMAND [ARGS]");
    ctx.print("Every command accepts --json; a failure prints one line on stderr and exits non-zero.");
    ctx.print("");
    for (const auto& c : commands)
        ctx.print(QStringLiteral("  %1 %2").arg(c.name + " " + c.usage, -40).arg(c.summary));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Commands that draw pictures need Qt's font machinery: they get a GUI application on the
    // off-screen platform; every other command stays a plain core application. The command is looked
    // up once before the application exists, from the raw words.
    QStringList rawWords;
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) != 0) rawWords << QString::fromLocal8Bit(argv[i]);
    const TCliCommand* early = TCliRegistry::instance().match(rawWords, nullptr);
    const bool draws = early && early->drawsPictures;
    if (draws && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> holder(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication& app = *holder;
    QCoreApplication::setApplicationName("vorlane-cli");

    TCliContext ctx;
    QStringList words;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == "--json") ctx.json = true;
        else if (a.startsWith("--")) ctx.options << a;
        else words << a;
    }

    if (ctx.options.contains("--version")) words.prepend("version");
    if (words.isEmpty() || words.first() == "help" || ctx.options.contains("--help")) return printHelp(ctx);

    int taken = 0;
    const TCliCommand* cmd = TCliRegistry::instance().match(words, &taken);
    if (!cmd) return ctx.fail("unknown command '" + words.join(' ') + "' (try: vorlane-cli help)", 2);
    ctx.args = words.mid(taken);
    ctx.options.removeAll("--version");
    return cmd->run(ctx);
}
