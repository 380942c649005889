// `vorlane-cli container dump FILE [--json]`: loads a container file and shows the load result,
// the header's Kind and Stamp and every chunk's Id and Size in file order.
#include "unitCli_Command.h"
#include "unitStorage.h"

namespace {

// Loads a container through TStorage and prints its header fields and chunk list, as JSON or as
// text. Nothing of the header or chunks is read unless Load returned kOk. The helpers format
// numbers for display: this one pads to eight hex digits and adds the prefix after upper-casing,
// so 255 becomes 0x000000FF with a small x.
QString hex8(std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(8, QLatin1Char('0')); }

// The program's long date and time: dd/mm/yyyy hh:nn:ss.
QString stampText(std::uint32_t stamp)
{
    // The stamp counts seconds, which the storage unit turns into calendar fields; each field is
    // then zero-padded to a fixed width.
    const TWallTime t = storage::WallTimeOfSeconds2000(stamp);
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

}  // namespace

VORLANE_CLI_COMMAND(cmdContainerDump, "container dump", "FILE [--json]",
                    "Load a container file and list its header and chunks")
{
    int rc = 0;
    if (!ctx.needArgs(1, "container dump FILE [--json]", &rc)) return rc;
    TStorage storage;
    storage.FileName = ctx.args.at(0);
    const int result = storage.Load();
    if (result != storagecode::kOk) {
        // With --json a failed load still gives stdout an object holding the file and the result
        // code, while the failure line goes to stderr and sets the exit code.
        if (ctx.json) ctx.printJson(QJsonObject{{"file", storage.FileName}, {"result", result}});
        return ctx.fail(QStringLiteral("container %1 failed to load: code %2").arg(storage.FileName).arg(result));
    }

    if (ctx.json) {
        QJsonArray chunks;
        for (int i = 0; i < storage.Chunks.Count(); ++i) {
            const TStorageChunk* c = storage.Chunks.Get(i);
            // The size goes through double because JSON numbers are doubles to most readers; whole
            // numbers up to 2^53 stay exact, which also covers the 32-bit Kind and Stamp below.
            chunks.append(QJsonObject{{"id", c->Id}, {"size", double(c->Size())}});
        }
        ctx.printJson(QJsonObject{{"file", storage.FileName},
                                  {"result", result},
                                  {"kind", double(storage.Kind)},
                                  {"stamp", double(storage.Stamp)},
                                  {"stampText", stampText(storage.Stamp)},
                                  {"chunks", chunks}});
        return 0;
    }
    ctx.print(QStringLiteral("File:   %1").arg(storage.FileName));
    ctx.print(QStringLiteral("Result: %1").arg(result));
    ctx.print(QStringLiteral("Kind:   %1 (%2)").arg(storage.Kind).arg(hex8(storage.Kind)));
    ctx.print(QStringLiteral("Stamp:  %1 (%2)").arg(storage.Stamp).arg(stampText(storage.Stamp)));
    ctx.print(QStringLiteral("Chunks: %1").arg(storage.Chunks.Count()));
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* c = storage.Chunks.Get(i);
        // The widths right-align the columns; eleven places hold even -2147483648.
        ctx.print(QStringLiteral("  %1  Id %2  Size %3").arg(i, 4).arg(c->Id, 11).arg(c->Size(), 10));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("container dump", "vorlane-cli container dump Data/m.vl.data");
