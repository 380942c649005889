// vorlane-cli export las FILE OUT: a stored gauge measurement as a LAS 2.0 file (time index, one
// curve per series in physical units), what log-analysis software reads.
#include "unitCli_Command.h"
#include "unitCli_Database.h"
#include "unitCli_Output.h"
#include "unitCore_SafeFile.h"
#include "unitStorage_MeasureExportLas.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QJsonObject>

// Opens a stored measurement, writes it as LAS through a TSafeFile, and reports the row and curve
// counts that the writer put in its summary. A measurement that cannot be opened ends the command
// before the output is touched.
VORLANE_CLI_COMMAND(cmdExportLas, "export las", "FILE OUT [--json]",
                    "Export a stored gauge measurement as a LAS 2.0 file (time index, physical units, ASCII)")
{
    int rc = 0;
    const auto vide = clidb::OpenForExport(ctx, QStringLiteral("export las FILE OUT"), &rc);
    if (!vide) return rc;
    TSafeFile out(ctx.args[1]);
    mfdexport::TLasSummary summary;
    // The order matters: short-circuiting means Commit() is reached only after the whole text was
    // written, and a failure at any of the three steps takes the same error return.
    if (!out.Open() || !mfdexport::WriteLas(*vide, out.Device(), &summary) || !out.Commit())
        return ctx.fail(cliout::WriteFailure(ctx.args[1], out.Error(), out.ErrorString()));
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", ctx.args[1]}, {"rows", qint64(summary.rows)}, {"curves", summary.curves},
                                  {"leftOut", qint64(summary.leftOut)}});
    } else {
        ctx.print(QStringLiteral("%1: %2 rows, %3 curves").arg(ctx.args[1]).arg(summary.rows).arg(summary.curves));
        // The text form mentions dropped rows only when there are some; the JSON form carries the
        // count even when it is 0.
        if (summary.leftOut > 0)
            ctx.print(QStringLiteral("%1 rows left out: their time was not after the row before (the gauge's clock was set back)")
                          .arg(summary.leftOut));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("export las", "vorlane-cli export las Data/m.vl.data m.las");
