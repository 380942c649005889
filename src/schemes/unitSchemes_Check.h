#pragma once
// The one check of a whole gauge-family scheme, shared by every road that makes, checks, writes or
// starts one (the scheme commands, `run`): each task's validation in its place in the list, plus
// what is wrong with the scheme as a whole - no task, or task sections past the gauge's 30 that
// the file held and loading left out (an error unless the caller accepts the cut).
#include "unitEmbedded_Sheme_Query.h"

#include <QStringList>

#include <vector>

class TEDeviceZORVSheme;

namespace zorvtask {

struct TShemeCheck {
    std::vector<TQueryValidation> tasks;  // one per task, in list order
    QStringList schemeErrors;             // errors of the scheme as a whole
    QStringList schemeNotes;              // what is worth saying without being an error
    int errors = 0;                       // tasks with an error + scheme errors
    int warnings = 0;                     // tasks with warnings
    bool Ok() const { return errors == 0; }
    // "errors", "warnings" or "ok".
    QString Verdict() const;
};

// `acceptCut`: task sections past the 30th are a note, not an error.
TShemeCheck CheckSheme(const TEDeviceZORVSheme& sheme, bool acceptCut = false);

}  // namespace zorvtask
