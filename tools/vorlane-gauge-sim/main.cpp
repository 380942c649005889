// vorlane-gauge-sim: the virtual gauge bench from the command line.
#include "unitGaugeSimTool.h"

#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace gsimtool;

namespace {

// Printed whole for help. Nothing ties this text to the dispatch in main, so a new command or
// option needs its line here by hand.
const char* const kUsage =
    "usage: vorlane-gauge-sim [--bench=FILE] [--json] COMMAND [ARGS] | --help | --version\n"
    "  list                              the bench's devices\n"
    "  reset                             replace the bench by the default bench\n"
    "  add MODEL [--via=usb|1wire|manch5] [--serial=N]\n"
    "                                    a gauge of a model, direct or behind a new repeater\n"
    "  remove SERIAL|PATH                take a device off the bench\n"
    "  plug SERIAL|PATH, unplug SERIAL|PATH\n"
    "  show SERIAL                       a gauge's state\n"
    "  set SERIAL KEY=VALUE...           scenario (bench, wellhead, downhole, ramp, step, buildup: 24 h\n"
    "                                    of flow then a build-up, file:PATH: a CSV of seconds, MPa[, °C]\n"
    "                                    replayed), origin=now|now-Nh|SECONDS\n"
    "                                    (the scenario's start),\n"
    "                                    seed, address, serial, charge, clock=now|SECONDS,\n"
    "                                    locationsSupported, shortStatusReply, finalizeType4Length,\n"
    "                                    instantBusy, rawPhysical, vectorCalibration, driftPpm\n"
    "  pre-record SERIAL [--from=TIME] [--to=TIME|now] [--hours=H] [--period=MS] [--write=MASK] [--ring]\n"
    "                                    seed recorded history (TIME: yyyy-mm-ddThh:mm:ss local)\n"
    "  firmware FILE [--model=M] [--flaw=none|bad-crc|bad-type|short|bad-magic] [--version=a.b.c.d]\n"
    "           [--size=BYTES]           write a firmware file\n"
    "  pty SERIAL [--seconds=N]          serve the gauge on a pseudo-terminal (also --pty=SERIAL)\n"
    "  fault SERIAL|PATH action=NAME [arg=N] [arg2=N] [function=F] [sub=N] [registers=A[-B]]\n"
    "        [skip=N] [count=N|always]   a standing fault rule of the device, kept with the bench\n"
    "                                    (e.g. action=Exception arg=4 function=3: exception 04 to\n"
    "                                    every read); fault SERIAL clear removes them, fault SERIAL\n"
    "                                    lists them\n"
    "The bench file defaults to the local application-data folder (Vorlane/VirtualBench.json).\n";

}  // namespace

// Reads the arguments, opens the bench file, then runs one command whose return value is the exit
// code. The order matters: the path is refused or checked before the lock is taken, and the load
// comes after it, so a command that holds the lock edits the state it read under that lock.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Context ctx;
    QStringList words;
    bool help = false, version = false;
    // Options may stand before or after the command, since words and options are collected apart:
    // "--serial=5 add M" reads like "add M --serial=5". A double-dash option unknown here goes
    // into ctx.options without complaint, and a single-dash word other than -h is kept as a plain
    // word.
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) help = true;
        else if (a == QLatin1String("--version")) version = true;
        else if (a == QLatin1String("--json")) ctx.json = true;
        else if (a.startsWith(QLatin1String("--bench="))) ctx.benchPath = a.mid(8);
        else if (a.startsWith(QLatin1String("--pty="))) words = QStringList{QStringLiteral("pty"), a.mid(6)} + words;
        else if (a.startsWith(QLatin1String("--"))) ctx.options << a;
        else words << a;
    }
    if (version) {
        QTextStream(stdout) << "vorlane-gauge-sim " << GetSystemVersion()->ProductVersion() << '\n';
        return 0;
    }
    // A run without words is a usage error: the text goes to stderr with code 2. Asked for by
    // --help or help, it goes to stdout with code 0. The version was handled before, so it wins
    // when both are given.
    if (help || words.isEmpty() || words[0] == QLatin1String("help")) {
        QTextStream(help || !words.isEmpty() ? stdout : stderr) << kUsage;
        return help || !words.isEmpty() ? 0 : 2;
    }
    const QString cmd = words.takeFirst();
    ctx.args = words;
    if (ctx.benchPath.isEmpty()) {
        // The default bench lives in the application-data folder, created when absent.
        ctx.benchPath = vsim::StateStore::defaultPath();
        // Done just for the default path; the folder of a --bench path is not created here.
        QDir().mkpath(QFileInfo(ctx.benchPath).absolutePath());
    }

    auto bus = std::make_shared<vsim::VirtualUsbBus>();
    vsim::StateStore store(ctx.benchPath);
    // A path that cannot be a bench is refused before anything is written there.
    QString why = vsim::StateStore::refuseReason(ctx.benchPath);
    if (!why.isEmpty()) return ctx.fail(why);
    // One writer at a time: a command holds the bench for its whole read-edit-write; pty serves for
    // long and takes the lock only for each of its saves (merging what others changed meanwhile).
    const bool holdsLock = cmd != QLatin1String("firmware") && cmd != QLatin1String("pty");
    // Nothing, not even the lock file, appears beside a file that is not a bench.
    if (cmd != QLatin1String("firmware") && cmd != QLatin1String("reset") && !store.check(&why)) return ctx.fail(why);
    // Declared in main's own scope so that it lives until the command has returned.
    vsim::BenchLock lock(ctx.benchPath);
    if (holdsLock && !lock.acquire(vsim::SimControl::kStoreLockWaitMs, &why)) return ctx.fail(why);
    // A failed load with an empty why leaves no error to report, and the default bench is built.
    // With a reason the run ends instead, so a bench that could not be loaded is not replaced by
    // the default one. firmware and reset skip the load, as neither depends on the stored devices.
    if (cmd != QLatin1String("firmware") && cmd != QLatin1String("reset") && !store.load(*bus, &why)) {
        if (!why.isEmpty()) return ctx.fail(why);
        bus->clearDevices();
        vsim::StateStore::buildDefaultBench(*bus);
    }
    ctx.bench = std::make_shared<vsim::SimControl>(bus);
    ctx.bench->attachStore(store);
    // Tells the bench whether this process already holds the lock: false for firmware and pty,
    // true otherwise.
    ctx.bench->setStoreLockHeld(holdsLock);

    if (cmd == QLatin1String("list")) return cmdList(ctx);
    if (cmd == QLatin1String("reset")) return cmdReset(ctx);
    if (cmd == QLatin1String("add")) return cmdAdd(ctx);
    if (cmd == QLatin1String("remove")) return cmdRemove(ctx);
    if (cmd == QLatin1String("plug")) return cmdPlug(ctx, true);
    if (cmd == QLatin1String("unplug")) return cmdPlug(ctx, false);
    if (cmd == QLatin1String("show")) return cmdShow(ctx);
    if (cmd == QLatin1String("set")) return cmdSet(ctx);
    if (cmd == QLatin1String("pre-record")) return cmdPreRecord(ctx);
    if (cmd == QLatin1String("firmware")) return cmdFirmware(ctx);
    if (cmd == QLatin1String("pty")) return cmdPty(ctx);
    if (cmd == QLatin1String("fault")) return cmdFault(ctx);
    // Reached after the bench was opened, so a bad bench file is reported before a mistyped
    // command name is.
    return ctx.fail(QStringLiteral("unknown command \"%1\" (see vorlane-gauge-sim help)").arg(cmd));
}
