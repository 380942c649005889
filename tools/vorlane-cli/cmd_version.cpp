// `vorlane-cli version` / `--version`: the program's version strings.
#include "unitCli_Command.h"

#include <QCoreApplication>

VORLANE_CLI_COMMAND(cmdVersion, "version", "", "Show the version strings")
{
    const QString version = QStringLiteral(VORLANE_VERSION);
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"ProductName", "Vorlane"}, {"FileVersion", version}});
        return 0;
    }
    ctx.print("Vorlane " + version);
    return 0;
}
