// Seeding history, firmware files and the pseudo-terminal server.
#include "unitGaugeSimTool.h"

#include "unitSim_PtyServer.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_SafeFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <csignal>

using namespace vsim;

namespace gsimtool {

namespace {
// Carries out three commands of the gauge simulator: seeding a gauge's memory with a past
// measurement, writing a firmware file and serving a gauge over a pseudo-terminal. Each returns
// through ctx.fail() at the first option it rejects, before it records, writes or opens anything.
// The seeding and serving commands look a gauge up on ctx.bench and end by saving through
// ctx.save(), while the firmware command uses no gauge. This flag links the signal handler to the
// serving loop, which reads it to know when to stop.
std::atomic<bool> g_interrupted{false};
// The handler only sets the flag. The final save happens in cmdPty once serve() has returned,
// because very little may be done inside a signal handler.
void onSignal(int) { g_interrupted = true; }
}  // namespace

int cmdPreRecord(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: pre-record SERIAL [--from=TIME] [--to=TIME] [--hours=H] [--period=MS] [--write=MASK] [--ring]"));
    const auto g = findGauge(ctx, ctx.args[0]);
    if (!g) return ctx.fail(QStringLiteral("no gauge with serial \"%1\" on the bench").arg(ctx.args[0]));
    const std::int64_t now = ctx.bench->bus().clock().nowMs();
    std::int64_t to = 0, from = 0;
    if (!parseTime(ctx.option(QStringLiteral("to")), now, &to)) return ctx.fail(QStringLiteral("bad --to time"));
    bool ok = true;
    // --hours is parsed and checked even when --from is given and its value goes unused.
    const double hours = ctx.option(QStringLiteral("hours"), QStringLiteral("24")).toDouble(&ok);
    if (!ok || hours <= 0) return ctx.fail(QStringLiteral("bad --hours"));
    if (ctx.hasOption(QStringLiteral("from"))) {
        if (!parseTime(ctx.option(QStringLiteral("from")), now, &from)) return ctx.fail(QStringLiteral("bad --from time"));
    } else {
        // The length counts back from the end of the span, not from now: --hours=1.5 puts the
        // start 5400000 ms before `to`.
        from = to - std::int64_t(hours * 3600000.0);
    }
    if (to > now) return ctx.fail(QStringLiteral("the span must end by now"));
    const std::uint32_t period = ctx.option(QStringLiteral("period"), QStringLiteral("60000")).toUInt(&ok);
    if (!ok) return ctx.fail(QStringLiteral("bad --period"));
    // Base 0 accepts the mask as decimal or with a 0x prefix. Without the option the gauge's own
    // channel mask makes the same trip through text.
    const std::uint16_t write = std::uint16_t(ctx.option(QStringLiteral("write"), QString::number(g->info().channelMask)).toUInt(&ok, 0));
    if (!ok) return ctx.fail(QStringLiteral("bad --write"));
    TaskWords t{};
    t[0] = t[1] = write;
    // The 32-bit period is split with the high half first: 60000 gives 0 and 60000, 100000 gives 1
    // and 34464.
    t[2] = std::uint16_t(period >> 16);
    t[3] = std::uint16_t(period);
    t[4] = 1;                                                  // start at the next second
    t[10] = ctx.hasOption(QStringLiteral("ring")) ? 1 : 0;     // without end: the span ends it
    // An empty answer means the recording was accepted; other text is the reason for refusal, and
    // then the bench is neither marked nor saved.
    const QString why = ctx.bench->preRecord(g->state().serial, {t}, from, to);
    if (!why.isEmpty()) return ctx.fail(QStringLiteral("refused: %1").arg(why));
    ctx.bench->markGaugeEdited(g->state().serial);
    if (!ctx.save()) return 1;
    // Read after the recording, so the counts include what was just added. An empty image list
    // prints 0 bytes, since last() must not be called on an empty list.
    const GaugeState s = g->state();
    ctx.print(QStringLiteral("%1 measurement(s) in memory, %2 bytes of the last")
                  .arg(s.images.size())
                  .arg(s.images.isEmpty() ? 0 : s.images.last().bytes.size()));
    return 0;
}

int cmdFirmware(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: firmware FILE [--model=M] [--flaw=...] [--version=a.b.c.d] [--size=BYTES]"));
    std::uint32_t type = 0;
    if (ctx.hasOption(QStringLiteral("model"))) {
        const auto m = modelByName(ctx.option(QStringLiteral("model")));
        if (!m) return ctx.fail(QStringLiteral("unknown model"));
        type = modelInfo(*m).typeCode;
    }
    const QString flawText = ctx.option(QStringLiteral("flaw"), QStringLiteral("none"));
    FirmwareFlaw flaw;
    if (flawText == QLatin1String("none")) flaw = FirmwareFlaw::None;
    else if (flawText == QLatin1String("bad-crc")) flaw = FirmwareFlaw::BadCrc;
    else if (flawText == QLatin1String("bad-type")) flaw = FirmwareFlaw::BadType;
    else if (flawText == QLatin1String("short")) flaw = FirmwareFlaw::Short;
    else if (flawText == QLatin1String("bad-magic")) flaw = FirmwareFlaw::BadMagic;
    else return ctx.fail(QStringLiteral("unknown --flaw \"%1\"").arg(flawText));
    if (flaw == FirmwareFlaw::BadType && type == 0) type = modelInfo(GaugeModel::ZW1).typeCode;
    std::array<std::uint16_t, 4> version{1, 5, 0, 1};
    const QStringList parts = ctx.option(QStringLiteral("version"), QStringLiteral("1.5.0.1")).split(QLatin1Char('.'));
    if (parts.size() != 4) return ctx.fail(QStringLiteral("--version needs four numbers"));
    for (int i = 0; i < 4; ++i) version[i] = std::uint16_t(parts[i].toUInt());
    bool ok = false;
    const int size = ctx.option(QStringLiteral("size"), QStringLiteral("8192")).toInt(&ok);
    if (!ok || size < 0 || size > 8 * 1024 * 1024) return ctx.fail(QStringLiteral("bad --size"));
    const QByteArray file = makeFirmwareFile(type, version, devicetime::nowDevice(), size, flaw);
    QString why;
    if (!safefile::Save(ctx.args[0], file, nullptr, &why))
        return ctx.fail(QStringLiteral("cannot write %1: %2").arg(ctx.args[0], why));
    ctx.print(QStringLiteral("%1: %2 bytes").arg(ctx.args[0]).arg(file.size()));
    return 0;
}

int cmdPty(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: pty SERIAL [--seconds=N]"));
    const auto g = findGauge(ctx, ctx.args[0]);
    if (!g) return ctx.fail(QStringLiteral("no gauge with serial \"%1\" on the bench").arg(ctx.args[0]));
    PtyServer server(g, &ctx.bench->bus().clock(), nullptr);
    QString error;
    if (!server.open(&error)) return ctx.fail(error);
    // Qt::endl flushes, so a program reading this output through a pipe gets the path before
    // serving begins.
    QTextStream(stdout) << server.slavePath() << Qt::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const double seconds = ctx.option(QStringLiteral("seconds"), QStringLiteral("0")).toDouble();
    QElapsedTimer t;
    t.start();
    QElapsedTimer sinceSave;
    sinceSave.start();
    // The callback saves the bench about every ten seconds and returns false once a signal has
    // come or the time is up. With --seconds=2.5 the limit is 2500 ms; zero or less means no
    // limit. The exit code depends on the last save alone.
    server.serve([&] {
        if (sinceSave.elapsed() > 10000) {
            ctx.bench->save();
            sinceSave.restart();
        }
        return !g_interrupted && (seconds <= 0 || t.elapsed() < qint64(seconds * 1000));
    });
    return ctx.save() ? 0 : 1;
}

}  // namespace gsimtool
