// GLib first: its headers use the word Qt's keyword macros take.
#include <umockdev.h>

#include "emulatedUsbBus.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <link.h>
#include <linux/usbdevice_fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace usbemu {

// ---- The preload --------------------------------------------------------------------------------
namespace {

// Path of the first loaded object whose name holds `part`, or empty.
std::string LoadedObject(const char* part)
{
    struct Search {
        const char* part;
        std::string found;
    } s{part, {}};
    // The callback cannot capture, so the search text and the result travel through the data
    // pointer. Returning 1 ends the walk at the first match; 0 goes on to the next object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) {
                s->found = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &s);
    return s.found;
}

// Set just before the program is started again. If the new process finds it and the preload is
// still absent, it reports an error instead of re-executing forever.
constexpr const char* kReexecMarker = "VORLANE_UMOCKDEV_REEXEC";

}  // namespace

bool PreloadActive() { return !LoadedObject("libumockdev-preload").empty(); }

// Returns an empty string when the preload is active, or the reason it could not be loaded. When
// the re-execution works the call does not return: the program starts over from main, so work done
// before this call is done twice.
QString EnsureUmockdevPreload()
{
    if (PreloadActive()) return {};
    if (std::getenv(kReexecMarker))
        return QStringLiteral("libumockdev-preload.so.0 did not load (is the umockdev package installed?)");
    // The program's arguments as it was started.
    QFile cmd(QStringLiteral("/proc/self/cmdline"));
    if (!cmd.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read /proc/self/cmdline to re-execute");
    const QByteArray raw = cmd.readAll();
    std::vector<std::string> args;
    // The arguments in cmdline each end with a zero byte, so the split leaves an empty piece at
    // the end: "a\0b\0" gives "a", "b" and "". The loop below removes it.
    for (const QByteArray& a : raw.split('\0'))
        if (!a.isEmpty() || !args.empty()) args.emplace_back(a.constData(), std::size_t(a.size()));
    while (!args.empty() && args.back().empty()) args.pop_back();
    if (args.empty()) return QStringLiteral("empty command line");
    // The pointers lead into the strings of args, so args must not change from here on. execv
    // needs the closing null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // ASan insists on coming first in the library list; the preload follows it.
    std::string preload;
    // The path is taken from the library already loaded in this process, so the new process gets
    // the same one. The finished list reads: ASan path if found, umockdev preload, then whatever
    // LD_PRELOAD held before, joined by colons.
    const std::string asan = LoadedObject("libasan.so");
    if (!asan.empty()) preload = asan + ":";
    preload += "libumockdev-preload.so.0";
    if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::setenv(kReexecMarker, "1", 1);
    ::execv("/proc/self/exe", argv.data());
    ::unsetenv(kReexecMarker);
    // execv returns only when it fails, so reaching this line is the error case.
    return QStringLiteral("re-executing under libumockdev-preload failed: ") + QString::fromLocal8Bit(std::strerror(errno));
}

// ---- One emulated device ------------------------------------------------------------------------

namespace {

// A submitted URB: its client memory (resolved at submit) and, once done, its outcome.
struct Urb {
    UMockdevIoctlData* urb = nullptr;  // the struct usbdevfs_urb (owned reference)
    UMockdevIoctlData* buf = nullptr;  // its buffer (owned reference; null for a zero-length URB)
    // The address of the URB in the client's memory. Discard has nothing else to recognise the URB
    // by.
    unsigned long clientAddr = 0;
    std::uint8_t type = 0;
    std::uint8_t endpoint = 0;
    int length = 0;
    // Zero or a negative errno value, the convention of usbdevfs_urb.
    int status = 0;
    QByteArray payload;  // data the device sends (IN), written to the buffer at reap time
    // 8 for control transfers, whose buffer starts with the setup packet; 0 for the rest.
    int payloadOffset = 0;
    int actual = 0;
    ~Urb()
    {
        if (buf) g_object_unref(buf);
        if (urb) g_object_unref(urb);
    }
};

// Returns an empty array when the device does not answer with Ok. A descriptor must fit in 512
// bytes.
QByteArray DescriptorOf(vsim::VirtualUsbDevice& dev, std::uint8_t type)
{
    char tmp[512];
    std::uint32_t n = 0;
    if (dev.getDescriptor(type, 0, tmp, sizeof tmp, &n) != UsbResult::Ok) return {};
    return QByteArray(tmp, int(n));
}

QByteArray ForeignDescriptors(std::uint16_t vid, std::uint16_t pid)
{
    // A CDC-ish serial adapter: one configuration, one interface, two bulk endpoints.
    QByteArray d("\x12\x01\x00\x02\x02\x00\x00\x40", 8);
    // The IDs go in low byte first: 0x1234 is stored as 34 12. Together with the 8 bytes before
    // and the 6 after, the device descriptor comes to 18 bytes, the length Control uses to split
    // it from the configuration.
    d.append(char(vid & 0xFF)).append(char(vid >> 8)).append(char(pid & 0xFF)).append(char(pid >> 8));
    d.append(QByteArray("\x00\x01\x01\x02\x00\x01", 6));
    // The total length field, 20 00, is 0x20 = 32 and covers this descriptor and the three below:
    // 9 + 9 + 7 + 7. It must change when an endpoint is added. The explicit sizes are needed
    // because the data contains zero bytes.
    d.append(QByteArray("\x09\x02\x20\x00\x01\x01\x00\x80\x32", 9));
    d.append(QByteArray("\x09\x04\x00\x00\x02\x0A\x00\x00\x00", 9));
    d.append(QByteArray("\x07\x05\x82\x02\x40\x00\x00", 7));
    d.append(QByteArray("\x07\x05\x02\x02\x40\x00\x00", 7));
    return d;
}

}  // namespace

// Plays the kernel's side of one usbfs node. Submit puts a URB straight into done, or into pending
// if it waits for device data; Pump, Discard and Unplug move it from pending to done; Reap hands
// it back and deletes it. A URB is in one of the two queues at a time, and that queue owns it.
struct EmulatedUsbBus::Device {
    std::shared_ptr<vsim::VirtualUsbDevice> bench;  // null: a foreign device
    int port = 0;
    QByteArray descriptors;  // device descriptor followed by the configuration
    std::string sysPath;
    std::string devNode;
    DeviceCounters counters;
    UMockdevIoctlBase* handler = nullptr;

    // Guards gone, pending and done, which both the ioctl handler and Unplug change.
    std::mutex lock;
    bool gone = false;
    std::deque<Urb*> pending;  // IN URBs waiting for the device
    std::deque<Urb*> done;     // reapable

    // Frees URBs the client never reaped. The handler's reference is not released here but in the
    // destructor of the bus.
    ~Device()
    {
        for (Urb* u : pending) delete u;
        for (Urb* u : done) delete u;
    }

    // self is the raw pointer given to g_signal_connect, so the Device must outlive the last call
    // of its handler.
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* c, gpointer self)
    {
        return static_cast<Device*>(self)->Ioctl(c);
    }
    static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer self)
    {
        ++static_cast<Device*>(self)->counters.opens;
    }

    // Resolves `len` bytes the argument points to; null (and the client told EFAULT) on failure.
    static UMockdevIoctlData* ArgData(UMockdevIoctlClient* c, gsize len)
    {
        // After a null return the ioctl has already been answered, so the caller may only return
        // TRUE. Otherwise the caller owns a reference and has to release it.
        GError* err = nullptr;
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(c), 0, len, &err);
        if (!d) {
            if (err) g_error_free(err);
            umockdev_ioctl_client_complete(c, -1, EFAULT);
        }
        return d;
    }

    // Returning TRUE tells umockdev that the request was handled. Each path must complete the
    // client exactly once, either before returning or, for an empty Reap, from a timer.
    gboolean Ioctl(UMockdevIoctlClient* c)
    {
        ++counters.ioctls;
        const gulong req = umockdev_ioctl_client_get_request(c);
        // Held for the whole dispatch, so Submit, Reap, Discard, Control and Pump run under it.
        // They must not take it again, since std::mutex is not recursive.
        std::unique_lock guard(lock);
        // Comes before the check of gone because URBs that are finished must still be collectable
        // after an unplug, as the REAP_AFTER_DISCONNECT capability promises.
        if (req == USBDEVFS_REAPURB || req == USBDEVFS_REAPURBNDELAY) return Reap(c);
        if (gone) {
            umockdev_ioctl_client_complete(c, -1, ENODEV);
            return TRUE;
        }
        if (req == USBDEVFS_SUBMITURB) return Submit(c);
        if (req == USBDEVFS_DISCARDURB) return Discard(c);
        if (req == USBDEVFS_GET_CAPABILITIES) {
            UMockdevIoctlData* d = ArgData(c, sizeof(std::uint32_t));
            if (!d) return TRUE;
            const std::uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                       USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(d->data, &caps, sizeof caps);
            umockdev_ioctl_client_complete(c, 0, 0);
            g_object_unref(d);
            return TRUE;
        }
        if (req == USBDEVFS_GETDRIVER) {  // no kernel driver holds it
            umockdev_ioctl_client_complete(c, -1, ENODATA);
            return TRUE;
        }
        if (req == USBDEVFS_CONNECTINFO) {
            UMockdevIoctlData* d = ArgData(c, sizeof(usbdevfs_connectinfo));
            if (!d) return TRUE;
            // The device number is port + 1, the same as Add writes to sysfs, because number 1
            // belongs to the root hub. The second member says that this is not a low-speed device.
            usbdevfs_connectinfo info{unsigned(port + 1), 0};
            std::memcpy(d->data, &info, sizeof info);
            umockdev_ioctl_client_complete(c, 0, 0);
            g_object_unref(d);
            return TRUE;
        }
        if (req == USBDEVFS_CLAIMINTERFACE || req == USBDEVFS_RELEASEINTERFACE || req == USBDEVFS_CLEAR_HALT) {
            UMockdevIoctlData* d = ArgData(c, sizeof(unsigned int));
            if (!d) return TRUE;
            unsigned int value = 0;
            std::memcpy(&value, d->data, sizeof value);
            g_object_unref(d);
            // For CLEAR_HALT the value is an endpoint, not an interface number, so it must not go
            // through the check against 0 below.
            if (req == USBDEVFS_CLEAR_HALT) {
                ++counters.clearHalts;
            } else if (value != 0) {  // the devices have interface 0 only
                umockdev_ioctl_client_complete(c, -1, ENOENT);
                return TRUE;
            } else if (req == USBDEVFS_CLAIMINTERFACE) {
                ++counters.claims;
            } else {
                ++counters.releases;
            }
            umockdev_ioctl_client_complete(c, 0, 0);
            return TRUE;
        }
        if (req == USBDEVFS_RESET) {
            ++counters.resets;
            umockdev_ioctl_client_complete(c, 0, 0);
            return TRUE;
        }
        if (req == USBDEVFS_SETINTERFACE || req == USBDEVFS_SETCONFIGURATION) {
            umockdev_ioctl_client_complete(c, 0, 0);
            return TRUE;
        }
        umockdev_ioctl_client_complete(c, -1, ENOTTY);
        return TRUE;
    }

    gboolean Submit(UMockdevIoctlClient* c)
    {
        // Counts attempts, including those refused below.
        ++counters.submitted;
        UMockdevIoctlData* u = ArgData(c, sizeof(usbdevfs_urb));
        if (!u) return TRUE;
        auto* s = reinterpret_cast<usbdevfs_urb*>(u->data);
        auto* x = new Urb;
        // From here x owns the reference, so deleting x on the error paths releases u as well.
        x->urb = u;
        x->clientAddr = u->client_addr;
        x->type = s->type;
        x->endpoint = s->endpoint;
        x->length = s->buffer_length;
        // Checked before the length is turned into an unsigned size, where a negative number would
        // become huge. The upper limit is 16 MiB.
        if (x->length < 0 || x->length > (1 << 24)) {
            delete x;
            umockdev_ioctl_client_complete(c, -1, EINVAL);
            return TRUE;
        }
        if (x->length > 0) {
            GError* err = nullptr;
            // The buffer is a pointer inside the client's struct, so it is resolved relative to
            // the URB at the offset of that member.
            x->buf = umockdev_ioctl_data_resolve(u, offsetof(usbdevfs_urb, buffer), gsize(x->length), &err);
            if (!x->buf) {
                if (err) g_error_free(err);
                delete x;
                umockdev_ioctl_client_complete(c, -1, EFAULT);
                return TRUE;
            }
        }
        const auto* bytes = x->buf ? reinterpret_cast<const char*>(x->buf->data) : "";
        if (x->type == USBDEVFS_URB_TYPE_CONTROL) {
            Control(*x, bytes);
            done.push_back(x);
        } else if (x->type == USBDEVFS_URB_TYPE_BULK || x->type == USBDEVFS_URB_TYPE_INTERRUPT) {
            // The top bit of the endpoint address marks the IN direction, from the device to the
            // host.
            if (x->endpoint & 0x80) {
                // Each count makes one bulk or interrupt IN URB end with a stall without asking
                // the device.
                if (counters.stallNextIn > 0) {
                    --counters.stallNextIn;
                    x->status = -EPIPE;
                    done.push_back(x);
                } else {
                    pending.push_back(x);
                }
            } else {
                // OUT data goes to the device during the submit itself. A foreign device has no
                // bench behind it and accepts the full length.
                std::uint32_t took = 0;
                const UsbResult r = bench ? bench->writePipe(x->endpoint, QByteArray(bytes, x->length), &took)
                                          : UsbResult::Ok;
                x->actual = bench ? int(took) : x->length;
                // The submit ioctl still succeeds when the transfer fails; the client learns of
                // the failure from the URB's status when it reaps it.
                x->status = r == UsbResult::Ok ? 0 : r == UsbResult::NoDevice ? -ESHUTDOWN : -EPIPE;
                done.push_back(x);
            }
        } else {
            delete x;
            umockdev_ioctl_client_complete(c, -1, EINVAL);
            return TRUE;
        }
        umockdev_ioctl_client_complete(c, 0, 0);
        return TRUE;
    }

    // A control transfer: the 8-byte setup packet, then the data stage.
    void Control(Urb& x, const char* bytes)
    {
        if (x.length < 8) {
            x.status = -EPIPE;
            return;
        }
        const auto b = [&](int i) { return std::uint8_t(bytes[i]); };
        const std::uint8_t requestType = b(0), request = b(1);
        // Setup fields are stored low byte first. For GET_DESCRIPTOR the high byte of the value is
        // the descriptor type and the low byte its index, so 0x0100 asks for type 1, index 0.
        const std::uint16_t value = std::uint16_t(b(2) | b(3) << 8);
        const std::uint16_t wLength = std::uint16_t(b(6) | b(7) << 8);
        x.payloadOffset = 8;
        if (requestType == 0x80 && request == 6 /* GET_DESCRIPTOR */) {
            const std::uint8_t type = std::uint8_t(value >> 8), index = std::uint8_t(value & 0xFF);
            // The reply is bounded by what the host asked for and by the room after the setup
            // packet: wLength 255 in a 40-byte URB allows 32 bytes.
            const std::uint32_t want = std::min<std::uint32_t>(wLength, std::uint32_t(x.length - 8));
            QByteArray d;
            if (bench) {
                QByteArray tmp(int(want), '\0');
                std::uint32_t n = 0;
                const UsbResult r = bench->getDescriptor(type, index, tmp.data(), want, &n);
                if (r != UsbResult::Ok) {
                    x.status = r == UsbResult::NoDevice ? -ESHUTDOWN : -EPIPE;  // the device stalls
                    return;
                }
                d = tmp.left(int(n));
            } else if (type == 1 && index == 0) {
                // The stored bytes are split at 18: the device descriptor before, the
                // configuration with its interface and endpoints after.
                d = descriptors.left(18);
            } else if (type == 2 && index == 0) {
                d = descriptors.mid(18);
            } else {
                x.status = -EPIPE;
                return;
            }
            // A shorter request gets just the start of the descriptor, which is how a host reads
            // the 9-byte header first to learn the total length.
            x.payload = d.left(int(want));
            x.actual = int(x.payload.size());
            return;
        }
        x.actual = 0;  // other standard requests: accepted, no data
    }

    // Moves IN URBs whose data the device has ready to `done`. The device sends whole packets of
    // up to 64 bytes (its wMaxPacketSize): a reply longer than the URB ends the URB with a short
    // last packet only when the URB's length is a whole number of packets; otherwise the last
    // packet does not fit and the host controller reports an overflow (babble), as on real USB.
    void Pump()
    {
        constexpr std::uint32_t kPacket = 64;
        for (auto it = pending.begin(); it != pending.end();) {
            Urb* x = *it;
            const std::uint32_t length = std::uint32_t(x->length);
            const int chop = counters.chopNextIn.load();
            // What the device may send into this URB: whole packets, or the chopped short reply.
            const std::uint32_t ask = chop > 0 ? std::min<std::uint32_t>(length, std::uint32_t(chop))
                                               : (length + kPacket - 1) / kPacket * kPacket;
            QByteArray tmp(int(ask), '\0');
            std::uint32_t n = 0;
            // The zero timeout keeps the read from waiting while the lock is held. A foreign
            // device never has data, so its IN URBs stay pending until they are discarded or the
            // device is unplugged.
            const UsbResult r = bench ? bench->readPipe(x->endpoint, tmp.data(), ask, 0, &n) : UsbResult::TimedOut;
            if (r == UsbResult::TimedOut) {
                ++it;
                continue;
            }
            // Cleared only after a URB has completed, so the chop waits through reads that found
            // no data.
            if (chop > 0) counters.chopNextIn = 0;
            x->status = r == UsbResult::Ok ? 0 : r == UsbResult::NoDevice ? -ESHUTDOWN : -EPIPE;
            if (r == UsbResult::Ok && n > length) {
                x->status = -EOVERFLOW;
                // With a 100-byte URB and a 128-byte reply, one full packet fits: 100 / 64 * 64 =
                // 64 bytes are delivered together with the overflow status.
                n = length / kPacket * kPacket;  // the packets that fitted
            }
            x->payload = tmp.left(int(n));
            x->actual = int(n);
            done.push_back(x);
            it = pending.erase(it);
        }
    }

    gboolean Reap(UMockdevIoctlClient* c)
    {
        // Device data moves only when the client tries to reap. After an unplug there is nothing
        // to pump, as Unplug has emptied pending.
        if (!gone) Pump();
        if (done.empty()) {
            // ENODEV comes only once the finished URBs have been handed out, so the client gets
            // each of them back first.
            if (gone) {
                umockdev_ioctl_client_complete(c, -1, ENODEV);
                return TRUE;
            }
            // usbfs would not poll writable now; the pty does, so slow the client's loop down.
            g_object_ref(c);
            // The answer comes after 1 ms from a timer, with an extra reference that keeps the
            // client object alive until then. The callback runs without the lock, so it touches
            // the client and not the Device.
            GSource* later = g_timeout_source_new(1);
            g_source_set_callback(
                later,
                [](gpointer client) -> gboolean {
                    auto* cl = static_cast<UMockdevIoctlClient*>(client);
                    umockdev_ioctl_client_complete(cl, -1, EAGAIN);
                    g_object_unref(cl);
                    return G_SOURCE_REMOVE;
                },
                c, nullptr);
            // Attached to the context of the thread running this handler, so the late answer is
            // given there too. The context holds its own reference, which is why the local one can
            // be dropped at once.
            g_source_attach(later, g_main_context_get_thread_default());
            g_source_unref(later);
            return TRUE;
        }
        Urb* x = done.front();
        done.pop_front();
        auto* s = reinterpret_cast<usbdevfs_urb*>(x->urb->data);
        s->status = x->status;
        s->actual_length = x->actual;
        if (x->buf && !x->payload.isEmpty()) {
            // The copy is cut to the space behind the offset, so a payload cannot run past the
            // client's buffer.
            const int room = int(x->buf->data_len) - x->payloadOffset;
            std::memcpy(x->buf->data + x->payloadOffset, x->payload.constData(),
                        std::size_t(std::min<int>(room, int(x->payload.size()))));
        }
        // The argument is where the client wants the URB's address: point it at the URB, whose
        // changed status, length and buffer travel back with it.
        UMockdevIoctlData* slot = ArgData(c, sizeof(void*));
        if (!slot) {
            // Put back at the front, so a reap with a bad argument loses no URB and does not
            // change their order.
            done.push_front(x);
            return TRUE;
        }
        umockdev_ioctl_data_set_ptr(slot, 0, x->urb);
        umockdev_ioctl_client_complete(c, 0, 0);
        g_object_unref(slot);
        // The URB's references are dropped only after the reply that uses them has been given.
        delete x;
        return TRUE;
    }

    gboolean Discard(UMockdevIoctlClient* c)
    {
        unsigned long addr = 0;
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c);
        // Here the argument itself is the URB's address, not a pointer to data, so its value is
        // compared with the address noted by Submit.
        std::memcpy(&addr, arg->data, std::min<std::size_t>(sizeof addr, std::size_t(arg->data_len)));
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->clientAddr != addr) continue;
            Urb* x = *it;
            pending.erase(it);
            x->status = -ENOENT;  // killed, as usb_kill_urb reports it
            x->actual = 0;
            // Discarding does not free the URB; the client still has to reap it and then sees the
            // ENOENT status.
            done.push_back(x);
            ++counters.discards;
            umockdev_ioctl_client_complete(c, 0, 0);
            return TRUE;
        }
        umockdev_ioctl_client_complete(c, -1, EINVAL);  // already done: usbfs says EINVAL too
        return TRUE;
    }

    // Finishes the waiting URBs with ESHUTDOWN so that the client can collect them. The flag is
    // set under the same lock, so no new URB can slip in behind the emptied queue.
    void Unplug()
    {
        std::lock_guard guard(lock);
        gone = true;
        while (!pending.empty()) {
            Urb* x = pending.front();
            pending.pop_front();
            x->status = -ESHUTDOWN;
            x->actual = 0;
            done.push_back(x);
        }
        if (bench) bench->setPlugged(false);
    }
};

