/*
 * Condenses QFileSystemWatcher notices into one delayed changed() signal. Start() brings the
 * watched set in line with the tree through Rescan(), OnChange() decides whether a notice arms the
 * single-shot timer, and OnDelayEnd() rescans before it emits. Stop() leaves the watcher and its
 * paths in place, so a notice arriving meanwhile still reaches OnChange() and is remembered for
 * the next Start().
 */
#include "unitMain_FolderMonitor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QDirIterator>
#include <QFileSystemWatcher>

TMainFolderMonitor::TMainFolderMonitor(QObject* parent) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(1000);
    connect(&m_delay, &QTimer::timeout, this, &TMainFolderMonitor::OnDelayEnd);
}

TMainFolderMonitor::~TMainFolderMonitor() { Stop(); }

void TMainFolderMonitor::SetFolder(const QString& folder)
{
    // The watcher and the cached listings belong to the old folder, so both go before the path
    // changes; Start() creates a new watcher. If the new folder does not exist, a monitor that was
    // running stays stopped.
    const bool wasRunning = m_running;
    Stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_listed.clear();
    m_folder = folder;
    if (wasRunning) Start();
}

int TMainFolderMonitor::WatchedFolders() const { return m_watcher ? int(m_watcher->directories().size()) : 0; }

void TMainFolderMonitor::Rescan()
{
    if (!m_watcher) return;
    // Times closer than this to the listing may not move on a change within the same tick.
    constexpr qint64 kTrustAfterMs = 2500;
    // Taken once, before any listing: a folder that changes during the walk then has a time close
    // to or past it and is not trusted.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> folders;
    QStringList pending{m_folder};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        const QFileInfo info(folder);
        if (!info.isDir()) continue;
        folders.insert(folder);
        const qint64 modified = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
        TListed& listed = m_listed[folder];
        // A folder modified at 10000 ms and listed at 11000 is only 1000 ms old, so the next
        // rescan lists it again even if its time is the same. Listed at 13000 it is trusted, and
        // its cached subfolders serve until the time moves.
        if (!listed.trusted || listed.modified != modified) {
            listed.modified = modified;
            listed.trusted = now - modified > kTrustAfterMs;
            listed.folders.clear();
            const QDir dir(folder);
            // Leaving out symbolic links keeps a link to a parent folder from making the walk
            // endless.
            for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted))
                listed.folders << dir.filePath(name);
        }
        pending << listed.folders;
    }
    for (auto it = m_listed.begin(); it != m_listed.end();)
        it = folders.contains(it.key()) ? std::next(it) : m_listed.erase(it);
    const QStringList watched = m_watcher->directories();
    const QSet<QString> old(watched.begin(), watched.end());
    QStringList gone;
    for (const QString& f : watched)
        if (!folders.contains(f)) gone << f;
    if (!gone.isEmpty()) m_watcher->removePaths(gone);
    QStringList fresh;
    for (const QString& f : folders)
        if (!old.contains(f)) fresh << f;
    if (!fresh.isEmpty()) m_watcher->addPaths(fresh);
}

bool TMainFolderMonitor::Start()
{
    if (m_running) return true;
    if (m_folder.isEmpty() || !QDir(m_folder).exists()) return false;
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TMainFolderMonitor::OnChange);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &TMainFolderMonitor::OnChange);
    }
    Rescan();
    m_running = true;
    m_sinceStart.start();
    // m_rearmUsed stays set until a notice comes after the quiet period, so a listener that stops
    // and restarts the monitor on changed() gets one extra report, not a chain.
    if (m_changedWhileStopped && !m_rearmUsed) {
        m_rearmUsed = true;
        m_delay.start();
    }
    m_changedWhileStopped = false;
    return true;
}

void TMainFolderMonitor::Stop()
{
    m_running = false;
    m_delay.stop();
}

void TMainFolderMonitor::OnChange()
{
    if (!m_running) {
        m_changedWhileStopped = true;
        return;
    }
    if (m_sinceStart.isValid() && m_sinceStart.elapsed() < kQuietMs) {
        // Seen while the tree was being worked on: one more report at most.
        if (!m_rearmUsed && !m_delay.isActive()) {
            m_rearmUsed = true;
            m_delay.start();
        }
        return;
    }
    m_rearmUsed = false;
    // A running timer is not restarted, since steady changes would otherwise keep pushing the
    // report back.
    if (!m_delay.isActive()) m_delay.start();
}

void TMainFolderMonitor::OnDelayEnd()
{
    if (!m_running) return;
    Rescan();  // new month or device folders are watched from now on
    Q_EMIT changed();
}
