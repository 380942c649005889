#pragma once
// TPortWatcher: arrival and removal of serial ports. Serial ports raise no notification the program
// could wait for here, so the watcher compares the list of present ports with the one it saw last
// and reports the differences. The first look only learns what is there: a port that was present
// when watching began has not arrived.
// With the system's own list and a device folder ("/dev") to watch, it looks when that folder
// changes (a port's node comes or goes there) and otherwise only every kSafetyLookMs, since a look
// costs milliseconds of the window thread; elsewhere, or with a lister of its own, it looks every
// interval.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class TPortWatcher : public QObject {
    Q_OBJECT
public:
    // The names of the present ports ("COM3", "ttyUSB0"); the default asks the serial-port system.
    using Lister = std::function<QStringList()>;

    explicit TPortWatcher(QObject* parent = nullptr);

    void SetLister(Lister lister)
    {
        m_lister = std::move(lister);
        m_systemLister = false;
    }
    static constexpr int kSafetyLookMs = 30000;
    // Starts (or stops) looking every `intervalMs`; starting looks once at once to learn the ports.
    void Start(int intervalMs = 1000);
    void Stop();
    bool IsWatching() const { return m_timer.isActive(); }

    // One look: emits portRemoved for every port that has gone, then portArrived for every new one,
    // each in the order of the lister. The first look after Start (or ever) reports nothing.
    void Poll();

Q_SIGNALS:
    void portArrived(const QString& name);
    void portRemoved(const QString& name);

private:
    static QStringList SystemPorts();

    Lister m_lister;
    bool m_systemLister = true;
    QFileSystemWatcher* m_deviceFolder = nullptr;  // the folder of the device nodes, when watched
    QTimer m_settle;                               // a burst of node changes gives one look
    QStringList m_known;
    bool m_primed = false;
    QTimer m_timer;
};