// ---- The bus ------------------------------------------------------------------------------------

struct EmulatedUsbBus::Impl {
    UMockdevTestbed* testbed = nullptr;
    // Never cleared once set, so a single failed step makes ok() false for the rest of the bus's
    // life.
    QString error;
    std::map<int, std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Device>> removed;  // kept: umockdev may still call their handlers

    // Builds the sysfs entry and node first, then attaches the ioctl handler, and announces last,
    // because a listener may open the node as soon as it sees the event. The port must be free:
    // storing the device replaces whatever the map held there.
    void Add(std::unique_ptr<Device> dev, std::uint16_t vid, std::uint16_t pid, bool announce)
    {
        const int port = dev->port;
        // Port 1 becomes "002", giving the node /dev/bus/usb/001/002 and device number 2.
        const QString num = QString::number(port + 1).rightJustified(3, QLatin1Char('0'));
        dev->sysPath = QStringLiteral("/sys/devices/usb1/1-%1").arg(port).toStdString();
        dev->devNode = QStringLiteral("/dev/bus/usb/001/%1").arg(num).toStdString();
        const QString record =
            QStringLiteral("P: /devices/usb1/1-%1\nN: bus/usb/001/%2\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                           "E: DEVNAME=/dev/bus/usb/001/%2\nE: BUSNUM=001\nE: DEVNUM=%2\nE: PRODUCT=%3/%4/100\n"
                           "A: busnum=1\nA: devnum=%5\nA: speed=12\nA: bConfigurationValue=1\nA: bNumConfigurations=1\n"
                           "A: idVendor=%6\nA: idProduct=%7\nH: descriptors=%8\n")
                .arg(port)
                .arg(num)
                .arg(QString::number(vid, 16), QString::number(pid, 16))
                .arg(port + 1)
                .arg(QString::number(vid, 16).rightJustified(4, QLatin1Char('0')),
                     QString::number(pid, 16).rightJustified(4, QLatin1Char('0')),
                     QString::fromLatin1(dev->descriptors.toHex().toUpper()));
        GError* err = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, record.toUtf8().constData(), &err)) {
            error = QString::fromUtf8(err ? err->message : "add_from_string failed");
            if (err) g_error_free(err);
            return;
        }
        // sysfs text attributes end with a newline; libusb checks that.
        const std::string sys = "/sys/devices/usb1/1-" + std::to_string(port);
        const std::pair<const char*, std::string> text[] = {
            {"busnum", "1\n"}, {"devnum", std::to_string(port + 1) + "\n"}, {"speed", "12\n"},
            {"bConfigurationValue", "1\n"}, {"bNumConfigurations", "1\n"}};
        for (const auto& [name, value] : text) umockdev_testbed_set_attribute(testbed, sys.c_str(), name, value.c_str());
        dev->handler = umockdev_ioctl_base_new();
        // The raw pointer stays valid when dev is moved into the map, since the move transfers
        // ownership and not the object.
        g_signal_connect(dev->handler, "handle-ioctl", G_CALLBACK(&Device::OnIoctl), dev.get());
        g_signal_connect(dev->handler, "client-connected", G_CALLBACK(&Device::OnConnected), dev.get());
        if (!umockdev_testbed_attach_ioctl(testbed, dev->devNode.c_str(), dev->handler, &err)) {
            error = QString::fromUtf8(err ? err->message : "attach_ioctl failed");
            if (err) g_error_free(err);
        }
        // Without the announcement the device is simply there, like one plugged in before the
        // client started.
        if (announce) umockdev_testbed_uevent(testbed, dev->sysPath.c_str(), "add");
        devices[port] = std::move(dev);
    }
};

