// The register protocol: CRC, frame building, reply parsing, the exception check, the register image.
#include "unitProtocol_ModBus.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace {

// Copies the whole frame, CRC included, so the result stays valid when the buffer is built again.
QByteArray Sent(const TBuffers& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.transmitData), b.transmitLength);
}

// Appends the CRC (low byte first) to a reply body.
QByteArray WithCrc(QByteArray body)
{
    // The CRC has to be taken before the two appends below, since it covers the body alone.
    const std::uint16_t crc =
        TProtocolModBus::CRC16(reinterpret_cast<const std::uint8_t*>(body.constData()), size_t(body.size()));
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}

// Stands in for the transfer: puts the bytes at the start of the receive buffer and sets the
// received count. Bytes further on keep their old content, so the parser must go by the count.
void Receive(TBuffers& b, const QByteArray& bytes)
{
    std::memcpy(b.receiveData, bytes.constData(), size_t(bytes.size()));
    b.received = std::uint32_t(bytes.size());
}

// One protocol object and one buffer block per test. The usual path is prepare, BuildRequest
// (fills the transmit side and expectedLength), Receive, ParseReply, then reading registers.
// Register sizes, written words and flags stay in the object between the steps of a test, so later
// steps may see what earlier ones set.
struct ModBusFrame : ::testing::Test {
    std::unique_ptr<TProtocolModBus> p = std::make_unique<TProtocolModBus>();
    std::unique_ptr<TBuffers> b = std::make_unique<TBuffers>();
};

}  // namespace

TEST(ModBusCrc, CheckValueAndTableMatchesBitwiseFold)
{
    // 0x4B37 is the published check value of the Modbus CRC for these nine characters; the length
    // leaves out the terminating zero.
    const QByteArray s("123456789");
    EXPECT_EQ(TProtocolModBus::CRC16(reinterpret_cast<const std::uint8_t*>(s.constData()), 9), 0x4B37);
    // Cross-check the table against the plain bit-by-bit CRC over every single byte value.
    for (int v = 0; v < 256; ++v) {
        // Starts from 0xFFFF and shifts right with the reflected polynomial 0xA001. A bytewise
        // table is indexed by the low CRC byte XOR the data byte, here 0xFF ^ v, so the 256 values
        // of v reach every entry once: v = 0xFF uses entry 0 and v = 0 uses entry 255.
        std::uint16_t crc = 0xFFFF;
        crc ^= std::uint16_t(v);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
        const std::uint8_t byte = std::uint8_t(v);
        ASSERT_EQ(TProtocolModBus::CRC16(&byte, 1), crc) << v;
    }
}

TEST_F(ModBusFrame, FrameCarriesCrcLowByteFirst)
{
    p->address = 1;
    p->SetRegisterSize(256, 22);
    p->PrepareRequest(3, 256);
    ASSERT_TRUE(p->BuildRequest(*b));
    // 01 03 01 00 00 16 + CRC
    const QByteArray f = Sent(*b);
    EXPECT_EQ(f.left(6).toHex(), "010301000016");
    const std::uint16_t crc = TProtocolModBus::CRC16(b->transmitData, 6);
    EXPECT_EQ(std::uint8_t(f[6]), crc & 0xFF);
    EXPECT_EQ(std::uint8_t(f[7]), crc >> 8);
    // The CRC that was sent can be read from the reply record before any reply has arrived.
    EXPECT_EQ(p->Reply().computedCRC, crc);
    // Address and function (2), 22 registers of two bytes (44), the byte count (1) and the CRC (2)
    // make 49.
    EXPECT_EQ(b->expectedLength, 2 + 44 + 1 + 2);
}

