// `vorlane-cli version` / `--version`: the program's twelve version strings.
#include "unitCli_Command.h"

#include "unitCore_SystemVersion.h"

// Pairs each name from versioninfo::Names() with the value at the same index and prints them as
// one JSON object or as aligned lines.
VORLANE_CLI_COMMAND(cmdVersion, "version", "", "Show the twelve version strings")
{
    const auto version = GetSystemVersion();
    const QStringList& names = versioninfo::Names();
    if (ctx.json) {
        QJsonObject o;
        // QJsonObject sorts its keys, so the order of Names() shows only in the text form.
        for (int i = 0; i < names.size(); ++i) o.insert(names[i], versioninfo::Value(*version, i));
        ctx.printJson(o);
        return 0;
    }
    for (int i = 0; i < names.size(); ++i) ctx.print(QStringLiteral("%1 %2").arg(names[i] + ':', -18).arg(versioninfo::Value(*version, i)));
    return 0;
}

VORLANE_CLI_EXAMPLE("version", "vorlane-cli version");