EmulatedUsbBus::EmulatedUsbBus() : d(std::make_unique<Impl>())
{
    d->testbed = umockdev_testbed_new();
    if (!d->testbed) {
        d->error = QStringLiteral("umockdev could not create its testbed");
        return;
    }
    // The root hub: no descriptors file, so libusb passes over it; its ports are the parents.
    GError* err = nullptr;
    if (!umockdev_testbed_add_from_string(d->testbed,
                                          "P: /devices/usb1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                                          "A: busnum=1\nA: devnum=1\nA: idVendor=1d6b\nA: idProduct=0002\n",
                                          &err)) {
        d->error = QString::fromUtf8(err ? err->message : "root hub");
        if (err) g_error_free(err);
        return;
    }
    umockdev_testbed_set_attribute(d->testbed, "/sys/devices/usb1", "busnum", "1\n");
    umockdev_testbed_set_attribute(d->testbed, "/sys/devices/usb1", "devnum", "1\n");
}

EmulatedUsbBus::~EmulatedUsbBus()
{
    if (!d->testbed) return;
    // Handlers are detached while the testbed still exists, then the testbed goes, and only then
    // are the handler references dropped. The Device objects they point to are destroyed last,
    // together with Impl.
    for (auto& [port, dev] : d->devices) {
        GError* err = nullptr;
        if (dev->handler && !umockdev_testbed_detach_ioctl(d->testbed, dev->devNode.c_str(), &err) && err)
            g_error_free(err);
    }
    g_object_unref(d->testbed);  // removes its folder
    for (auto& [port, dev] : d->devices)
        if (dev->handler) g_object_unref(dev->handler);
    // These get no detach call, because remove() has already taken their nodes out of the testbed.
    for (auto& dev : d->removed)
        if (dev->handler) g_object_unref(dev->handler);
}