TEST_F(ModBusFrame, BuildsEveryFunctionByteExact)
{
    p->address = 0x1234;  // only the low byte is sent
    struct Case {
        const char* name;
        std::function<void(TProtocolModBus&)> prepare;
        const char* frameHexNoCrc;
        int expected;
    };
    // The cases run in order on one protocol object, so words written by one are still there for
    // the next. The frames are listed without CRC; expected is the full reply length with it.
    // SetCount comes after PrepareRequest and sets the quantity for that request, as in "read
    // input" and "read coils".
    const std::vector<Case> cases = {
        {"read holding", [](TProtocolModBus& m) { m.SetRegisterSize(768, 3); m.PrepareRequest(3, 768); },
         "340303000003", 2 + 7 + 2},
        {"read input", [](TProtocolModBus& m) { m.PrepareRequest(4, 10); m.SetCount(2); }, "3404000a0002", 9},
        {"write single", [](TProtocolModBus& m) { m.WriteWord(1789, 20302); m.PrepareRequest(6, 1789); },
         "340606fd4f4e", 8},
        {"write multiple", [](TProtocolModBus& m) {
             m.SetRegisterSize(1281, 2); m.WriteLong(1281, 0x11223344); m.PrepareRequest(16, 1281); },
         "341005010002041122" "3344", 8},
        {"command 60", [](TProtocolModBus& m) {
             // The frame carries words 0, 1 and 4 and passes over 2 and 3. The reply size counts
             // two registers (4 bytes) and the echoed command (2) between header and CRC.
             m.WriteWord(0, 0xAAAA); m.WriteWord(1, 0xBBBB); m.WriteWord(4, 0x0102);
             m.PrepareCommand(60, 13, 1, 2); },
         "343c000daaaabbbb0102", 2 + 6 + 2},
        {"command 61", [](TProtocolModBus& m) {
             // Word 0 still holds 0xAAAA from the command 60 case and has to be cleared. The 2
             // counts words to send, while the 40 counts reply bytes; two status bytes come on
             // top, giving 42.
             m.WriteWord(0, 0); m.WriteWord(1, 5); m.PrepareCommand(61, 101, 2, 40); },
         "343d0065000200000005", 2 + 42 + 2},
        {"block 62", [](TProtocolModBus& m) { m.PrepareCommand(62, 0, 0, 34); }, "343e", 38},
        {"read coils", [](TProtocolModBus& m) { m.PrepareRequest(1, 5); m.SetCount(10); }, "340100050" "00a", 2 + 3 + 2},
        {"write coil", [](TProtocolModBus& m) { m.WriteWord(7, 0xFF00); m.PrepareRequest(5, 7); }, "34050007ff00", 8},
        {"write coils", [](TProtocolModBus& m) {
             // Coils are packed from the lowest bit, one per register, and a nonzero word counts
             // as set: words 1, 0 and 9 give bits 0 and 2, which is the data byte 05.
             m.SetRegisterSize(20, 3); m.WriteWord(20, 1); m.WriteWord(22, 9); m.PrepareRequest(15, 20); },
         "340f0014000301" "05", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*p);
        ASSERT_TRUE(p->BuildRequest(*b));
        const QByteArray f = Sent(*b);
        EXPECT_EQ(f.left(f.size() - 2).toHex(), QByteArray(c.frameHexNoCrc));
        // Rebuilding the CRC over the stripped frame checks the two bytes left out of the
        // comparison above.
        EXPECT_EQ(WithCrc(f.left(f.size() - 2)), f);
        EXPECT_EQ(b->expectedLength, c.expected);
    }
}

TEST_F(ModBusFrame, ZeroAddressSendsZero)
{
    // A nonzero address is set first, so the 0 in the frame can only come from the flag taking
    // precedence.
    p->address = 7;
    p->zeroAddress = true;
    p->PrepareCommand(62, 0, 0, 34);
    ASSERT_TRUE(p->BuildRequest(*b));
    EXPECT_EQ(b->transmitData[0], 0);
}

TEST_F(ModBusFrame, UnsupportedFunctionRaisesOnPrepare)
{
    try {
        p->PrepareRequest(7, 0);
        // Without this a prepare that raises nothing would pass the test unnoticed.
        FAIL();
    } catch (const EProtocolExeption& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_STREQ(e.what(), "EProtocolExeption");
    }
    EXPECT_THROW(p->PrepareCommand(63, 1, 0, 0), EProtocolExeption);
}

