// `vorlane-cli frame build …` / `frame parse HEX …`: the register protocol from outside, for field
// engineers with a USB sniffer and for tests. `usb list`: the USB points the probe accepts.
#include "unitCli_Command.h"

#include "unitDevice_Helper_USB.h"
#include "unitPlatform_UsbLibusb.h"
#include "unitProtocol_ModBus.h"

#include <memory>
#include <optional>

namespace {

// Decimal or 0x-hexadecimal, within [0, max].
std::optional<quint32> Number(const QString& text, quint32 max)
{
    // Parses in 64 bits and compares before narrowing, so 70000 against a max of 65535 is refused
    // rather than wrapped to 4464. The base is explicit: 010 is ten, not octal, and 0x10 is
    // sixteen. A bare "0x" leaves no digits to convert, so it is refused like empty text.
    bool ok = false;
    const QString t = text.trimmed();
    const qulonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                                 : t.toULongLong(&ok, 10);
    if (!ok || v > max) return std::nullopt;
    return quint32(v);
}

// Two upper-case digits per byte with a space between. The caller vouches that n bytes are
// readable at data.
QString Hex(const std::uint8_t* data, qsizetype n)
{
    return QByteArray(reinterpret_cast<const char*>(data), n).toHex(' ').toUpper();
}

// Prepares the request the options describe and builds its frame. On failure returns false with
// the reason in *error.
bool BuildFromOptions(const TCliContext& ctx, const QString& functionText, TProtocolModBus& p, TBuffers& b,
                      QString* error)
{
    // The limit of 255 makes the later narrowing to an 8-bit function code lossless.
    const auto fn = Number(functionText, 255);
    if (!fn) {
        *error = QStringLiteral("bad function '%1'").arg(functionText);
        return false;
    }
    // An option that is not given parses its default text, so an empty result here means that the
    // user typed something unusable.
    std::optional<quint32> address = Number(ctx.option(QStringLiteral("address"), QStringLiteral("1")), 0xFFFF);
    std::optional<quint32> start = Number(ctx.option(QStringLiteral("start"), QStringLiteral("0")), 0xFFFF);
    std::optional<quint32> command = Number(ctx.option(QStringLiteral("command"), QStringLiteral("0")), 0xFFFF);
    // The count stays unset when its text is empty, because its default depends on the function: 1
    // for reads, 0 for functions 60 and 61, 34 for function 62. An unset value is an error only if
    // there was text to parse.
    const QString countText = ctx.option(QStringLiteral("count"));
    std::optional<quint32> count = countText.isEmpty() ? std::optional<quint32>() : Number(countText, 0xFFFF);
    if (!address || !start || !command || (!countText.isEmpty() && !count)) {
        *error = QStringLiteral("bad --address, --start, --command or --count");
        return false;
    }
    QList<std::uint16_t> words;
    const QString wordsText = ctx.option(QStringLiteral("words"));
    if (!wordsText.isEmpty()) {
        // Empty parts are kept by the split, so "1,,2" fails on its middle part instead of quietly
        // shifting the later words to lower registers.
        for (const QString& w : wordsText.split(QLatin1Char(','))) {
            const auto v = Number(w, 0xFFFF);
            if (!v) {
                *error = QStringLiteral("bad word '%1' in --words").arg(w);
                return false;
            }
            words.append(std::uint16_t(*v));
        }
    }
    p.address = std::uint16_t(*address);
    p.zeroAddress = ctx.hasOption(QStringLiteral("zero-address"));
    p.checkCRC = !ctx.hasOption(QStringLiteral("no-crc"));
    // The preparing calls report an unsupported function by throwing. It is caught here, so
    // callers have one way to learn of failure: false with a text in *error.
    try {
        bool fits = true;
        // Each case stores its words and sizes in the protocol object first and prepares the
        // request after that. BuildRequest, after the switch, makes the bytes from what was
        // prepared.
        switch (*fn) {
        case 1: case 2: case 3: case 4:
            // Reads carry no words. The size set here is the number of registers to ask for, one
            // if --count is absent.
            p.SetRegisterSize(*start, std::uint16_t(count.value_or(1)));
            fits = p.PrepareRequest(std::uint8_t(*fn), std::uint16_t(*start));
            break;
        case 5: case 6:
            // A single write uses the first word only. value(0) gives 0 for an empty list, so
            // leaving out --words writes zero.
            p.WriteWord(*start, words.value(0));
            fits = p.PrepareRequest(std::uint8_t(*fn), std::uint16_t(*start));
            break;
        case 15: case 16:
            // With --start=256 --words=7,8, register 256 gets 7, register 257 gets 8 and the size
            // is 2. The size comes from the words; --count plays no part here.
            for (int i = 0; i < words.size(); ++i) p.WriteWord(*start + quint32(i), words[i]);
            p.SetRegisterSize(*start, std::uint16_t(words.size()));
            fits = p.PrepareRequest(std::uint8_t(*fn), std::uint16_t(*start));
            break;
        case 60: {
            // The first two words are the command's arguments, the rest its parameter words.
            p.WriteWord(0, words.value(0));
            p.WriteWord(1, words.value(1));
            // With --words=10,20,30,40 registers 0 and 1 get 10 and 20, params is 2, and registers
            // 4 and 5 get 30 and 40. Registers 2 and 3 are not written here. With fewer than two
            // words the maximum keeps params at 0 instead of going negative.
            const int params = std::max(0, int(words.size()) - 2);
            for (int i = 0; i < params; ++i) p.WriteWord(4 + quint32(i), words[2 + i]);
            fits = p.PrepareCommand(60, std::uint16_t(*command), std::uint16_t(params), std::uint16_t(count.value_or(0)));
            break;
        }
        case 61:
            // Unlike function 60, no words are set apart as arguments: they all go to consecutive
            // registers from 0, and their number is passed to PrepareCommand.
            for (int i = 0; i < words.size(); ++i) p.WriteWord(quint32(i), words[i]);
            fits = p.PrepareCommand(61, std::uint16_t(*command), std::uint16_t(words.size()),
                                    std::uint16_t(count.value_or(0)));
            break;
        case 62:
            // --command and --words have no effect on this function; only --count does.
            fits = p.PrepareCommand(62, 0, 0, std::uint16_t(count.value_or(34)));
            break;
        default:
            p.PrepareRequest(std::uint8_t(*fn), 0);  // raises for the unsupported code
            break;
        }
        // fits holds the answer of whichever Prepare call ran. It is checked before BuildRequest,
        // so an oversized request never gets as far as the buffers.
        if (!fits) {
            *error = QStringLiteral("the frame or its reply would not fit 65535 bytes");
            return false;
        }
    } catch (const EProtocolExeption& e) {
        *error = QStringLiteral("function %1 is not supported (EProtocolExeption %2)").arg(*fn).arg(e.Code());
        return false;
    }
    if (!p.BuildRequest(b)) {
        *error = QStringLiteral("the request could not be built");
        return false;
    }
    return true;
}

// Shared tail of the usage texts that the two frame commands hand to needArgs.
const char* kFrameOptions = "[--address=N] [--zero-address] [--start=N] [--count=N] [--command=N] [--words=W,W,...]";

}  // namespace