bool EmulatedUsbBus::ok() const { return d->testbed && d->error.isEmpty(); }
QString EmulatedUsbBus::error() const { return d->error; }

void EmulatedUsbBus::addBenchDevice(std::shared_ptr<vsim::VirtualUsbDevice> device, int port, bool announce)
{
    auto dev = std::make_unique<Device>();
    dev->port = port;
    dev->descriptors = DescriptorOf(*device, 1) + DescriptorOf(*device, 2);
    // Read before the pointer is moved into dev, after which device is empty.
    const std::uint16_t vid = device->vendorId(), pid = device->productId();
    dev->bench = std::move(device);
    d->Add(std::move(dev), vid, pid, announce);
}

void EmulatedUsbBus::addForeignDevice(std::uint16_t vendorId, std::uint16_t productId, int port, bool announce)
{
    auto dev = std::make_unique<Device>();
    dev->port = port;
    dev->descriptors = ForeignDescriptors(vendorId, productId);
    d->Add(std::move(dev), vendorId, productId, announce);
}

void EmulatedUsbBus::remove(int port)
{
    auto it = d->devices.find(port);
    if (it == d->devices.end()) return;
    Device& dev = *it->second;
    // Comes before the hang-up, so a client woken by it already finds its URBs finished and the
    // device gone.
    dev.Unplug();
    // Hang the node up: closing the pty master gives every open slave POLLERR|POLLHUP, which is what
    // usbfs gives on a disconnect. The descriptor number stays valid for the testbed to close later.
    const int master = umockdev_testbed_get_dev_fd(d->testbed, dev.devNode.c_str());
    if (master >= 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, master);
            ::close(null);
        }
    }
    // The event is sent while the sysfs entry still exists; the entry is taken away right after.
    umockdev_testbed_uevent(d->testbed, dev.sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(d->testbed, dev.sysPath.c_str());
    // Only the owning pointer moves, so the Device keeps its address and the handler's pointer to
    // it stays good. The map then drops the empty entry.
    d->removed.push_back(std::move(it->second));
    d->devices.erase(it);
}