TEST_F(ModBusFrame, LengthsBeyondTheSixteenBitFieldsAreRefused)
{
    struct Case { int fn; int count; bool fits; };
    // Each pair sits on the edge of the longest reply a 16-bit length can hold, 65535. Function 3
    // needs 5 + 2 * count bytes: 32765 gives 65535, 32766 gives 65537. Function 62 adds 4 bytes to
    // its block and 61 adds 6, so they end at 65531 and 65529. Function 60 needs 6 + 2 * count:
    // 32764 gives 65534, 32765 gives 65536.
    const Case cases[] = {
        {3, 32765, true}, {3, 32766, false}, {62, 65531, true}, {62, 65532, false},
        {61, 65529, true}, {61, 65530, false}, {60, 32764, true}, {60, 32765, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn * 100000 + c.count);
        if (c.fn == 3) {
            p->SetRegisterSize(0, std::uint16_t(c.count));
            EXPECT_EQ(p->PrepareRequest(3, 0), c.fits);
        } else {
            EXPECT_EQ(p->PrepareCommand(std::uint8_t(c.fn), 1, 0, std::uint16_t(c.count)), c.fits);
        }
        // A refused prepare must also stop the build. The row before it built a good frame, so
        // transmitLength has to be reset to 0 or that old frame could still be sent.
        EXPECT_EQ(p->BuildRequest(*b), c.fits);
        if (!c.fits) {
            EXPECT_EQ(b->transmitLength, 0);
        }
    }
    // Quantity of a write that would not fit the frame.
    p->SetRegisterSize(0, 32764);
    // Here the request is what overflows: 7 header bytes, 65528 data bytes and 2 for the CRC make
    // 65537.
    EXPECT_FALSE(p->PrepareRequest(16, 0));
    EXPECT_FALSE(p->BuildRequest(*b));
    // A later good prepare clears the refusal.
    p->SetRegisterSize(0, 2);
    EXPECT_TRUE(p->PrepareRequest(16, 0));
    EXPECT_TRUE(p->BuildRequest(*b));
}

TEST_F(ModBusFrame, Function3CountFromRequestFrom128Registers)
{
    // 128 registers: 261 bytes expected; the byte-count byte (256 & 0xFF = 0) is ignored.
    p->SetRegisterSize(0, 128);
    p->PrepareRequest(3, 0);
    ASSERT_TRUE(p->BuildRequest(*b));
    EXPECT_EQ(b->expectedLength, 261);
    // The length is given explicitly because the text holds a zero byte, which would otherwise end
    // it; the same goes for the other replies here.
    QByteArray body("\x01\x03\x00", 3);
    for (int i = 0; i < 128; ++i) body.append(char(0)).append(char(i));
    Receive(*b, WithCrc(body));
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->Reply().count, 128);
    EXPECT_EQ(p->ReadWord(127), 127);

    // 127 registers: the byte-count byte (254) is used.
    p->SetRegisterSize(0, 127);
    p->PrepareRequest(3, 0);
    ASSERT_TRUE(p->BuildRequest(*b));
    EXPECT_EQ(b->expectedLength, 2 + 254 + 1 + 2);
    body = QByteArray("\x01\x03\xFE", 3);
    for (int i = 0; i < 127; ++i) body.append(char(1)).append(char(i));
    Receive(*b, WithCrc(body));
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->Reply().count, 127);
    // Register 126 was sent as high byte 1 and low byte 126, hence 0x017E.
    EXPECT_EQ(p->ReadWord(126), 0x017E);
    EXPECT_EQ(p->ParsedFirst(), 0);
    EXPECT_EQ(p->ParsedCount(), 127u);
}

TEST_F(ModBusFrame, Function61StatusAndOddBlocks)
{
    // Status 3: LastError 3, nothing stored, CRC checked at offset 4.
    p->WriteWord(0, 0);
    p->PrepareCommand(61, 401, 2, 36);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x3D\x00\x03", 4)));
    // The parse succeeds although 42 bytes were expected and 6 came: a nonzero status is a
    // complete reply without data. Callers must therefore look at LastError as well as the return
    // value.
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->LastError(), 3);
    EXPECT_EQ(p->ReadWord(0), 0);

    // An odd block keeps its last byte in the high byte of the last register.
    p->PrepareCommand(61, 10011, 2, 5);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x3D\x00\x00\x11\x22\x33\x44\x55", 9)));
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->LastError(), 0);
    EXPECT_EQ(p->ReadWord(0), 0x1122);
    EXPECT_EQ(p->ReadWord(1), 0x3344);
    EXPECT_EQ(p->ReadWord(2), 0x5500);
    // Five bytes round up to three registers.
    EXPECT_EQ(p->ParsedCount(), 3u);
}

