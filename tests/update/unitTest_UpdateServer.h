#pragma once
// Runs vorlane-update-server (the build's own binary) on an ephemeral loopback port for one test,
// and drives TUpdateRun against it to the end of a run.
#include "unitUpdate_Run.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace updatetest {

// A package folder: packages.json and the package files. `names` are the names the server sends.
struct TFolderPackage {
    std::uint32_t id;
    QString file;
    QString name;
    QString title;
    QString version;
    int size;
};
QString MakePackageFolder(const QString& dir, const std::vector<TFolderPackage>& packages);
// The bytes a package file of the folder holds (a pattern by id and size).
QByteArray PackageBytes(std::uint32_t id, int size);

class TServerProcess {
public:
    TServerProcess() = default;
    ~TServerProcess();
    // Starts the server on `folder` with the modes and a login log; false when it did not come up.
    bool Start(const QString& folder, const QString& modes = {}, const QString& logPath = {});
    void Stop();
    quint16 Port() const { return m_port; }
    QString Output() const;

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// Runs a list / fetch run to its end (bounded: a run that does not end within `limitMs` fails the
// test through an empty Failed result).
TUpdateRunResult RunList(TUpdateRun& run, const TUpdateRunOptions& options, int limitMs = 15000);
TUpdateRunResult RunFetch(TUpdateRun& run, const TUpdateRunOptions& options, const TUpdatePackage& package,
                          int limitMs = 15000);

}  // namespace updatetest
