// `vorlane-cli download`: read a gauge's measurement directory and store the chosen measurements in
// the measurement database, as the download dialog does. --new (the default) takes what is new or
// has grown, --all everything, --entries=LIST the 0-based entries given. Progress goes to standard
// error (on a terminal, without --json, a line redrawn in place shows the read of each measurement:
// bytes, percent, rate, time left); Ctrl-C abandons the download cleanly (the measurement being
// read is not stored, the ones stored before stay).
#include "unitCli_Command.h"
#include "unitCli_Console.h"
#include "unitCli_Database.h"
#include "unitCli_GaugeSession.h"
#include "unitCli_Progress.h"

#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEmbedded_Device.h"
#include "unitStorage.h"
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"
#include "unitStorage_Strings.h"

#include <QDir>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Runs a gauge download in the foreground and reports each entry before and after. The options are
// checked before the gauge is opened; then the directory is read, entries are marked in the
// downloader's list, and Download() works through the marks, calling back into lambdas that fill
// vectors indexed by entry. Those vectors, with the state saved before the run, are merged into
// one JSON array from which both output forms are made. The flag below links the signal handler to
// the downloader, which polls it through its context.
std::atomic<bool> g_interrupted{false};

// Only stores to an atomic, because a signal can arrive between any two instructions; printing and
// cleaning up are left to the ordinary code that reads the flag.
extern "C" void onInterrupt(int)
{
    g_interrupted = true;
}

void progress(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Describes an entry as it stands at the moment of the call. After a download the caller
// overwrites "selected" and "action" for the entries that were tried.
QJsonObject entryJson(int index, const TMeasureMFD* m)
{
    return QJsonObject{{"index", index},
                       {"onTime", qint64(m->Entry.OnTime)},
                       {"size", qint64(m->Entry.Size)},
                       {"storedSize", m->Entry.StoredSize},
                       {"count", m->Entry.Count},
                       {"selected", m->IsSelected()},
                       {"stored", m->IsStored()},
                       {"action", download::ActionText(m)}};
}

}  // namespace

