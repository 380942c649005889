#include "unitDevice_Manager_Ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>

TPortWatcher::TPortWatcher(QObject* parent) : QObject(parent), m_lister(&TPortWatcher::SystemPorts)
{
    connect(&m_timer, &QTimer::timeout, this, &TPortWatcher::Poll);
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &TPortWatcher::Poll);
}

QStringList TPortWatcher::SystemPorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (!info.portName().isEmpty()) names << info.portName();
    return names;
}

void TPortWatcher::Start(int intervalMs)
{
    m_primed = false;
    Poll();
    int every = intervalMs > 0 ? intervalMs : 1000;
    const QString nodes = QStringLiteral("/dev");
    if (m_systemLister && QFileInfo(nodes).isDir()) {
        if (!m_deviceFolder) {
            m_deviceFolder = new QFileSystemWatcher(this);
            connect(m_deviceFolder, &QFileSystemWatcher::directoryChanged, this, [this] {
                if (m_timer.isActive()) m_settle.start();
            });
        }
        if (m_deviceFolder->directories().isEmpty()) m_deviceFolder->addPath(nodes);
        if (!m_deviceFolder->directories().isEmpty()) every = qMax(every, kSafetyLookMs);
    }
    m_timer.start(every);
}

void TPortWatcher::Stop()
{
    m_timer.stop();
    m_settle.stop();
}

void TPortWatcher::Poll()
{
    QStringList now = m_lister ? m_lister() : QStringList();
    now.removeDuplicates();
    if (!m_primed) {
        m_primed = true;
        m_known = now;
        return;
    }
    // The lists are taken before any signal goes out: a handler may look again (or stop us).
    const QStringList before = m_known;
    m_known = now;
    // With COM3 and COM4 known and COM4 and COM5 present, COM3 is reported removed, then COM5
    // arrived.
    for (const QString& name : before)
        if (!now.contains(name)) emit portRemoved(name);
    for (const QString& name : now)
        if (!before.contains(name)) emit portArrived(name);
}