TEST_F(ModBusFrame, Function60EchoDecidesWhetherDataIsStored)
{
    p->PrepareCommand(60, 1, 0, 1);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x3C\x00\x01\xAB\xCD", 6)));
    ASSERT_TRUE(p->ParseReply(*b));
    // The echoed command goes to the reply record and not into the image, so register 0 is the
    // first data word.
    EXPECT_EQ(p->ReadWord(0), 0xABCD);
    EXPECT_EQ(p->Reply().echoedCommand, 1);

    // Another command echoed: read[0..3] stay as the build left them (zero).
    p->PrepareCommand(60, 1, 0, 1);
    ASSERT_TRUE(p->BuildRequest(*b));
    // The build has already cleared the 0xABCD of the first exchange, so old data cannot be taken
    // for the answer to a new request.
    EXPECT_EQ(p->ReadWord(0), 0);
    Receive(*b, WithCrc(QByteArray("\x01\x3C\x00\x02\xAB\xCD", 6)));
    // The result is not tested here; what this case fixes is that the image stays untouched.
    p->ParseReply(*b);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->ReadWord(i), 0);
}

// A write counts as done only when the gauge echoes the register and value (6) or the register and
// quantity (16) it was sent.
TEST_F(ModBusFrame, WriteEchoMustMatchTheRequest)
{
    struct Case {
        const char* what;
        int function;
        QByteArray reply;  // without CRC
        bool parsed;
    };
    const Case cases[] = {
        {"6 good", 6, QByteArray("\x01\x06\x06\xFD\x4F\x4E", 6), true},
        {"6 other register", 6, QByteArray("\x01\x06\x06\xFC\x4F\x4E", 6), false},
        {"6 other value", 6, QByteArray("\x01\x06\x06\xFD\x4F\x4F", 6), false},
        {"16 good", 16, QByteArray("\x01\x10\x05\x01\x00\x02", 6), true},
        {"16 other register", 16, QByteArray("\x01\x10\x05\x02\x00\x02", 6), false},
        {"16 other quantity", 16, QByteArray("\x01\x10\x05\x01\x00\x01", 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.function == 6) {
            p->WriteWord(1789, 0x4F4E);
            p->PrepareRequest(6, 1789);
        } else {
            p->SetRegisterSize(1281, 2);
            p->WriteLong(1281, 0x11223344);
            p->PrepareRequest(16, 1281);
        }
        ASSERT_TRUE(p->BuildRequest(*b));
        // Every reply gets a correct CRC, so a refusal can only come from the echo. 0x06FD is
        // register 1789 and 0x0501 is 1281; the reply to function 16 carries no data words, so
        // just register and quantity can be compared.
        Receive(*b, WithCrc(c.reply));
        EXPECT_EQ(p->ParseReply(*b), c.parsed);
    }
}

TEST_F(ModBusFrame, Function62Lengths)
{
    p->PrepareCommand(62, 0, 0, 34);
    ASSERT_TRUE(p->BuildRequest(*b));
    EXPECT_EQ(b->expectedLength, 38);
    QByteArray body("\x01\x3E", 2);
    for (int i = 0; i < 34; ++i) body.append(char(i));
    const QByteArray full = WithCrc(body);
    // One byte short of the 38 expected. The failed parse leaves the request as it was, so the
    // full reply can be parsed next without a new build.
    Receive(*b, full.left(37));
    EXPECT_FALSE(p->ParseReply(*b));
    Receive(*b, full);
    ASSERT_TRUE(p->ParseReply(*b));
    // Function 62 stores the reply from its very first byte, so the block itself starts at
    // register 1, and the count of 38 below is in bytes and includes header and CRC.
    EXPECT_EQ(p->ReadWord(0), 0x013E);  // address high, function low
    EXPECT_EQ(p->ReadWord(1), 0x0001);
    EXPECT_EQ(p->Reply().count, 38);
}

TEST_F(ModBusFrame, ExceptionReplyAndEarlyCheck)
{
    p->SetRegisterSize(256, 22);
    p->PrepareRequest(3, 256);
    ASSERT_TRUE(p->BuildRequest(*b));
    // An exception reply is the function code with bit 7 set (0x83 for 3), one error code and the
    // CRC, five bytes in all.
    const QByteArray ex = WithCrc(QByteArray("\x01\x83\x02", 3));
    Receive(*b, ex.left(4));
    EXPECT_FALSE(p->CheckException(*b));  // fewer than 5 bytes
    Receive(*b, ex);
    EXPECT_TRUE(p->CheckException(*b));
    // Lowered from 49, so a reader waiting for expectedLength can stop at once instead of running
    // into its time-out.
    EXPECT_EQ(b->expectedLength, 5);
    EXPECT_EQ(p->LastError(), 2);
    // An exception also counts as a parsed reply; the failure shows in LastError alone.
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->LastError(), 2);

    // Wrong CRC fails the parse unless CRC checking is off.
    QByteArray bad = ex;
    bad[4] = char(bad[4] ^ 1);
    Receive(*b, bad);
    EXPECT_FALSE(p->ParseReply(*b));
    p->checkCRC = false;
    EXPECT_TRUE(p->ParseReply(*b));
}