// Runs the options through BuildFromOptions and prints the transmit buffer it filled. Nothing is
// sent to a device.
VORLANE_CLI_COMMAND(cmdFrameBuild, "frame build",
                    "FUNCTION [--address=N] [--zero-address] [--start=N] [--count=N] [--command=N] [--words=W,...]",
                    "Build a register-protocol request frame and print it in hex")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("frame build FUNCTION ") + QLatin1String(kFrameOptions), &rc)) return rc;
    // Both objects live on the heap because the buffers are large: a reply alone may take 131072
    // bytes, which is a lot for a stack frame.
    auto p = std::make_unique<TProtocolModBus>();
    auto b = std::make_unique<TBuffers>();
    QString error;
    if (!BuildFromOptions(ctx, ctx.args[0], *p, *b, &error)) return ctx.fail(error);
    const QString frame = Hex(b->transmitData, b->transmitLength);
    // The checksum is read from the protocol object, which keeps it in the reply record's
    // computedCRC even for a request.
    const std::uint16_t crc = p->Reply().computedCRC;
    if (ctx.json) {
        // The JSON frame is lower case without spaces, the text frame upper case with spaces.
        // frame parse accepts either form as its HEX argument.
        ctx.printJson(QJsonObject{{"function", p->Request().function},
                                  {"frame", frame.toLower().remove(QLatin1Char(' '))},
                                  {"length", b->transmitLength},
                                  {"expected", b->expectedLength},
                                  {"crc", crc}});
        return 0;
    }
    ctx.print(QStringLiteral("frame: ") + frame);
    ctx.print(QStringLiteral("length: %1").arg(b->transmitLength));
    ctx.print(QStringLiteral("expected reply: %1").arg(b->expectedLength));
    // Only the digits are put in upper case, so the prefix stays a lower-case 0x. Padding to four
    // digits shows 0xAB as 0x00AB.
    ctx.print(QStringLiteral("crc: 0x") + QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper());
    return 0;
}

