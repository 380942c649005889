// `vorlane-cli config check FILE` and `config print FILE`: the configuration files' JSON dialect
// seen from outside (parse; report the parser's message with its position; print back).
#include "unitCli_Command.h"

#include "unitConfig_JSONParser.h"
#include "unitConfig_JSONPrinter.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Reads and parses FILE; on failure returns the exit code through `rc` (after ctx.fail).
TJSONParseResult parseArg(TCliContext& ctx, int* rc)
{
    TJSONParseResult result;
    QByteArray text;
    if (!TJSONParser::ReadFileText(ctx.args.at(0), &text)) {
        const QString why = QFileInfo(ctx.args.at(0)).isDir()       ? QStringLiteral("is a folder")
                            : QFileInfo::exists(ctx.args.at(0)) ? QStringLiteral("no permission to read it")
                                                                : QStringLiteral("no such file");
        *rc = ctx.fail(QStringLiteral("cannot read %1: %2").arg(ctx.args.at(0), why));
        result.error = "unreadable";
        return result;
    }
    result = TJSONParser::Parse(text);
    if (!result.ok()) *rc = ctx.fail(result.error);
    else if (!result.root) *rc = ctx.fail("no JSON value in " + ctx.args.at(0));
    return result;
}

}  // namespace

VORLANE_CLI_COMMAND(cmdConfigCheck, "config check", "FILE", "Parse a configuration file of the JSON dialect")
{
    int rc = 0;
    if (!ctx.needArgs(1, "config check FILE", &rc)) return rc;
    TJSONParseResult result = parseArg(ctx, &rc);
    if (rc) {
        if (ctx.json) ctx.printJson(QJsonObject{{"ok", false}, {"error", result.error}});
        return rc;
    }
    if (ctx.json) ctx.printJson(QJsonObject{{"ok", true}});
    else ctx.print("OK");
    return 0;
}

VORLANE_CLI_COMMAND(cmdConfigPrint, "config print", "FILE",
                    "Parse a configuration file and print it back in the dialect's layout")
{
    int rc = 0;
    if (!ctx.needArgs(1, "config print FILE", &rc)) return rc;
    TJSONParseResult result = parseArg(ctx, &rc);
    if (rc) return rc;
    const QByteArray text = TJSONPrinter::Print(*result.root);
    if (ctx.json) {
        // The printed text is pure ASCII except for member names, which are cp1251 escaped too.
        ctx.printJson(QJsonObject{{"text", QString::fromLatin1(text)}});
        return 0;
    }
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
    return 0;
}

VORLANE_CLI_EXAMPLE("config check", "vorlane-cli config check Vorlane.config");
VORLANE_CLI_EXAMPLE("config print", "vorlane-cli config print Vorlane.config");
