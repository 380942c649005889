#pragma once
// StateStore: the bench kept in a JSON file, so a scheme written today is still in the gauge
// tomorrow and what it recorded overnight is there to download. The file lists the devices with
// their USB identity, plug state, repeater mode and power, and each gauge's whole state. Memory
// images are kept beside it, one binary file each, in the folder "<file>.images". Files are written
// to a temporary file and renamed. Fault rules are not saved.
#include <QString>

#include <cstdint>

namespace vsim {

class VirtualUsbBus;

class StateStore {
public:
    explicit StateStore(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    QString imagesDir() const { return m_path + QStringLiteral(".images"); }

    // The bench file in the local application-data folder: <GenericDataLocation>/Vorlane/VirtualBench.json.
    static QString defaultPath();

    // Loads the bench into `bus` (which should be empty): every gauge catches up to the bench's
    // present before its device is plugged. False with the reason when the file is missing (empty
    // reason), unreadable, not a regular file, or does not parse as a bench; such a file is left as
    // it is (the reason names it and the reset command). A missing parent folder is a reason too.
    bool load(VirtualUsbBus& bus, QString* error);
    // Why `path` cannot be a bench file (empty when it can): it exists but is not a regular file,
    // or its folder does not exist.
    static QString refuseReason(const QString& path);
    bool save(VirtualUsbBus& bus, QString* error);

    // The default bench: one ZW1 direct, one ZD1 behind a 1-Wire repeater, one ZD2 behind a
    // Manchester repeater.
    static void buildDefaultBench(VirtualUsbBus& bus);

private:
    QString m_path;
};

}  // namespace vsim
