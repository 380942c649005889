/*
 * Turns a prepared request into a frame and a received frame into register values. The prepare
 * methods and SetCount fill one pending request and check its lengths; BuildRequest then takes
 * outgoing values from the write image, appends the CRC and tells the link how many reply bytes to
 * expect. CheckException looks at a partly received reply, and ParseReply decodes the reply into
 * the read image. Parsing relies on the same request and write image that built the frame, so
 * neither may change until it has finished.
 */
#include "unitProtocol_ModBus.h"

#include "unitCore_Bytes.h"

#include <algorithm>

namespace {

// The byte-wise fold of CRC-16/MODBUS: bit k of (byte XOR low byte of crc) contributes kBitTerms[k].
constexpr std::uint16_t kBitTerms[8] = {0xC0C1, 0xC181, 0xC301, 0xC601, 0xCC01, 0xD801, 0xF001, 0xA001};

// The same fold for all 256 values of x, precomputed: crc = (crc >> 8) ^ kCrcTable[x].
constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned x = 0; x < 256; ++x) {
        // The fold is linear under XOR, so an entry is the XOR of the terms of its set bits: x = 3
        // gives 0xC0C1 ^ 0xC181 = 0x0140.
        std::uint16_t v = 0;
        for (unsigned k = 0; k < 8; ++k)
            if (x & (1u << k)) v ^= kBitTerms[k];
        t[x] = v;
    }
    return t;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr std::uint32_t kMaxLength = 0xFFFF;  // the buffers' 16-bit length fields

// Appends into the transmit data; callers have checked the frame length first.
struct FrameWriter {
    std::uint8_t* data;
    std::uint32_t pos = 0;
    void u8(std::uint8_t v) { data[pos++] = v; }
    void u16be(std::uint16_t v)
    {
        data[pos++] = std::uint8_t(v >> 8);
        data[pos++] = std::uint8_t(v);
    }
};

}  // namespace

// Each image takes 128 KiB, so it lives on the heap. The raw pointers are declared after the
// arrays and therefore initialised after them; keep that member order.
TProtocolModBus::TProtocolModBus()
    : m_sizeArray(std::make_unique<std::array<std::uint16_t, kRegisters>>()),
      m_writeArray(std::make_unique<std::array<std::uint16_t, kRegisters>>()),
      m_readArray(std::make_unique<std::array<std::uint16_t, kRegisters>>()),
      m_size(m_sizeArray->data()),
      m_write(m_writeArray->data()),
      m_read(m_readArray->data())
{
    m_sizeArray->fill(0);
    m_writeArray->fill(0);
    m_readArray->fill(0);
}

bool TProtocolModBus::IsSupported(int function)
{
    switch (function) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 15: case 16: case 60: case 61: case 62:
        return true;
    default:
        return false;
    }
}

std::uint16_t TProtocolModBus::CRC16(const std::uint8_t* data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) crc = std::uint16_t((crc >> 8) ^ kCrcTable[(data[i] ^ crc) & 0xFF]);
    return crc;
}

void TProtocolModBus::FrameLengths(const TModBusRequest& q, std::uint32_t* transmit, std::uint32_t* expected)
{
    // Reading 10 registers with function 3 gives 2 + 4 + 2 = 8 bytes to send and 2 + 21 + 2 = 25
    // to expect. The sums need 32 bits: writing 65535 registers with function 16 comes to 131079
    // bytes, which a 16-bit sum would wrap to a small, acceptable-looking length.
    std::uint32_t tx = 2;     // address, function
    std::uint32_t body = 0;   // reply bytes between function and CRC
    const std::uint32_t count = q.count;
    const std::uint32_t quantity = q.quantity;
    switch (q.function) {
    case 1: case 2: tx += 4; body = 1 + (count + 7) / 8; break;
    case 3: case 4: tx += 4; body = 2 * count + 1; break;
    case 5: case 6: tx += 4; body = 4; break;
    case 15: tx += 4 + 1 + (quantity + 7) / 8; body = 4; break;
    case 16: tx += 4 + 1 + 2 * quantity; body = 4; break;
    case 60: tx += 2 + 4 + 2 * quantity; body = 2 * count + 2; break;
    case 61: tx += 2 + 2 + 2 * quantity; body = count + 2; break;
    case 62: body = count; break;
    default: break;
    }
    *transmit = tx + 2;
    *expected = 2 + body + 2;
}