// Works after an unplug too: the connected device on the port comes first, then the earliest
// removed one that used it. An unknown port gets one shared dummy object, so settings made there
// reach no device.
DeviceCounters& EmulatedUsbBus::counters(int port)
{
    auto it = d->devices.find(port);
    if (it != d->devices.end()) return it->second->counters;
    for (auto& dev : d->removed)
        if (dev->port == port) return dev->counters;
    static DeviceCounters none;
    return none;
}

QString EmulatedUsbBus::rootDir() const
{
    if (!d->testbed) return {};
    // The string belongs to the caller, so it is copied and then freed.
    gchar* root = umockdev_testbed_get_root_dir(d->testbed);
    const QString out = QString::fromUtf8(root);
    g_free(root);
    return out;
}

QProcessEnvironment EmulatedUsbBus::childEnvironment(QProcessEnvironment base) const
{
    // The preload in the child process uses this variable to find the testbed's folder. An
    // existing LD_PRELOAD is kept behind the new entry: "x.so" becomes
    // "libumockdev-preload.so.0:x.so".
    base.insert(QStringLiteral("UMOCKDEV_DIR"), rootDir());
    const QString old = base.value(QStringLiteral("LD_PRELOAD"));
    base.insert(QStringLiteral("LD_PRELOAD"), old.isEmpty() ? QStringLiteral("libumockdev-preload.so.0")
                                                           : QStringLiteral("libumockdev-preload.so.0:") + old);
    return base;
}

}  // namespace usbemu
