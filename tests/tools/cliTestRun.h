#pragma once
// Runs vorlane-cli as a separate program, as a user does, and keeps what it said.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace clitest {

struct TRun {
    int code = -1;  // exit code; -1 when the program crashed or did not finish
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
    // Failures are one line on stderr starting with the program's name.
    bool oneErrorLine() const { return err.startsWith("vorlane-cli: ") && err.count('\n') == 1 && err.endsWith('\n'); }
};

inline TRun Cli(const QStringList& args, const QString& workingDir = {})
{
    QProcess p;
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(VORLANE_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace clitest
