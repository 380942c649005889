/*
 * Gives the update tests package folders with predictable content, a vorlane-update-server child
 * process and blocking wrappers round a client run. A test writes a folder, starts the server on
 * it and aims the client at the port the server printed. The wrappers then run a local event loop
 * until the run ends or a limit passes, and hand back the result.
 */
#include "unitTest_UpdateServer.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#ifndef VORLANE_UPDATE_SERVER
#define VORLANE_UPDATE_SERVER "vorlane-update-server"
#endif

namespace updatetest {

QByteArray PackageBytes(std::uint32_t id, int size)
{
    QByteArray bytes(size, '\0');
    // Neighbouring identifiers differ in each byte: package 11 starts with 143, 150 and package 12
    // with 156, 163. Sums above 255 wrap round.
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + int(id) * 13) & 0xFF);
    return bytes;
}

QString MakePackageFolder(const QString& dir, const std::vector<TFolderPackage>& packages)
{
    QDir().mkpath(dir);
    QJsonArray list;
    for (const TFolderPackage& p : packages) {
        testsupport::writeAll(QDir(dir).filePath(p.file), PackageBytes(p.id, p.size));
        // qint64 holds the whole unsigned 32-bit range. The size is not listed in the JSON; it
        // exists only as the length of the file.
        list.append(QJsonObject{{"id", qint64(p.id)},
                                {"file", p.file},
                                {"name", p.name},
                                {"title", p.title},
                                {"version", p.version}});
    }
    testsupport::writeAll(QDir(dir).filePath("packages.json"),
                          QJsonDocument(QJsonObject{{"packages", list}}).toJson());
    return dir;
}

TServerProcess::~TServerProcess() { Stop(); }

// May be called with no process or twice in a row; Start relies on that.
void TServerProcess::Stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();  // our own child, by its handle
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_port = 0;
}

bool TServerProcess::Start(const QString& folder, const QString& modes, const QString& logPath)
{
    Stop();
    m_process = std::make_unique<QProcess>();
    QStringList args{"--folder=" + folder, "--port=0", "--lifetime=120"};
    if (!modes.isEmpty()) args << "--mode=" + modes;
    if (!logPath.isEmpty()) args << "--log=" + logPath;
    m_process->setReadChannel(QProcess::StandardOutput);
    m_process->start(QStringLiteral(VORLANE_UPDATE_SERVER), args);
    if (!m_process->waitForStarted(5000)) return false;
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < 10000 && !out.contains('\n')) {
        // A quiet 500 ms is no failure while the process lives; the first line may also arrive in
        // pieces.
        if (!m_process->waitForReadyRead(500) && m_process->state() == QProcess::NotRunning) break;
        out += m_process->readAllStandardOutput();
    }
    const QByteArray prefix = "listening 127.0.0.1:";
    if (!out.startsWith(prefix)) return false;
    m_port = quint16(out.mid(prefix.size()).trimmed().toUInt());
    return m_port != 0;
}

QString TServerProcess::Output() const
{
    // Reading empties the buffer, so a second call returns only newer text.
    return m_process ? QString::fromUtf8(m_process->readAllStandardError()) : QString();
}

namespace {

TUpdateRunResult runToEnd(TUpdateRun& run, int limitMs, const std::function<bool()>& start)
{
    QEventLoop loop;
    QObject::connect(&run, &TUpdateRun::Finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (!start()) return {};
    limit.start(limitMs);
    // If the run ended inside start(), its quit came before the loop was running, and exec() would
    // wait for the whole limit.
    if (run.IsRunning()) loop.exec();
    if (run.IsRunning()) {
        run.Abort();
        TUpdateRunResult hung;
        hung.kind = TUpdateRunResult::Kind::Failed;
        hung.message = "the run did not end in time";
        return hung;
    }
    return run.LastResult();
}

}  // namespace

TUpdateRunResult RunList(TUpdateRun& run, const TUpdateRunOptions& options, int limitMs)
{
    return runToEnd(run, limitMs, [&] { return run.StartList(options); });
}

TUpdateRunResult RunFetch(TUpdateRun& run, const TUpdateRunOptions& options, const TUpdatePackage& package,
                          int limitMs)
{
    return runToEnd(run, limitMs, [&] { return run.StartFetch(options, package); });
}

}  // namespace updatetest
