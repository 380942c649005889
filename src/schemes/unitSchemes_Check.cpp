/*
 * Validates a gauge scheme as a whole and task by task, and gathers the findings into counts from
 * which the verdict follows, errors outranking warnings.
 */
#include "unitSchemes_Check.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"

namespace zorvtask {

QString TShemeCheck::Verdict() const
{
    if (errors) return QStringLiteral("errors");
    if (warnings) return QStringLiteral("warnings");
    return QStringLiteral("ok");
}

TShemeCheck CheckSheme(const TEDeviceZORVSheme& sheme, bool acceptCut)
{
    TShemeCheck out;
    const int count = sheme.Queries().Count();
    if (count == 0) out.schemeErrors << QStringLiteral("the scheme has no task");
    const int cut = sheme.LastLoad().tasksIgnored;
    if (cut > 0) {
        const QString text = QStringLiteral("%1 task section(s) past the 30th that a gauge can hold were left out").arg(cut);
        if (acceptCut) out.schemeNotes << text;
        else out.schemeErrors << text;
    }
    for (int i = 0; i < count; ++i) {
        const TEDeviceZORVQuery* task = sheme.Task(i);
        // A fresh result per pass, stored even for a null task, keeps each index in the results
        // equal to the task's place in the list.
        TQueryValidation v;
        if (task) v = task->Validate(querygroup::kAll);
        else v.Fail(TQueryValidation::kError, QStringLiteral("not a task of the gauge family"));
        if (v.severity == TQueryValidation::kError) ++out.errors;
        if (v.severity == TQueryValidation::kWarning) ++out.warnings;
        out.tasks.push_back(std::move(v));
    }
    // Scheme errors join the task count only here: two failing tasks plus an unaccepted cut give
    // 3.
    out.errors += int(out.schemeErrors.size());
    return out;
}

}  // namespace zorvtask
