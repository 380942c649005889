#pragma once
// EmulatedUsbBus: the virtual gauge bench's devices on an emulated Linux USB bus, so that the libusb
// backend runs its real code paths (udev enumeration, usbfs open, ioctls, URBs, poll) without USB
// hardware.
//
// umockdev provides the emulated sysfs, /dev and udev; this class puts one USB device there per bench
// device (root hub usb1, ports 1..n, device number port+1: sysfs attributes, the binary descriptors
// file, a device node under /dev/bus/usb/001/) and answers the usbdevfs ioctls on that node from the
// bench device's USB face (VirtualUsbDevice): control transfers for descriptors, bulk URBs submitted
// and reaped, discard, claim/release, clear halt, reset. Frames therefore reach the same gauge and
// repeater cores that the virtual bus serves.
//
// How the kernel's signals are emulated:
//   - usbfs reports reapable URBs with POLLOUT; the node here is a pty, whose slave side always polls
//     writable, so libusb reaps often and gets EAGAIN while nothing is ready. EAGAIN is answered
//     after 1 ms, which keeps that loop from spinning the CPU.
//   - A removal hangs the pty up (POLLERR, as usbfs gives), ends every pending URB with -ESHUTDOWN,
//     answers later ioctls with ENODEV, sends the udev "remove" event and deletes the sysfs entry.
//
// The process that runs libusb must have libumockdev-preload loaded (see EnsureUmockdevPreload());
// the answering side can live in the same process (a umockdev worker thread) or in a parent that
// starts the program with UmockdevEnvironment().
#include "unitSim_UsbDevice.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace usbemu {

// Whether libumockdev-preload is loaded into this process (the emulation can serve libusb here).
bool PreloadActive();

// Re-executes the running program with libumockdev-preload in LD_PRELOAD (ASan's runtime first when
// the program carries it), once. Returns only when that is impossible or already done; the reason
// why the emulation cannot run, or empty.
QString EnsureUmockdevPreload();

// One emulated device's counters and faults, visible to the tests.
struct DeviceCounters {
    std::atomic<int> opens{0};        // clients that opened the node
    std::atomic<int> ioctls{0};       // every ioctl seen
    std::atomic<int> claims{0};       // CLAIMINTERFACE
    std::atomic<int> releases{0};     // RELEASEINTERFACE
    std::atomic<int> discards{0};     // DISCARDURB of a pending URB
    std::atomic<int> clearHalts{0};   // CLEAR_HALT
    std::atomic<int> resets{0};       // RESET
    std::atomic<int> submitted{0};    // URBs of any kind
    std::atomic<int> stallNextIn{0};  // the next N bulk IN URBs end with -EPIPE (a stalled endpoint)
    std::atomic<int> chopNextIn{0};   // the next IN URB hands at most this many bytes (0: off)
};

class EmulatedUsbBus {
public:
    EmulatedUsbBus();
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus&) = delete;
    EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

    // False when umockdev could not make its testbed (reason in error()).
    bool ok() const;
    QString error() const;

    // Puts `device` on port `port` (1..30) of bus 1, device number port + 1. `announce`: send the
    // udev "add" event (a hotplug arrival; devices present before libusb starts need none).
    void addBenchDevice(std::shared_ptr<vsim::VirtualUsbDevice> device, int port, bool announce = false);
    // A device of someone else's (any VID:PID), answering nothing but its descriptors.
    void addForeignDevice(std::uint16_t vendorId, std::uint16_t productId, int port, bool announce = false);
    // Unplugs the device at `port`: pending URBs end, the node hangs up, udev "remove", sysfs gone.
    void remove(int port);

    DeviceCounters& counters(int port);
    // The root of the emulated tree and the environment a child process needs to see it.
    QString rootDir() const;
    QProcessEnvironment childEnvironment(QProcessEnvironment base) const;

    struct Device;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace usbemu