TEST_F(ModBusFrame, ParseReadsOnlyReceivedBytes)
{
    // A byte count that promises more than arrived fails cleanly and leaves the image alone.
    p->SetRegisterSize(0, 4);
    p->PrepareRequest(3, 0);
    ASSERT_TRUE(p->BuildRequest(*b));
    std::memset(b->receiveData, 0x55, 64);  // stale bytes past `received` must not count
    Receive(*b, QByteArray("\x01\x03\x08\x00\x01\x00\x02", 7));
    EXPECT_FALSE(p->ParseReply(*b));
    // Two of the four promised registers did arrive, the first with value 1. Reading 0 shows that
    // not even those were stored.
    EXPECT_EQ(p->ReadWord(0), 0);
    // Too short to hold a function code, as is the empty reply below; both must be refused before
    // any field is read.
    b->received = 1;
    EXPECT_FALSE(p->ParseReply(*b));
    b->received = 0;
    EXPECT_FALSE(p->ParseReply(*b));
}

TEST_F(ModBusFrame, WriteAndEchoReplies)
{
    p->WriteWord(1789, 20302);
    p->PrepareRequest(6, 1789);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x06\x06\xFD\x4F\x4E", 6)));
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->Reply().start, 1789);
    EXPECT_EQ(p->Reply().value, 20302);

    p->SetRegisterSize(258, 2);
    p->PrepareRequest(16, 258);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x10\x01\x02\x00\x02", 6)));
    ASSERT_TRUE(p->ParseReply(*b));
    // Function 16 echoes start and quantity (0x0102 is 258), where function 6 above echoes start
    // and value.
    EXPECT_EQ(p->Reply().start, 258);
    EXPECT_EQ(p->Reply().count, 2);
}

TEST_F(ModBusFrame, RegisterImageLongsAndWrap)
{
    p->WriteLong(10, 65538);
    // The high word goes to the lower register: 65538 is 0x00010002, so register 10 gets 1 and
    // register 11 gets 2.
    EXPECT_EQ(p->WrittenWord(10), 1);
    EXPECT_EQ(p->WrittenWord(11), 2);
    EXPECT_EQ(p->WrittenLong(10), 65538u);
    p->WriteWord(65536 + 5, 9);  // wraps to 5
    EXPECT_EQ(p->WrittenWord(5), 9);
    // Sizes wrap like words do: 0x1FFFF loses its upper bits and lands on 0xFFFF.
    p->SetRegisterSize(0x1FFFF, 3);
    EXPECT_EQ(p->RegisterSize(0xFFFF), 3);

    // ReadLong reads the same order, from a parsed reply.
    p->SetRegisterSize(1281, 2);
    p->PrepareRequest(3, 1281);
    ASSERT_TRUE(p->BuildRequest(*b));
    Receive(*b, WithCrc(QByteArray("\x01\x03\x04\xFF\xFF\xFF\xFE", 7)));
    ASSERT_TRUE(p->ParseReply(*b));
    EXPECT_EQ(p->ReadLong(1281), 0xFFFFFFFEu);
    // The same 32 bits taken as two's complement: 0xFFFFFFFE is -2.
    EXPECT_EQ(p->ReadSignedLong(1281), -2);
}

TEST(ProtocolPhase, StepsAndExecuteRecord)
{
    TProtocolPhase ph;
    ph.Set(200);
    ph.Next();
    EXPECT_EQ(ph.step, 201);
    // Both ends belong to the range: step 201 is inside 200 to 201.
    EXPECT_TRUE(ph.InRange(200, 201));
    EXPECT_FALSE(ph.InRange(202, 300));
    TProtocolExecute ex;
    ex.Start(3601);
    EXPECT_EQ(ex.start, 3601);
    // Starting puts done and current on the start step, so nothing counts as progress yet, and
    // sets the result to -1.
    EXPECT_EQ(ex.done, 3601);
    EXPECT_EQ(ex.current, 3601);
    EXPECT_EQ(ex.result, -1);
}
