// `vorlane-cli completion bash`: the shell completion script, made from the command table.
#include "unitCli_Command.h"
#include "unitCli_Completion.h"

#include <cstdio>

// Builds the completion script from the table of registered commands and prints it, so a newly
// registered command needs no edit here.
VORLANE_CLI_COMMAND(cmdCompletion, "completion", "SHELL", "Print the completion script of a shell (bash)")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("vorlane-cli completion bash"), &rc)) return rc;
    if (ctx.args[0] != QLatin1String("bash"))
        return ctx.fail(QStringLiteral("no completion for the shell '%1' (there is one for bash)").arg(ctx.args[0]), 2);
    const QString script = BashCompletionScript(TCliRegistry::instance().commands());
    // The plain form is written as UTF-8 with no newline added, ready for the shell to read.
    if (ctx.json) ctx.printJson(QJsonObject{{"shell", ctx.args[0]}, {"script", script}});
    else std::fputs(script.toUtf8().constData(), stdout);
    return 0;
}

VORLANE_CLI_EXAMPLE("completion", "vorlane-cli completion bash");
