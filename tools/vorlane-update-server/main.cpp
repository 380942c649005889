// vorlane-update-server: a small update server for tests and demonstrations. Serves a folder of
// packages on a loopback port; prints "listening 127.0.0.1:PORT" once it listens.
#include "unitUpdateServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

const char* const kUsage =
    "usage: vorlane-update-server --folder=DIR [--port=N] [--mode=MODE[,MODE...]] [--log=FILE]\n"
    "                             [--lifetime=SECONDS] [--sample]\n"
    "  --folder=DIR     packages and their description file DIR/packages.json:\n"
    "                   {\"packages\": [{\"id\": 1, \"file\": \"a.bin\", \"name\": \"a.bin\",\n"
    "                                  \"title\": \"...\", \"version\": \"...\"}]}\n"
    "  --port=N         loopback port, 0 (default) for a free one\n"
    "  --mode=MODE      normal; login-XX, count-XX, describe-XX, fetch-XX (answer status XX: ER,\n"
    "                   ED, ND, TO, ...); stall, close-early, lying-size, oversized,\n"
    "                   oversized-description, repeat-id, dir-names, huge-count\n"
    "  --log=FILE       append one JSON line per login (what the workstation told)\n"
    "  --lifetime=S     exit after S seconds (default: run until killed)\n"
    "  --sample         write a sample folder (two packages) into DIR first\n";

// Prints the message and then the whole help text to stderr. The returned 2 becomes the exit code,
// so main can write "return usage(...)" for bad arguments and for folder errors alike; a port that
// cannot be opened exits with 1 instead.
int usage(const QString& message)
{
    std::fprintf(stderr, "vorlane-update-server: %s\n%s", message.toLocal8Bit().constData(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder, logPath;
    quint16 port = 0;
    int lifetime = 0;
    bool sample = false;
    updsrv::TServerMode mode;
    // Arguments are taken from left to right. A repeated --folder, --log, --port or --lifetime
    // replaces the earlier value, while repeated --mode options add up in the same mode object.
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith("--folder=")) folder = a.mid(9);
        else if (a.startsWith("--log=")) logPath = a.mid(6);
        else if (a == "--sample") sample = true;
        else if (a.startsWith("--port=")) {
            bool ok = false;
            const uint p = a.mid(7).toUInt(&ok);
            // The range is tested before the cast to 16 bits: 65536 would otherwise wrap to 0 and
            // quietly ask for a free port.
            if (!ok || p > 65535) return usage("bad port " + a.mid(7));
            port = quint16(p);
        } else if (a.startsWith("--lifetime=")) {
            bool ok = false;
            lifetime = a.mid(11).toInt(&ok);
            if (!ok || lifetime < 0) return usage("bad lifetime " + a.mid(11));
        } else if (a.startsWith("--mode=")) {
            // Empty words are skipped, so "stall,,dir-names" sets two modes.
            for (const QString& word : a.mid(7).split(',', Qt::SkipEmptyParts))
                if (!updsrv::ApplyMode(word, &mode)) return usage("unknown mode " + word);
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return usage("unknown argument " + a);
        }
    }
    if (folder.isEmpty()) return usage("--folder is required");
    QString error;
    // The sample has to be written before LoadPackages runs, because its packages.json is what
    // gets loaded next.
    if (sample && !updsrv::WriteSampleFolder(folder, &error)) return usage(error);
    std::vector<updsrv::TServedPackage> packages;
    if (!updsrv::LoadPackages(folder, &packages, &error)) return usage(error);

    updsrv::TUpdateServer server(std::move(packages), mode, logPath);
    const quint16 taken = server.Listen(port);
    // Zero can stand for failure because a listening socket never has port 0, even when 0 was
    // requested.
    if (taken == 0) {
        std::fprintf(stderr, "vorlane-update-server: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("listening 127.0.0.1:%u\n", unsigned(taken));
    // Output to a pipe is buffered, so without the flush a parent process waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    if (lifetime > 0) QTimer::singleShot(lifetime * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
