// `vorlane-cli scheme check FILE`: reads a scheme file of the library as the program would and
// shows what the task validation says of each task (the same messages the editor shows), the
// task records a gauge would get and the file's keys that were read as 0. Exits 2 when a task has
// an error or the scheme as a whole has one (no task; more tasks than a gauge holds, unless --cut),
// so scripts can refuse to write such a scheme to a gauge.
#include "unitCli_Command.h"
#include "unitCli_ShemeFile.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Check.h"
#include "unitSchemes_Results.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

#include <QFileInfo>

namespace {

// Any severity other than the two named here reads as "ok", so a new level in the validation needs
// its own case or it will look like a pass.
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
    // Each word is padded to four upper-case digits, so 10 becomes 000A and every record lines up
    // in columns.
    for (std::uint16_t w : words) hex << QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
    return hex.join(QLatin1Char(' '));
}

}  // namespace

VORLANE_CLI_COMMAND(cmdSchemeCheck, "scheme check", "FILE [--cut] [--json]",
                    "Validate the tasks of a scheme file and show the task records a gauge gets "
                    "(--cut: task sections past the 30th are left out without an error)")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("scheme check FILE [--cut] [--json]"), &rc)) return rc;
    TCliShemeFile schemeFile;
    // Load() reports its own failure and puts the exit code in `rc`. The scheme and its kind are
    // reached through schemeFile, which therefore has to stay in scope until the end of the
    // command.
    if (!schemeFile.Load(ctx, ctx.args.at(0), &rc)) return rc;
    TEDeviceZORVSheme* sheme = schemeFile.Sheme();
    const TEmbeddedShemeIdentify* kind = schemeFile.Kind();
    const QFileInfo file(ctx.args.at(0));
    const TShemeLoadReport& report = sheme->LastLoad();

    // The same check `scheme new`, `scheme write` and `run` apply.
    const zorvtask::TShemeCheck check = zorvtask::CheckSheme(*sheme, ctx.hasOption(QStringLiteral("cut")));
    QJsonArray tasks;
    // The index is shared by the scheme's tasks and check.tasks. An entry without a task is
    // skipped without renumbering: if index 1 has none, the output goes from task #1 to task #3.
    for (int i = 0; i < sheme->Queries().Count(); ++i) {
        const TEDeviceZORVQuery* task = sheme->Task(i);
        if (!task) continue;
        const TQueryValidation& v = check.tasks[size_t(i)];
        QJsonArray words;
        // Each 16-bit word is stored as a number from 0 to 65535; the hexadecimal form appears
        // only in the text output.
        for (std::uint16_t w : task->Encode()) words.append(int(w));
        tasks.append(QJsonObject{{"number", i + 1},
                                 {"severity", v.severity},
                                 {"result", severityName(v.severity)},
                                 {"messages", QJsonArray::fromStringList(v.messages)},
                                 {"words", words}});
    }
    // For the JSON, scheme errors are merged into the notes and also given under "schemeErrors".
    // The text output prints them only as errors, so a change to this list does not reach it.
    const QStringList notes = report.notes + check.schemeErrors + check.schemeNotes;
    const std::int64_t cycles = sheme->MeasureCountEstimate();
    // The time passes through an unsigned 32-bit value here and in the JSON, so a value with the
    // top bit set stays a large positive number instead of a negative one.
    const QString created = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                           devicetime::fromDevice(std::uint32_t(sheme->CreateTime)));
    const QString verdict = check.Verdict();

    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", file.filePath()},
                                  {"kind", kind->Identifier.toString()},
                                  {"kindName", kind->Name},
                                  {"name", sheme->Name},
                                  {"description", sheme->Description},
                                  {"createTime", qint64(std::uint32_t(sheme->CreateTime))},
                                  {"created", created},
                                  {"measureCount", qint64(cycles)},
                                  {"notes", QJsonArray::fromStringList(notes)},
                                  {"schemeErrors", QJsonArray::fromStringList(check.schemeErrors)},
                                  {"tasksIgnored", report.tasksIgnored},
                                  {"tasks", tasks},
                                  {"result", verdict}});
    } else {
        ctx.print(QStringLiteral("Scheme: %1").arg(sheme->Name));
        ctx.print(QStringLiteral("Kind: %1 %2").arg(kind->Name, kind->Identifier.toString()));
        if (!sheme->Description.isEmpty()) ctx.print(QStringLiteral("Description: %1").arg(sheme->Description));
        ctx.print(QStringLiteral("Created: %1").arg(created));
        ctx.print(QStringLiteral("Tasks: %1").arg(sheme->Queries().Count()));
        // A negative estimate stands for a measurement without an end, so it is shown in words;
        // the JSON passes the negative number on unchanged.
        ctx.print(QStringLiteral("Measurement cycles: %1")
                      .arg(cycles < 0 ? QStringLiteral("without end (ring recording)") : QString::number(cycles)));
        for (const QString& note : report.notes + check.schemeNotes) ctx.print(QStringLiteral("Note: %1").arg(note));
        for (const QString& error : check.schemeErrors) ctx.print(QStringLiteral("Error: %1").arg(error));
        // The text is made from the JSON array built above, so both outputs show the same results.
        // A key renamed there must be renamed here too, because a missing key reads as 0 or an
        // empty text without any error.
        for (const QJsonValue& value : tasks) {
            const QJsonObject t = value.toObject();
            ctx.print(QStringLiteral("Task #%1: %2").arg(t["number"].toInt()).arg(t["result"].toString()));
            for (const QJsonValue& m : t["messages"].toArray())
                for (const QString& line : m.toString().split(QLatin1Char('\n')))
                    ctx.print(QStringLiteral("    ") + line.trimmed());
            // Starts as all zeros, and the loop is bounded by both sizes, so a shorter array
            // leaves the remaining words at 0000.
            TZORVTaskWords words{};
            const QJsonArray w = t["words"].toArray();
            for (int k = 0; k < zorvtask::kWords && k < w.size(); ++k) words[size_t(k)] = std::uint16_t(w[k].toInt());
            ctx.print(QStringLiteral("    record: ") + wordsText(words));
        }
        ctx.print(QStringLiteral("Result: %1").arg(verdict));
    }
    // Errors of the scheme as a whole are tested first, so when tasks have errors too, the failure
    // line names the scheme's. The full listing has been printed by then, and both failures exit
    // with 2.
    if (!check.schemeErrors.isEmpty()) return ctx.fail(QStringLiteral("%1: %2").arg(file.filePath(), check.schemeErrors.join(QStringLiteral("; "))), 2);
    if (check.errors) return ctx.fail(QStringLiteral("%1: %2 task(s) with errors").arg(file.filePath()).arg(check.errors), 2);
    return 0;
}

VORLANE_CLI_EXAMPLE("scheme check", "vorlane-cli scheme check w.ini --json");