VORLANE_CLI_COMMAND(cmdDownload, "download",
                    "[--new | --all | --entries=LIST] [--data=DIR] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Store a gauge's measurements in the measurement database (Ctrl-C abandons)")
{
    int rc = 0;
    // Each option present adds 1, so 0 means the default and 2 or more is a conflict.
    const int modes = int(ctx.hasOption(QStringLiteral("new"))) + int(ctx.hasOption(QStringLiteral("all"))) +
                      int(ctx.hasOption(QStringLiteral("entries")));
    if (modes > 1) return ctx.fail(QStringLiteral("give one of --new, --all, --entries=LIST"));
    std::vector<int> wanted;
    if (ctx.hasOption(QStringLiteral("entries"))) {
        // "0, 3,,5" gives 0, 3 and 5: empty parts are skipped and blanks trimmed. "x", "-1" or a
        // number too big for int fails here, before the gauge is opened. The upper bound has to
        // wait until the directory is known.
        for (const QString& part : ctx.option(QStringLiteral("entries")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int i = part.trimmed().toInt(&ok);
            if (!ok || i < 0) return ctx.fail(QStringLiteral("bad --entries (0-based indexes separated by commas)"));
            wanted.push_back(i);
        }
    }
    const QString data = clidb::DataDirectory(ctx);
    if (!QDir().mkpath(data)) return ctx.fail(QStringLiteral("cannot create the data directory %1").arg(data));

    TCliGaugeSession session;
    if (!session.Open(ctx, &rc, /*needScheme=*/true)) return rc;  // the download checks the current scheme
    clidb::PrepareSensors();

    // Ctrl-C: the read in progress is abandoned (-100) and nothing of it is stored.
    g_interrupted = false;
    // From here until the handler is put back after Download(), every early return must restore it
    // first, or SIGINT would go on merely setting the flag.
    auto previous = std::signal(SIGINT, onInterrupt);

    // Declared after the session whose device it uses, so it is destroyed first.
    TZORVDownload dl(session.Device(), clidb::OpenDatabase(data));
    // The interrupt is the operator's decision: no question follows it.
    dl.Context.stopRequested = [] { return g_interrupted.load(); };
    if (const int check = dl.Check(); check != 0) {
        std::signal(SIGINT, previous);
        return ctx.fail(download::ErrorText(check).replace(QLatin1Char('\r'), QStringLiteral("; ")));
    }
    progress(QStringLiteral("reading the directory..."));
    if (const int dir = dl.ReadDirectory(); dir != 0) {
        std::signal(SIGINT, previous);
        // 130 is the shell's customary status for a command ended by SIGINT: 128 + 2.
        if (dir == -100) return ctx.fail(StorageText(storagestring::kAbandoned), 130);  // Ctrl-C while listing
        return ctx.fail(QStringLiteral("the directory read failed: code %1").arg(dir));
    }
    TMeasureListMFD* list = dl.List();
    // Fixed before the download; the vectors below are sized by it, so callbacks compare an index
    // with it before using them.
    const int count = list ? list->Count() : 0;
    if (ctx.hasOption(QStringLiteral("all"))) {
        download::SelectAll(*list);
    } else if (!wanted.empty()) {
        download::UnselectAll(*list);
        for (int i : wanted) {
            // With 5 entries, 4 is the last valid index. A bad index ends the command before
            // anything is downloaded, even if earlier ones in the list were already marked.
            if (i >= count) {
                std::signal(SIGINT, previous);
                return ctx.fail(QStringLiteral("no entry %1 (%2 in the directory)").arg(i).arg(count));
            }
            list->Get(i)->Set(TMeasure::kSelected);
        }
    } else if (list && download::SelectNew(*list) < 0) {
        progress(StorageText(storagestring::kNoNew));
    }

    QJsonArray entries;
    QStringList messages;
    std::vector<int> codes(size_t(count), 0);
    std::vector<savefailure::TKind> why(size_t(count), savefailure::TKind::Unknown);  // a failed entry's store reason
    // Needed beside codes, whose initial 0 would otherwise look like a result for an entry that
    // was not reached.
    std::vector<bool> tried(size_t(count), false);
    // The entries as the download found them: after it, an entry it tried says what happened to it.
    std::vector<bool> wasStored(size_t(count), false), wasGrown(size_t(count), false), chosen(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const TMeasure* m = list->Get(i);
        wasStored[size_t(i)] = m->IsStored();
        wasGrown[size_t(i)] = m->IsNeedsDownload();
        chosen[size_t(i)] = m->IsSelected();
    }
    dl.OnMessage = [&](const QString& m) { messages << QString(m).replace(QLatin1Char('\r'), QStringLiteral("; ")); };
    // The failure reason is copied at once, while it belongs to this entry, for use when the final
    // listing is built.
    dl.OnEntryDone = [&](int i, int code) {
        if (i >= 0 && i < count) {
            codes[size_t(i)] = code;
            why[size_t(i)] = dl.LastFailure();
            tried[size_t(i)] = true;
        }
        // Guards the vector reads below through short-circuiting. Progress lines number entries
        // from 1, so --entries=0 is reported as "entry 1/...".
        const bool known = i >= 0 && i < count;
        progress(QStringLiteral("entry %1/%2: %3")
                     .arg(i + 1)
                     .arg(count)
                     .arg(download::OutcomeText(known && wasStored[size_t(i)], known && wasGrown[size_t(i)], code, dl.LastFailure())));
    };
    // Announces a read only for a selected entry that has no outcome yet and while the download
    // runs; other focus changes stay silent.
    dl.OnFocus = [&](int i) {
        TMeasureListMFD* l = dl.List();
        if (l && i >= 0 && i < l->Count() && l->Get(i)->IsSelected() && !tried[size_t(i)] && dl.Running())
            progress(QStringLiteral("entry %1/%2: reading %3 bytes...").arg(i + 1).arg(count).arg(l->Item(i)->Entry.Size));
    };
    // Each measurement's read on one line redrawn in place, on a terminal only.
    if (!ctx.json && cliout::ErrorIsTerminal()) dl.Context.progress = std::make_shared<TCliProgressLine>(QStringLiteral("bytes"));
    const TDownloadSummary summary = dl.Download();
    std::signal(SIGINT, previous);
    // Drops the stop check and the progress line before the results are printed.
    dl.Context = {};

    if (TMeasureListMFD* l = dl.List()) {
        for (int i = 0; i < l->Count(); ++i) {
            QJsonObject o = entryJson(i, l->Item(i));
            // Inserting an existing key replaces its value, so a tried entry shows the choice made
            // before the run and its outcome. "code" is added only here, and the text form uses
            // its presence to decide whether to print one.
            if (i < count && tried[size_t(i)]) {
                const size_t k = size_t(i);
                o.insert("code", codes[k]);
                o.insert("selected", bool(chosen[k]));
                o.insert("action", download::OutcomeText(wasStored[k], wasGrown[k], codes[k], why[k]));
            }
            entries.append(o);
        }
    }
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"data", data},
                                  {"stored", summary.stored},
                                  {"failed", summary.failed},
                                  {"skipped", summary.skipped},
                                  {"abandoned", summary.abandoned},
                                  {"deviceLost", summary.deviceLost},
                                  {"messages", QJsonArray::fromStringList(messages)},
                                  {"entries", entries}});
    } else {
        for (const QJsonValue& v : entries) {
            const QJsonObject o = v.toObject();
            ctx.print(QStringLiteral("%1  %2  %3 bytes, stored %4  %5%6")
                          .arg(o["index"].toInt())
                          .arg(storage::WallTimeOfSeconds2000(std::uint32_t(o["onTime"].toInteger())).date().toString(Qt::ISODate))
                          .arg(o["size"].toInteger())
                          .arg(o["storedSize"].toInt())
                          .arg(o["action"].toString(),
                               o.contains("code") ? QStringLiteral("  (code %1)").arg(o["code"].toInt()) : QString()));
        }
        ctx.print(QStringLiteral("stored %1, failed %2, not selected %3%4")
                      .arg(summary.stored)
                      .arg(summary.failed)
                      .arg(summary.skipped)
                      .arg(summary.abandoned ? QStringLiteral(", abandoned") : QString()));
    }
    // The results are already printed, so a failing run still lists its entries. Abandonment takes
    // precedence over a lost device, and that over failed entries, which report the first
    // collected message or the fallback text.
    if (summary.abandoned) return ctx.fail(StorageText(storagestring::kAbandoned), 130);
    if (summary.deviceLost) return ctx.fail(StorageText(storagestring::kDeviceGone));
    if (summary.failed > 0) return ctx.fail(messages.value(0, QStringLiteral("a measurement could not be stored")));
    return 0;
}

VORLANE_CLI_EXAMPLE("download", "vorlane-cli download --new --device=0 --virtual");