void TProtocolModBus::CheckFits()
{
    std::uint32_t tx = 0, ex = 0;
    FrameLengths(m_request, &tx, &ex);
    // For function 3 the reply is the tighter limit: 32765 registers give exactly 65535 bytes and
    // fit, one more does not.
    m_requestFits = tx <= kMaxLength && ex <= kMaxLength;
}

bool TProtocolModBus::PrepareRequest(std::uint8_t function, std::uint16_t start)
{
    // The check comes before any assignment, so a throw leaves the previous request intact.
    if (!IsSupported(function)) throw EProtocolExeption(EProtocolExeption::kUnsupportedFunction);
    m_request.function = function;
    m_request.start = start;
    m_reply.error = 0;
    // The length comes from the size image, so the device model must have set a size for this
    // register; otherwise it is 0 until SetCount supplies one.
    m_request.count = RegisterSize(start);
    if (function == 15 || function == 16) m_request.quantity = RegisterSize(start);
    CheckFits();
    return m_requestFits;
}

bool TProtocolModBus::PrepareCommand(std::uint8_t function, std::uint16_t command, std::uint16_t parameterWords,
                                     std::uint16_t replyLength)
{
    if (!IsSupported(function)) throw EProtocolExeption(EProtocolExeption::kUnsupportedFunction);
    // The start register keeps its old value: functions 60 to 62 do not send it, and their data is
    // stored from register 0.
    m_request.function = function;
    m_request.command = command;
    m_request.quantity = parameterWords;
    m_request.count = replyLength;
    m_reply.error = 0;
    CheckFits();
    return m_requestFits;
}

bool TProtocolModBus::SetCount(std::uint16_t n)
{
    m_request.count = n;
    // For functions 60 and 61 this also replaces the parameter word count given to PrepareCommand,
    // so both lengths become n. Functions 1 to 6 do not use quantity.
    switch (m_request.function) {
    case 15: case 16: case 60: case 61: case 62: m_request.quantity = n; break;
    default: break;
    }
    CheckFits();
    return m_requestFits;
}

bool TProtocolModBus::BuildRequest(TBuffers& b)
{
    b.Clear();
    const TModBusRequest& q = m_request;
    if (!IsSupported(q.function) || !m_requestFits) return false;
    std::uint32_t txLength = 0, expected = 0;
    FrameLengths(q, &txLength, &expected);
    if (txLength > kMaxLength || expected > kMaxLength) return false;

    FrameWriter w{b.transmitData};
    w.u8(zeroAddress ? 0 : std::uint8_t(address));
    w.u8(q.function);
    switch (q.function) {
    case 1: case 2: case 3: case 4:
        w.u16be(q.start);
        w.u16be(q.count);
        break;
    case 5: case 6:
        w.u16be(q.start);
        // The word goes out as stored. For function 5 the write image must therefore already hold
        // the wire value of the coil, which is 0xFF00 for on in ModBus.
        w.u16be(WrittenWord(q.start));
        break;
    case 15:
        w.u16be(q.start);
        w.u16be(q.quantity);
        w.u8(std::uint8_t((q.quantity + 7u) / 8u));
        // Each register supplies one bit, lowest bit first, and any non-zero value counts as 1.
        // Ten registers make two bytes: start + 8 lands in bit 0 of the second, whose upper six
        // bits stay 0.
        for (std::uint32_t i = 0; i < q.quantity; i += 8) {
            std::uint8_t bits = 0;
            for (std::uint32_t k = 0; k < 8 && i + k < q.quantity; ++k)
                if (WrittenWord(q.start + i + k)) bits |= std::uint8_t(1u << k);
            w.u8(bits);
        }
        break;
    case 16:
        w.u16be(q.start);
        w.u16be(q.quantity);
        w.u8(std::uint8_t(2u * q.quantity));  // the low 8 bits: a byte cannot hold more
        for (std::uint32_t i = 0; i < q.quantity; ++i) w.u16be(WrittenWord(q.start + i));
        break;
    case 60:
        // Registers 0 to 3 of the read image are cleared before sending, so that after a failed
        // exchange they do not still show the previous command's answer. Function 61 does the
        // same.
        std::fill(m_read, m_read + 4, 0);
        w.u16be(q.command);
        w.u16be(WrittenWord(0));
        w.u16be(WrittenWord(1));
        // The parameters begin at register 4 of the write image; registers 0 and 1 have just been
        // sent, and 2 and 3 are not part of the frame.
        for (std::uint32_t i = 0; i < q.quantity; ++i) w.u16be(WrittenWord(4 + i));
        break;
    case 61:
        std::fill(m_read, m_read + 4, 0);
        w.u16be(q.command);
        w.u16be(q.quantity);
        for (std::uint32_t i = 0; i < q.quantity; ++i) w.u16be(WrittenWord(i));
        break;
    case 62:
        break;
    }
    const std::uint16_t crc = CRC16(b.transmitData, w.pos);
    m_reply.computedCRC = crc;
    w.u8(std::uint8_t(crc));
    w.u8(std::uint8_t(crc >> 8));
    b.transmitLength = std::uint16_t(w.pos);
    b.expectedLength = std::uint16_t(expected);
    return true;
}

