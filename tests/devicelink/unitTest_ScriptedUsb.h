#pragma once
// A scripted UsbBackend for the device link's unit tests: devices with fixed descriptors and pipes,
// a responder that turns each written frame into reply chunks, and knobs for the failures a real
// device shows (slow, silent, partial, vanished). The full virtual gauge bench lives in sim/.
#include "UsbBackend.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

struct ScriptedChunk {
    QByteArray bytes;
    int delayMs = 0;          // after the write (or the previous chunk) before it is ready
    bool stalls = false;      // the bytes arrive but the transfer never completes: the read times out
};

struct ScriptedUsbDevice {
    QString path;
    TEGUID interfaceGuid;
    QByteArray deviceDescriptor;   // 18 bytes unless a test breaks it
    QByteArray configDescriptor;   // the 9-byte header
    QMap<int, QByteArray> strings; // raw string descriptors by index
    UsbInterfaceSettings settings;
    QList<UsbPipeInfo> pipes;
    bool failStrings = false;      // every string read fails

    // Each written frame gives the chunks the device answers with (none: silence).
    std::function<QList<ScriptedChunk>(const QByteArray& frame)> responder;

    // Filled by the backend.
    QList<QByteArray> written;
    int opens = 0;
};

// A direct gauge-like device: VID 1209, the given PID, strings "Kervit"/"Gauge"/serial, bulk IN 0x81
// and OUT 0x01 of 64 bytes.
std::shared_ptr<ScriptedUsbDevice> MakeScriptedDevice(const QString& instance, const QString& serial,
                                                      std::uint16_t productId = 0x0001);
// Raw string descriptor of an ASCII text.
QByteArray StringDescriptor(const QByteArray& ascii);

class ScriptedUsbBackend : public UsbBackend {
    Q_OBJECT
public:
    QString backendName() const override { return QStringLiteral("scripted"); }
    QStringList enumerateInterfaces(const TEGUID& interfaceGuid) override;
    std::unique_ptr<UsbDeviceHandle> open(const QString& path, UsbResult* result = nullptr) override;
    bool startNotifications() override { return true; }

    void add(std::shared_ptr<ScriptedUsbDevice> device);
    // Takes the device away: pending and later transfers end with NoDevice; removal is signalled.
    void unplug(const QString& path);
    std::shared_ptr<ScriptedUsbDevice> device(const QString& path) const;
    int openHandles() const;

    // Used by handles.
    struct Shared;
    std::shared_ptr<Shared> shared() const { return m_shared; }

private:
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

struct ScriptedUsbBackend::Shared {
    mutable std::mutex lock;
    std::condition_variable changed;
    QList<std::shared_ptr<ScriptedUsbDevice>> devices;
    QList<QString> unplugged;  // upper-cased paths
    int openHandles = 0;
};

// A small register slave for the link tests: functions 3/4 (exception 2 outside the map), 6, 16,
// 61 (answers from `commands`: command -> data bytes; status 1 for unknown commands) and 62 (the
// 34 bytes of `identity`). Frames with a bad CRC get no answer. Shared state so tests can look in.
struct ScriptedSlave {
    std::uint8_t address = 1;
    QMap<int, std::uint16_t> registers;
    QMap<int, QByteArray> commands;
    QByteArray identity = QByteArray(34, '\x11');
    int delayMs = 0;
    std::mutex lock;
};
std::function<QList<ScriptedChunk>(const QByteArray&)> MakeSlaveResponder(std::shared_ptr<ScriptedSlave> slave);
// Appends the CRC-16/MODBUS, low byte first.
QByteArray WithModBusCrc(QByteArray body);
