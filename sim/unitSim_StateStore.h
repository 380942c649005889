#pragma once
// StateStore: the bench kept in a JSON file, so a scheme written today is still in the gauge
// tomorrow and what it recorded overnight is there to download. The file lists the devices with
// their USB identity, plug state, repeater mode and power, and each gauge's whole state. Memory
// images are kept beside it, one binary file each, in the folder "<file>.images". Files are written
// to a temporary file and renamed. A program's fault rules are not saved; a device's standing rules
// (the bench tool's `fault`) are, in its entry.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

namespace vsim {

class GaugeCore;
class VirtualUsbBus;

class StateStore {
public:
    explicit StateStore(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    QString imagesDir() const { return m_path + QStringLiteral(".images"); }

    // The bench file in the program's local application-data folder (folders::ProgramFolder):
    // <local app data>/Vorlane/VirtualBench.json, e.g. ~/.local/share/Vorlane/VirtualBench.json on
    // Linux, %LOCALAPPDATA%\Vorlane\VirtualBench.json on Windows.
    static QString defaultPath();

    // Loads the bench into `bus` (which should be empty): every gauge catches up to the bench's
    // present before its device is plugged. False with the reason when the file is missing (empty
    // reason), unreadable, not a regular file, or does not parse as a bench; such a file is left as
    // it is (the reason names it and the reset command). A missing parent folder is a reason too.
    bool load(VirtualUsbBus& bus, QString* error);
    // Why `path` cannot be a bench file (empty when it can): it exists but is not a regular file,
    // or its folder does not exist.
    static QString refuseReason(const QString& path);
    // Whether an existing file reads as a bench (true for a missing one); nothing is written.
    bool check(QString* error);
    bool save(VirtualUsbBus& bus, QString* error);

    // Several programs may share one bench (a command runs while the bench tool unplugs a gauge).
    // True when the file no longer holds what this store last read or wrote.
    bool changedOnDisk() const;
    // A device edited on purpose (plugged, set, history seeded) gets a higher revision in the file,
    // so that a bench running in another program takes the edit.
    void markEdited(const QString& instance);
    // Takes into `bus` what another program edited in the file since this store last read or wrote
    // it, device by device: an edited device gets the file's plug state, knobs, repeater and gauge
    // state; devices added or removed there are added or removed here. The rest stays as this bench
    // ran it. False (and *error) when the file cannot be read as a bench.
    bool mergeFromDisk(VirtualUsbBus& bus, QString* error);

    // The default bench: one ZW1 direct, one ZD1 behind a 1-Wire repeater, one ZD2 behind a
    // Manchester repeater.
    static void buildDefaultBench(VirtualUsbBus& bus);

private:
    bool readDevices(QVector<QJsonObject>* devices, QString* error);
    std::shared_ptr<GaugeCore> gaugeOf(const QJsonObject& device) const;
    void addDevice(VirtualUsbBus& bus, const QJsonObject& device) const;

    QString m_path;
    QByteArray m_text;               // the file as this store last read or wrote it
    QHash<QString, int> m_revisions;  // by device instance, as last read or written
};

// One writer at a time: "<bench>.lock" beside the bench file, held while a program reads, edits and
// writes the bench. A lock left by a program that died is taken over.
class BenchLock {
public:
    explicit BenchLock(const QString& benchPath);
    // Waits up to waitMs; false with the holder's name and PID in *error.
    bool acquire(int waitMs, QString* error);

private:
    QString m_file;
    QLockFile m_lock;
};

}  // namespace vsim
