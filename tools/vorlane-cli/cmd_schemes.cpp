// `vorlane-cli scheme check FILE`: reads a scheme file of the library as the program would and
// shows what the task validation says of each task (the same messages the editor shows), the
// task records a gauge would get and the file's keys that were read as 0. Exits 2 when a task has
// an error or the scheme has no task, so scripts can refuse to write such a scheme to a gauge.
#include "unitCli_Command.h"
#include "unitCli_ShemeFile.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Results.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

#include <QFileInfo>

namespace {

QString severityName(int severity)
{
    switch (severity) {
    case TQueryValidation::kError: return QStringLiteral("error");
    case TQueryValidation::kWarning: return QStringLiteral("warning");
    default: return QStringLiteral("ok");
    }
}

QString wordsText(const TZORVTaskWords& words)
{
    QStringList hex;
    for (std::uint16_t w : words) hex << QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
    return hex.join(QLatin1Char(' '));
}

}  // namespace

VORLANE_CLI_COMMAND(cmdSchemeCheck, "scheme check", "FILE [--json]",
                    "Validate the tasks of a scheme file and show the task records a gauge gets")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("scheme check FILE [--json]"), &rc)) return rc;
    TCliShemeFile schemeFile;
    if (!schemeFile.Load(ctx, ctx.args.at(0), &rc)) return rc;
    TEDeviceZORVSheme* sheme = schemeFile.Sheme();
    const TEmbeddedShemeIdentify* kind = schemeFile.Kind();
    const QFileInfo file(ctx.args.at(0));
    const TShemeLoadReport& report = sheme->LastLoad();

    int errors = 0;
    int warnings = 0;
    QJsonArray tasks;
    for (int i = 0; i < sheme->Queries().Count(); ++i) {
        const TEDeviceZORVQuery* task = sheme->Task(i);
        if (!task) continue;
        const TQueryValidation v = task->Validate(querygroup::kAll);
        if (v.severity == TQueryValidation::kError) ++errors;
        if (v.severity == TQueryValidation::kWarning) ++warnings;
        QJsonArray words;
        for (std::uint16_t w : task->Encode()) words.append(int(w));
        tasks.append(QJsonObject{{"number", i + 1},
                                 {"severity", v.severity},
                                 {"result", severityName(v.severity)},
                                 {"messages", QJsonArray::fromStringList(v.messages)},
                                 {"words", words}});
    }
    const std::int64_t cycles = sheme->MeasureCountEstimate();
    const QString created = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                           devicetime::fromDevice(std::uint32_t(sheme->CreateTime)));
    const QString verdict = sheme->Queries().Count() == 0 || errors ? QStringLiteral("errors")
                            : warnings                               ? QStringLiteral("warnings")
                                                                     : QStringLiteral("ok");

    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", file.filePath()},
                                  {"kind", kind->Identifier.toString()},
                                  {"kindName", kind->Name},
                                  {"name", sheme->Name},
                                  {"description", sheme->Description},
                                  {"createTime", qint64(std::uint32_t(sheme->CreateTime))},
                                  {"created", created},
                                  {"measureCount", qint64(cycles)},
                                  {"notes", QJsonArray::fromStringList(report.notes)},
                                  {"tasksIgnored", report.tasksIgnored},
                                  {"tasks", tasks},
                                  {"result", verdict}});
    } else {
        ctx.print(QStringLiteral("Scheme: %1").arg(sheme->Name));
        ctx.print(QStringLiteral("Kind: %1 %2").arg(kind->Name, kind->Identifier.toString()));
        if (!sheme->Description.isEmpty()) ctx.print(QStringLiteral("Description: %1").arg(sheme->Description));
        ctx.print(QStringLiteral("Created: %1").arg(created));
        ctx.print(QStringLiteral("Tasks: %1").arg(sheme->Queries().Count()));
        ctx.print(QStringLiteral("Measurement cycles: %1")
                      .arg(cycles < 0 ? QStringLiteral("without end (ring recording)") : QString::number(cycles)));
        for (const QString& note : report.notes) ctx.print(QStringLiteral("Note: %1").arg(note));
        if (report.tasksIgnored)
            ctx.print(QStringLiteral("Note: %1 task section(s) past the 30th ignored").arg(report.tasksIgnored));
        for (const QJsonValue& value : tasks) {
            const QJsonObject t = value.toObject();
            ctx.print(QStringLiteral("Task #%1: %2").arg(t["number"].toInt()).arg(t["result"].toString()));
            for (const QJsonValue& m : t["messages"].toArray())
                for (const QString& line : m.toString().split(QLatin1Char('\n')))
                    ctx.print(QStringLiteral("    ") + line.trimmed());
            TZORVTaskWords words{};
            const QJsonArray w = t["words"].toArray();
            for (int k = 0; k < zorvtask::kWords && k < w.size(); ++k) words[size_t(k)] = std::uint16_t(w[k].toInt());
            ctx.print(QStringLiteral("    record: ") + wordsText(words));
        }
        ctx.print(QStringLiteral("Result: %1").arg(verdict));
    }
    if (sheme->Queries().Count() == 0) return ctx.fail(QStringLiteral("%1: the scheme has no task").arg(file.filePath()), 2);
    if (errors) return ctx.fail(QStringLiteral("%1: %2 task(s) with errors").arg(file.filePath()).arg(errors), 2);
    return 0;
}
