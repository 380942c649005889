// vorlane-cli export xlsx FILE OUT: a stored gauge measurement as an Excel workbook (a data sheet
// with Excel date-times, a sheet of the measurement's information, charts of pressure and
// temperature); a measurement longer than a sheet holds goes on over further data sheets.
#include "unitCli_Command.h"
#include "unitCli_Database.h"
#include "unitCli_Output.h"
#include "unitStorage_MeasureExportXlsx.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QJsonObject>

VORLANE_CLI_COMMAND(cmdExportXlsx, "export xlsx", "FILE OUT [--json]",
                    "Export a stored gauge measurement as an Excel workbook (data, information, charts)")
{
    int rc = 0;
    const auto vide = clidb::OpenForExport(ctx, QStringLiteral("export xlsx FILE OUT"), &rc);
    if (!vide) return rc;
    mfdexport::TXlsxSummary summary;
    mfdexport::TXlsxFailure failure;
    if (!mfdexport::WriteXlsx(*vide, ctx.args[1], &summary, &failure)) {
        if (failure.fileError != QFileDevice::NoError)
            return ctx.fail(cliout::WriteFailure(ctx.args[1], failure.fileError, failure.text));
        return ctx.fail(QStringLiteral("export xlsx: %1: %2").arg(ctx.args[1], failure.text));
    }
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", ctx.args[1]}, {"rows", qint64(summary.rows)}, {"series", summary.series},
                                  {"dataSheets", summary.dataSheets}, {"charts", summary.charts}});
    } else {
        ctx.print(QStringLiteral("%1: %2 rows, %3 series, %4 data sheet(s), %5 chart(s)")
                      .arg(ctx.args[1])
                      .arg(summary.rows)
                      .arg(summary.series)
                      .arg(summary.dataSheets)
                      .arg(summary.charts));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("export xlsx", "vorlane-cli export xlsx Data/m.vl.data m.xlsx");
