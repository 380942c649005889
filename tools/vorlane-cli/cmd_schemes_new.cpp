// `vorlane-cli scheme new FILE`: writes a scheme file of the library with one task - every channel
// of the kind measured and written each period from the start of work until the gauge is stopped -
// the task the program's default schemes hold. Scripts (and the demo) start from it.
#include "unitCli_Command.h"
#include "unitCli_ShemeFile.h"
#include "unitCore_CP1251.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Check.h"
#include "unitSchemes_Results.h"

#include <QDir>
#include <QFileInfo>

// Builds a scheme in memory from the options, has it checked and only then writes it. Kind, period
// and unit are tested before the library is asked for an empty scheme of that kind;
// AppendContinuousTask_ZORV gives it its one task, zorvtask::CheckSheme judges the result and
// SaveShemeAs puts it on disk. A refusal at any of these steps returns before the save, so nothing
// is written.
VORLANE_CLI_COMMAND(cmdSchemeNew, "scheme new",
                    "FILE [--kind=wellhead|downhole] [--period=N] [--unit=s|min|h] [--name=TEXT] [--json]",
                    "Write a scheme file with one task: every channel measured and written each period until stopped")
{
    int rc = 0;
    const QString usage = QStringLiteral("scheme new FILE [--kind=wellhead|downhole] [--period=N] [--unit=s|min|h] [--name=TEXT]");
    if (!ctx.needArgs(1, usage, &rc)) return rc;
    const QFileInfo file(QDir::current().absoluteFilePath(ctx.args.at(0)));
    // An existing file has to be refused here, as SaveShemeAs replaces its target.
    if (file.exists()) return ctx.fail(QStringLiteral("%1: already exists; choose another name").arg(file.filePath()));
    if (!file.dir().exists()) return ctx.fail(QStringLiteral("%1: no such folder").arg(file.path()));

    const QString kindName = ctx.option(QStringLiteral("kind"), QStringLiteral("wellhead"));
    TEGUID kindId;
    if (kindName == QLatin1String("wellhead")) kindId = zorvkind::kWellhead;
    else if (kindName == QLatin1String("downhole")) kindId = zorvkind::kDownhole;
    else return ctx.fail(QStringLiteral("--kind: '%1' is neither wellhead nor downhole").arg(kindName), 2);

    bool ok = false;
    const int period = ctx.option(QStringLiteral("period"), QStringLiteral("1")).toInt(&ok);
    if (!ok || period < 1 || period > 65535) return ctx.fail(QStringLiteral("--period: a whole number from 1 to 65535"), 2);
    const QString unitName = ctx.option(QStringLiteral("unit"), QStringLiteral("min"));
    // This 0 never reaches the scheme: each branch below either sets a unit or returns.
    int unit = 0;
    if (unitName == QLatin1String("s")) unit = timeunit::kSecond;
    else if (unitName == QLatin1String("min")) unit = timeunit::kMinute;
    else if (unitName == QLatin1String("h")) unit = timeunit::kHour;
    else return ctx.fail(QStringLiteral("--unit: one of s, min, h"), 2);

    // The library lives only as long as this command. The kinds must be registered before KindById
    // can find one.
    TApplicationEmbeddedShemes library;
    library.SetFolder(file.absolutePath());
    RegisterShemeKinds_ZORV(library);
    const TEmbeddedShemeIdentify* kind = library.KindById(kindId);
    std::unique_ptr<TEmbeddedSheme> made = kind ? library.NewSheme(kind->Identifier) : nullptr;
    // dynamic_cast of a null pointer is null, so the one test below covers an unknown kind, a
    // scheme that was not made and one of another type. made stays the owner.
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(made.get());
    if (!sheme) return ctx.fail(QStringLiteral("the %1 scheme kind is not available").arg(kindName));
    // Without --name the choices make the name: --kind=downhole --period=10 --unit=s gives
    // "downhole 10 s", and no options at all give "wellhead 1 min".
    sheme->Name = ctx.option(QStringLiteral("name"), QStringLiteral("%1 %2 %3").arg(kindName).arg(period).arg(unitName));
    // Scheme files are cp1251: a name it cannot hold would be stored as "?" while shown as typed.
    for (const QChar ch : sheme->Name)
        if (!cp1251::representable(ch.unicode()))
            return ctx.fail(QStringLiteral("--name: '%1' cannot be stored in a scheme file (cp1251)").arg(ch), 2);
    sheme->Folder = file.absolutePath();
    sheme->FileName = file.fileName();
    // FileName already has its ending, as in w.ini, so nothing may be added to it.
    sheme->Extension.clear();
    if (!AppendContinuousTask_ZORV(*sheme, period, unit)) return ctx.fail(QStringLiteral("the scheme has no room for a task"));
    // Only a scheme its own check (and the gauge) accepts is written.
    const zorvtask::TShemeCheck check = zorvtask::CheckSheme(*sheme);
    // The range test above looks at the number alone. Here the period is judged together with its
    // unit, so the message names both options.
    if (!check.Ok()) {
        // The scheme's own errors come first, then those of its tasks. Line breaks become spaces
        // and tabs are dropped, so that all of them fit on one line, parted by "; ".
        QStringList why = check.schemeErrors;
        for (const TQueryValidation& v : check.tasks)
            for (const QString& m : v.messages) why << QString(m).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QString());
        return ctx.fail(QStringLiteral("--period/--unit: %1").arg(why.join(QStringLiteral("; "))), 2);
    }
    QString error;
    if (!SaveShemeAs(*sheme, file.filePath(), &error)) return ctx.fail(QStringLiteral("%1: %2").arg(file.filePath(), error));

    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", file.filePath()}, {"kind", kindName}, {"name", sheme->Name},
                                  {"period", period}, {"unit", unitName}, {"tasks", 1}});
    } else {
        ctx.print(QStringLiteral("%1: %2 scheme \"%3\", one task every %4 %5").arg(file.filePath(), kindName, sheme->Name).arg(period).arg(unitName));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("scheme new", "vorlane-cli scheme new w.ini --kind=downhole --period=10 --unit=s");
