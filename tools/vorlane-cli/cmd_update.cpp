// `vorlane-cli update list` and `update fetch ID`: the application update from outside. The server
// is the configured one (Configuration.Options.UpdateServer) unless --server=HOST:PORT names
// another; the workstation's personal login fields go only to the configured server.
#include "unitCli_Command.h"
#include "unitCli_Console.h"
#include "unitCli_Progress.h"

#include "unitSystemConfig.h"
#include "unitUpdate_Run.h"

#include <QEventLoop>

namespace {

// The run's options from the configuration and the command's options; false (after ctx.fail) on
// a bad option.
bool runOptions(TCliContext& ctx, TUpdateRunOptions* options, int* rc)
{
    GetSystemConfig()->Load();  // read only: the CLI never writes the configuration back
    const TUpdateServerAddress configured = ConfiguredUpdateServer();
    // Without --server the configured address is used unchanged. With it, the configured port is
    // handed to the parser along with the text.
    TUpdateServerAddress address = configured;
    if (ctx.hasOption("server") && !ParseUpdateServer(ctx.option("server"), configured.port, &address)) {
        *rc = ctx.fail("bad --server (HOST:PORT expected): " + ctx.option("server"), 2);
        return false;
    }
    *options = UpdateRunOptionsFor(address);
    // The command's own options are applied after the defaults made for the address, so they
    // override them for this run only.
    if (ctx.hasOption("folder")) options->updateDirectory = ctx.option("folder");
    if (ctx.hasOption("max-size")) {
        bool ok = false;
        // toULongLong refuses empty text, a minus sign and trailing letters, so "10MB" is a usage
        // error; 0 passes and is handed on as given.
        const qulonglong max = ctx.option("max-size").toULongLong(&ok);
        if (!ok) {
            *rc = ctx.fail("bad --max-size: " + ctx.option("max-size"), 2);
            return false;
        }
        options->maxPackageSize = max;
    }
    return true;
}

// Runs one list or fetch run to its end.
TUpdateRunResult runToEnd(TUpdateRun& run, const std::function<bool()>& start)
{
    // Turns the signal-driven run into a blocking call. The loop is connected before start() so
    // that Finished cannot be emitted unheard between starting and waiting.
    QEventLoop loop;
    QObject::connect(&run, &TUpdateRun::Finished, &loop, &QEventLoop::quit);
    // A refused start never enters the loop; the callers take the reason from the result's
    // message.
    if (!start()) return run.LastResult();
    // A run that ended inside start() has already emitted its signal, and quit() on a loop that is
    // not yet running has no effect, so exec() would then wait forever.
    if (run.IsRunning()) loop.exec();
    return run.LastResult();
}

QJsonObject packageJson(const TUpdatePackage& p)
{
    // The casts to qint64 select QJsonValue's integer form for the id and the size.
    return QJsonObject{{"id", qint64(p.id)},
                       {"fileName", p.fileName},
                       {"title", p.title},
                       {"version", p.version},
                       {"size", qint64(p.size)}};
}

// Joins a message of several lines with ": ", so "Failed\nTimed out" reads "Failed: Timed out";
// left alone, ctx.fail would join the lines with "; ".
QString oneLine(QString text) { return text.replace('\n', QStringLiteral(": ")); }

}  // namespace

VORLANE_CLI_COMMAND(cmdUpdateList, "update list", "[--server=HOST:PORT] [--json]",
                    "List the packages the update server offers")
{
    int rc = 0;
    TUpdateRunOptions options;
    // runOptions has already printed the failure, so only its exit code is passed on.
    if (!runOptions(ctx, &options, &rc)) return rc;
    TUpdateRun run;
    const TUpdateRunResult result = runToEnd(run, [&] { return run.StartList(options); });
    if (!result.ok()) return ctx.fail(oneLine(result.message));
    if (ctx.json) {
        QJsonArray rows;
        for (const TUpdatePackage& p : run.Packages().Items()) rows.append(packageJson(p));
        const QString server = options.host + ":" + QString::number(options.port);
        ctx.printJson(QJsonObject{{"server", server}, {"packages", rows}});
        return 0;
    }
    // One package a line, tab-separated: id, title, version, size, file name.
    for (const TUpdatePackage& p : run.Packages().Items())
        ctx.print(QString::number(p.id) + "\t" + p.title + "\t" + p.version + "\t" + QString::number(p.size) +
                  "\t" + p.fileName);
    return 0;
}

VORLANE_CLI_COMMAND(cmdUpdateFetch, "update fetch",
                    "ID [--server=HOST:PORT] [--folder=DIR] [--max-size=BYTES] [--json]",
                    "Fetch one update package into the Update directory (it is only stored)")
{
    int rc = 0;
    if (!ctx.needArgs(1, "update fetch ID [--server=HOST:PORT]", &rc)) return rc;
    bool ok = false;
    const uint id = ctx.args.at(0).toUInt(&ok);
    if (!ok) return ctx.fail("bad package identifier: " + ctx.args.at(0), 2);
    TUpdateRunOptions options;
    if (!runOptions(ctx, &options, &rc)) return rc;

    // The package's name and title come from its description: list first.
    TUpdateRun run;
    TUpdateRunResult result = runToEnd(run, [&] { return run.StartList(options); });
    if (!result.ok()) return ctx.fail(oneLine(result.message));
    const TUpdatePackage* package = run.Packages().Find(id);
    if (!package) return ctx.fail("the server offers no package " + QString::number(id));
    const TUpdatePackage chosen = *package;
    // On a terminal the package's bytes show on one line redrawn in place.
    if (!ctx.json && cliout::ErrorIsTerminal()) run.SetContext(TOperationContext{std::make_shared<TCliProgressLine>(QStringLiteral("bytes")), {}, {}});
    result = runToEnd(run, [&] { return run.StartFetch(options, chosen); });
    if (!result.ok()) return ctx.fail(oneLine(result.message));
    if (ctx.json) {
        QJsonObject o = packageJson(chosen);
        o.insert("savedPath", result.savedPath);
        ctx.printJson(o);
    } else {
        ctx.print(result.savedPath);
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("update list", "vorlane-cli update list --server=127.0.0.1:8080");
VORLANE_CLI_EXAMPLE("update fetch", "vorlane-cli update fetch 3 --server=127.0.0.1:8080");