bool TProtocolModBus::ParseReply(TBuffers& b)
{
    // Only the bytes actually received are read.
    const qsizetype size = qsizetype(std::min<std::uint32_t>(b.received, TBuffers::kSize));
    const char* data = reinterpret_cast<const char*>(b.receiveData);
    TByteReader r(data, size);
    const TModBusRequest& q = m_request;
    TModBusReply& a = m_reply;
    // Zeroed first, so a reply turned away before anything is stored reports an empty range.
    m_parsedFirst = 0;
    m_parsedCount = 0;

    a.address = r.u8();
    a.function = r.u8();
    a.count = 0;
    a.start = q.start;
    a.error = 0;
    if (!r.ok()) return false;

    // Reads `n` big-endian words into the read image from `first` on, only when all are there.
    auto readWords = [&](std::uint32_t first, std::uint32_t n) {
        if (!r.need(qsizetype(2) * n)) return false;
        for (std::uint32_t i = 0; i < n; ++i) StoreRead(first + i, r.u16be());
        m_parsedFirst = std::uint16_t(first);
        m_parsedCount = n;
        return true;
    };

    // An exception reply carries a single code byte. With a good CRC the method still returns true
    // for it, so success has to be judged by the error field as well.
    if (a.function & 0x80) {
        a.error = r.u8();
    } else {
        switch (a.function) {
        case 1: case 2: {
            const std::uint32_t byteCount = r.u8();
            if (!r.need(byteCount)) return false;
            // Padding bits are ignored: 10 requested bits arrive in 2 bytes, and only 10 of the 16
            // are stored. The skip below still passes both bytes, since the CRC follows them.
            const std::uint32_t n = std::min<std::uint32_t>(q.count, byteCount * 8);
            const char* bits = r.current();
            for (std::uint32_t i = 0; i < n; ++i)
                StoreRead(q.start + i, (static_cast<unsigned char>(bits[i / 8]) >> (i % 8)) & 1);
            r.skip(byteCount);
            a.count = std::uint16_t(n);
            m_parsedFirst = q.start;
            m_parsedCount = n;
            break;
        }
        case 3: {
            // For 128 registers the length would be 256, which a byte shows as 0.
            const std::uint8_t byteCount = r.u8();
            // From 128 registers on a byte cannot hold the length: the request's count decides.
            a.count = q.count >= 128 ? q.count : std::uint16_t(byteCount / 2);
            // More registers than were asked for is a broken reply: nothing past the request is stored.
            if (!r.ok() || a.count > q.count || !readWords(q.start, a.count)) return false;
            break;
        }
        case 4: {
            const std::uint8_t byteCount = r.u8();
            a.count = std::uint16_t(byteCount / 2);
            if (!r.ok() || a.count > q.count || !readWords(q.start, a.count)) return false;
            break;
        }
        case 5: case 6:
            a.start = r.u16be();
            a.value = r.u16be();
            break;
        case 15: case 16:
            a.start = r.u16be();
            a.count = r.u16be();
            break;
        case 60:
            r.u8();
            a.echoedCommand = r.u8();
            if (!r.ok()) return false;
            // Here count is in words, unlike function 61. If the echo differs, no data is stored
            // and the CRC is taken from the two bytes right after it.
            if (q.command == a.echoedCommand && !readWords(0, q.count)) return false;
            break;
        case 61:
            // A non-zero status means no data block is read: the CRC is then expected directly
            // after the status word.
            a.error = r.u16be();
            if (r.ok() && a.error == 0) {
                // count data bytes; an odd last byte goes to the high byte of the last register.
                const std::uint32_t n = q.count;
                if (!r.need(n)) return false;
                // Five data bytes fill three registers; a last byte of 0x12 is stored as 0x1200.
                const std::uint32_t regs = (n + 1) / 2;
                for (std::uint32_t i = 0; i < regs; ++i) {
                    // The two bytes are read in separate statements because the operands of one
                    // expression have no fixed order of evaluation.
                    const std::uint16_t hi = r.u8();
                    const std::uint16_t lo = (2 * i + 1 < n) ? r.u8() : 0;
                    StoreRead(i, std::uint16_t(hi << 8 | lo));
                }
                m_parsedFirst = 0;
                m_parsedCount = regs;
            }
            break;
        case 62: {
            // The whole reply is the identity block; no CRC step below.
            a.count = std::uint16_t(size);
            // The 4 covers address, function and CRC. With a count of 16 the reply needs 20 bytes,
            // and the CRC at offset 18 covers the 18 bytes before it.
            const std::uint32_t need = std::uint32_t(q.count) + 4;
            if (std::uint32_t(size) < need) return false;
            const std::uint32_t crcAt = std::uint32_t(q.count) + 2;
            a.computedCRC = CRC16(b.receiveData, crcAt);
            a.receivedCRC = std::uint16_t(b.receiveData[crcAt] | b.receiveData[crcAt + 1] << 8);
            // A second reader starts again at byte 0, since the first has already passed the
            // address and function. Register 0 therefore holds those two bytes, and the data
            // starts at register 1.
            TByteReader all(data, size);
            const std::uint32_t regs = std::uint32_t(size) / 2;
            for (std::uint32_t i = 0; i < regs; ++i) StoreRead(i, all.u16be());
            m_parsedFirst = 0;
            m_parsedCount = regs;
            return a.receivedCRC == a.computedCRC || !checkCRC;
        }
        default:
            break;
        }
    }
    if (!r.ok()) return false;
    // The position must be taken before the CRC is read, as it marks how many bytes the CRC
    // covers. For two registers read with function 3 that is 2 + 1 + 4 = 7.
    const qsizetype p = r.pos();
    a.computedCRC = CRC16(b.receiveData, std::size_t(p));
    a.receivedCRC = r.u16();
    if (!r.ok()) return false;
    if (a.receivedCRC != a.computedCRC && checkCRC) return false;
    // A write is confirmed only by the echo of what was written: a reply naming another register,
    // value or quantity is a failed exchange, never a success.
    if (!(a.function & 0x80)) {
        switch (a.function) {
        // The echo is compared with the write image as it is now, so the register must still hold
        // the value that was sent.
        case 5: case 6: return a.start == q.start && a.value == WrittenWord(q.start);
        case 15: case 16: return a.start == q.start && a.count == q.quantity;
        default: break;
        }
    }
    return true;
}

bool TProtocolModBus::CheckException(TBuffers& b)
{
    m_reply.error = 0;
    // Five bytes are address, function with its top bit set, code and CRC. The CRC is not checked
    // here; ParseReply does that.
    if (std::min<std::uint32_t>(b.received, TBuffers::kSize) >= 5 && (b.receiveData[1] & 0x80)) {
        b.expectedLength = 5;
        m_reply.error = b.receiveData[2];
        return true;
    }
    return false;
}
