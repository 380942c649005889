#pragma once
// TMainFolderMonitor: watches a folder and every folder under it (names, sizes, times of their
// files) and reports one change a delay after the first change it saw; changes during the delay
// are absorbed. Stop() while the program works on the tree itself (its own activity is not
// reported back); a change from outside that arrived while stopped is reported once more after the
// delay when the monitor starts again - once, so a refresh that changes the tree does not loop.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QHash>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

class TMainFolderMonitor : public QObject {
    Q_OBJECT
public:
    explicit TMainFolderMonitor(QObject* parent = nullptr);
    ~TMainFolderMonitor() override;

    void SetFolder(const QString& folder);
    QString Folder() const { return m_folder; }
    void SetDelay(int ms) { m_delay.setInterval(ms); }
    int Delay() const { return m_delay.interval(); }

    // False when the folder does not exist (the monitor then does not run).
    bool Start();
    void Stop();
    bool Running() const { return m_running; }
    // The folders watched now (diagnostics and tests).
    int WatchedFolders() const;

Q_SIGNALS:
    void changed();

private:
    void OnChange();
    void OnDelayEnd();
    void Rescan();

    QString m_folder;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_delay;
    bool m_running = false;
    bool m_changedWhileStopped = false;
    bool m_rearmUsed = false;  // the one extra report for changes while stopped was given
    // Change notices are delivered through the event loop, so those of a refresh arrive just after
    // it started the monitor again: they count as seen while stopped.
    QElapsedTimer m_sinceStart;
    static constexpr int kQuietMs = 250;
    // Each folder's subfolders as listed when its modification time was `modified`: a rescan lists
    // again only the folders whose time moved (a subfolder made or removed changes it).
    struct TListed {
        qint64 modified = 0;
        bool trusted = false;  // listed well after `modified`: a change since would have moved it
        QStringList folders;
    };
    QHash<QString, TListed> m_listed;
};
