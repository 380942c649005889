/*
 * Compares successive lists of port names on a timer and signals the differences, so a port that
 * comes and goes between two looks goes unreported.
 */
#include "unitDevice_Manager_Ports.h"

#include <QSerialPortInfo>

TPortWatcher::TPortWatcher(QObject* parent) : QObject(parent), m_lister(&TPortWatcher::SystemPorts)
{
    connect(&m_timer, &QTimer::timeout, this, &TPortWatcher::Poll);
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
    // Makes the next Poll take a new baseline, so changes made while stopped are not reported.
    m_primed = false;
    Poll();
    m_timer.start(intervalMs > 0 ? intervalMs : 1000);
}

void TPortWatcher::Stop() { m_timer.stop(); }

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