// Builds the matching request first, because the reply is parsed by the same protocol object that
// prepared it, then copies the given bytes into the receive buffer as if they had arrived. The
// function and options must therefore describe the request that the captured reply answers.
VORLANE_CLI_COMMAND(cmdFrameParse, "frame parse",
                    "HEX FUNCTION [--address=N] [--zero-address] [--start=N] [--count=N] [--command=N] [--words=W,...] [--no-crc]",
                    "Parse a reply (hex) against a request and show what it set")
{
    int rc = 0;
    if (!ctx.needArgs(2, QStringLiteral("frame parse HEX FUNCTION ") + QLatin1String(kFrameOptions) +
                             QStringLiteral(" [--no-crc]"),
                      &rc))
        return rc;
    QString hexText = ctx.args[0];
    // Separators go before the check for pairs, so "01 03", "01:03" and "01-03" are all read as
    // 0103.
    hexText.remove(QLatin1Char(' ')).remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    // fromHex skips characters that are not hexadecimal, so a typing error would silently shorten
    // the reply; this check refuses it. The pattern also matches empty text, which goes on to the
    // parser as a reply of no bytes.
    static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexOnly.match(hexText).hasMatch()) return ctx.fail(QStringLiteral("HEX must be pairs of hexadecimal digits"));
    const QByteArray reply = QByteArray::fromHex(hexText.toLatin1());
    // Guards the memcpy into the receive buffer below.
    if (reply.size() > qsizetype(TBuffers::kSize)) return ctx.fail(QStringLiteral("reply longer than 131072 bytes"));

    auto p = std::make_unique<TProtocolModBus>();
    auto b = std::make_unique<TBuffers>();
    QString error;
    if (!BuildFromOptions(ctx, ctx.args[1], *p, *b, &error)) return ctx.fail(error);
    // Taken before the reply is handled, so the output shows the length that the request called
    // for.
    const std::uint16_t expected = b->expectedLength;
    std::memcpy(b->receiveData, reply.constData(), size_t(reply.size()));
    b->received = std::uint32_t(reply.size());
    // The exception check runs on the raw bytes before the parse. Its result is only reported; the
    // command succeeds or fails by ParseReply alone.
    const bool earlyException = p->CheckException(*b);
    const bool ok = p->ParseReply(*b);
    const TModBusReply& a = p->Reply();

    QJsonArray regs;
    QStringList regLines;
    // Lists just the registers that the parse set, as a run of ParsedCount values from
    // ParsedFirst. If the count is 0, the list stays empty.
    for (std::uint32_t i = 0; i < p->ParsedCount(); ++i) {
        const std::uint16_t n = std::uint16_t(p->ParsedFirst() + i);
        regs.append(QJsonObject{{"register", n}, {"value", p->ReadWord(n)}});
        regLines << QStringLiteral("  %1 = 0x%2 (%3)").arg(n).arg(p->ReadWord(n), 4, 16, QLatin1Char('0')).arg(p->ReadWord(n));
    }
    if (ctx.json) {
        ctx.printJson(QJsonObject{
            {"ok", ok},
            {"expected", expected},
            {"received", reply.size()},
            {"exception", earlyException},
            {"lastError", p->LastError()},
            {"reply", QJsonObject{{"address", a.address}, {"function", a.function}, {"count", a.count},
                                  {"start", a.start}, {"value", a.value}, {"receivedCRC", a.receivedCRC},
                                  {"computedCRC", a.computedCRC}, {"error", a.error},
                                  {"echoedCommand", a.echoedCommand}}},
            {"registers", regs}});
    } else {
        ctx.print(QStringLiteral("parse: %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("failed")));
        ctx.print(QStringLiteral("received %1 of %2 expected bytes").arg(reply.size()).arg(expected));
        ctx.print(QStringLiteral("reply: address %1, function %2, count %3, start %4, value %5, error %6, echoed command %7")
                      .arg(a.address).arg(a.function).arg(a.count).arg(a.start).arg(a.value).arg(a.error)
                      .arg(a.echoedCommand));
        ctx.print(QStringLiteral("crc: received 0x%1, computed 0x%2")
                      .arg(a.receivedCRC, 4, 16, QLatin1Char('0'))
                      .arg(a.computedCRC, 4, 16, QLatin1Char('0')));
        ctx.print(QStringLiteral("last error: %1").arg(p->LastError()));
        ctx.print(QStringLiteral("registers set: %1").arg(regLines.size()));
        for (const QString& l : regLines) ctx.print(l);
    }
    // Fails only after the output, so a reply with a bad CRC or length still shows what was
    // received and computed.
    if (!ok) return ctx.fail(QStringLiteral("the reply does not parse (CRC or length)"));
    return 0;
}

VORLANE_CLI_COMMAND(cmdUsbList, "usb list", "[--kind=1|2|3]",
                    "List the USB connection points the probe accepts (master interface class)")
{
    // Number checks the upper limit only, so 0 needs the separate test that follows.
    const auto kind = Number(ctx.option(QStringLiteral("kind"), QStringLiteral("3")), 3);
    if (!kind || *kind == 0) return ctx.fail(QStringLiteral("--kind must be 1, 2 or 3"));
    TConnectionHelperUSB& helper = GetConnectionHelperUSB();
    if (!helper.IsAvailable()) return ctx.fail(QStringLiteral("USB is not available: ") + helper.LastLoadError());
    TDeviceSocketParamList list;
    // The list is both question and answer: these three fields are set before Enumerate, which
    // then adds the points it finds.
    list.interfaceGuid = UsbMasterInterfaceGuid();
    list.linkClass = kLinkClassUSB;
    list.connectionKind = std::uint8_t(*kind);
    helper.Enumerate(list);
    QJsonArray points;
    for (int i = 0; i < list.Count(); ++i) {
        // The cast relies on the USB helper filling the list with TDeviceSocketParamUSB items. The
        // list keeps ownership; p is only borrowed.
        const auto* p = static_cast<const TDeviceSocketParamUSB*>(list.Item(i));
        points.append(QJsonObject{{"path", p->path}, {"vendorId", p->vendorId}, {"productId", p->productId},
                                  {"product", p->product}, {"serialNumber", p->serialNumber},
                                  {"repeater", p->repeater}, {"kind", p->connectionKind}});
        if (!ctx.json)
            ctx.print(QStringLiteral("%1  %2  %3").arg(p->path, p->product, p->serialNumber));
    }
    // No points is not an error: JSON gets an empty array, text gets a message, and the command
    // returns 0 either way.
    if (ctx.json) ctx.printJson(QJsonObject{{"points", points}});
    else if (list.Count() == 0) ctx.print(QStringLiteral("no points"));
    return 0;
}

VORLANE_CLI_EXAMPLE("frame build", "vorlane-cli frame build 3 --start=256 --count=22");
// The bytes are address 01, function 03, byte count 04, the words 0001 and 0002, and the two CRC
// bytes 2A 32. With --start=10 the words belong to registers 10 and 11.
VORLANE_CLI_EXAMPLE("frame parse", "vorlane-cli frame parse 010304000100022A32 3 --start=10 --count=2");
VORLANE_CLI_EXAMPLE("usb list", "vorlane-cli usb list --kind=3");
