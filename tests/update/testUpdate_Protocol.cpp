// The update protocol's bytes, the package list and the store's file names, without a server.
#include "unitUpdate_Protocol.h"
#include "unitUpdate_Store.h"

#include "unitTestSupport.h"

#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"

#include <QDir>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

// {id, size, bytes} of every chunk of a sequence.
std::vector<std::pair<std::int32_t, QByteArray>> chunksOf(const QByteArray& bytes)
{
    std::vector<std::pair<std::int32_t, QByteArray>> out;
    TByteReader r(bytes);
    // A chunk header is two 32-bit integers, so fewer than 8 bytes cannot start another chunk. A
    // stray tail of 1 to 7 bytes ends the loop unread.
    while (r.remaining() >= 8) {
        const std::int32_t id = r.i32();
        const std::int32_t size = r.i32();
        out.emplace_back(id, r.bytes(size));
    }
    // The tail left by the loop shows up here, because the reader is then not at its end. EXPECT
    // is used since gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(r.ok() && r.atEnd());
    return out;
}

}  // namespace

TEST(UpdateProtocol, RequestsStartWithTheCommandLittleEndian)
{
    // The length is passed explicitly because QByteArray would otherwise stop at the first zero
    // byte and hold just \x02.
    EXPECT_EQ(EncodeUpdateCount(), QByteArray("\x02\x00\x00\x00", 4));
    // Four different bytes make the order visible: 0x01020304 has to go out as 04 03 02 01.
    EXPECT_EQ(EncodeUpdateDescribe(0x01020304), QByteArray("\x03\x00\x00\x00\x04\x03\x02\x01", 8));
    EXPECT_EQ(EncodeUpdateFetch(7), QByteArray("\x04\x00\x00\x00\x07\x00\x00\x00", 8));
}

TEST(UpdateProtocol, LoginSendsTheEightChunksInOrderAndLeavesOutEmptyTexts)
{
    TUpdateLoginInfo info;
    info.time = 0x11223344;
    info.osName = "Debian GNU/Linux 12";
    info.hostAddress = "127.0.0.1";
    info.workgroup = "";  // left out
    info.computer = QString::fromUtf8("Станция");
    info.user = "op";
    info.programPath = "/opt/vorlane/Vorlane";
    info.version = "1.0.0#1.0.0.0";
    const QByteArray request = EncodeUpdateLogin(info);
    // The command takes the first 4 bytes; mid(4) below skips it so that the chunk reader starts
    // on a chunk header.
    ASSERT_EQ(request.left(4), QByteArray("\x01\x00\x00\x00", 4));
    const auto chunks = chunksOf(request.mid(4));
    // ASSERT stops the test here on a wrong count, since the lines below index up to chunks[6].
    ASSERT_EQ(chunks.size(), 7u);
    // Identifier 4 is missing because the workgroup is empty: the chunk is dropped whole and the
    // later ones keep their numbers. From there on index and identifier differ by two, so
    // chunks[3] is identifier 5, the computer name.
    const std::vector<std::int32_t> ids = {1, 2, 3, 5, 6, 7, 8};
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(chunks[i].first, ids[i]);
    EXPECT_EQ(chunks[0].second, QByteArray("\x44\x33\x22\x11", 4));
    EXPECT_EQ(chunks[3].second, cp1251::encode(QString::fromUtf8("Станция")));  // 8-bit, no terminator
    EXPECT_EQ(chunks[6].second, QByteArray("1.0.0#1.0.0.0"));

    // The decoder takes the chunks without the command. A chunk that was left out comes back as an
    // empty text.
    const TUpdateLoginInfo back = DecodeUpdateLoginChunks(request.mid(4));
    EXPECT_EQ(back.time, info.time);
    EXPECT_EQ(back.computer, info.computer);
    EXPECT_TRUE(back.workgroup.isEmpty());
}

TEST(UpdateProtocol, LoginWithoutPersonalFieldsKeepsOnlyTimeSystemAndVersion)
{
    const TUpdateLoginInfo info = CollectUpdateLoginInfo(false);
    EXPECT_TRUE(info.hostAddress.isEmpty());
    EXPECT_TRUE(info.workgroup.isEmpty());
    EXPECT_TRUE(info.computer.isEmpty());
    EXPECT_TRUE(info.user.isEmpty());
    EXPECT_TRUE(info.programPath.isEmpty());
    EXPECT_TRUE(info.version.contains('#'));
    EXPECT_GT(info.time, 0u);
    const TUpdateLoginInfo personal = CollectUpdateLoginInfo(true);
    EXPECT_FALSE(personal.computer.isEmpty());
    EXPECT_FALSE(personal.programPath.isEmpty());
}

TEST(UpdateProtocol, StatusesAndTheirReasons)
{
    struct Case {
        QByteArray letters;
        TUpdateStatus status;
        const char* reason;
    };
    // The letters are case-sensitive: "ok" lands in Other just like the unknown "XY".
    const Case cases[] = {
        {"OK", TUpdateStatus::OK, ""},
        {"TO", TUpdateStatus::Timeout, "Сервер не ответил"},
        {"ER", TUpdateStatus::Refused, "Отказано в доступе"},
        {"ED", TUpdateStatus::BadRequest, "Ошибка в запросе"},
        {"ND", TUpdateStatus::NoData, "Нет доступных данных"},
        {"ok", TUpdateStatus::Other, "Неизвестно"},
        {"XY", TUpdateStatus::Other, "Неизвестно"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateStatusOfReply(c.letters), c.status) << c.letters.constData();
        EXPECT_EQ(UpdateReasonText(c.status), QString::fromUtf8(c.reason)) << c.letters.constData();
    }
    // No letters in the table give SendFailed, so its text is checked apart from the loop.
    EXPECT_EQ(UpdateReasonText(TUpdateStatus::SendFailed), QString::fromUtf8("Не удалось отправить запрос"));
}

TEST(UpdateProtocol, DescriptionRoundTripAndDamagedDescriptions)
{
    TUpdatePackage p{42, "setup.bin", QString::fromUtf8("Обновление программы"), "1.2.3.4", 123456};
    EXPECT_EQ(DecodeUpdateDescription(EncodeUpdateDescription(p)), p);

    // No chunks, or no identifier chunk: nothing to list.
    EXPECT_FALSE(DecodeUpdateDescription(QByteArray()).has_value());
    // A well-formed chunk with identifier 3 and the single byte T: valid data alone is not enough
    // without chunk 1.
    EXPECT_FALSE(DecodeUpdateDescription(QByteArray("\x03\x00\x00\x00\x01\x00\x00\x00T", 9)).has_value());
    // An identifier chunk cut short counts as missing; a chunk claiming more bytes than there are
    // is not read past the end.
    EXPECT_FALSE(DecodeUpdateDescription(QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00\x05\x00", 10)).has_value());
    // The identifier chunk takes 8 + 4 = 12 bytes, so 20 bytes also hold the next chunk's header
    // but none of its content. The decoder must still return the identifier it has already read.
    const QByteArray cut = EncodeUpdateDescription(p).left(20);
    const auto partial = DecodeUpdateDescription(cut);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->id, 42u);
}

TEST(UpdateProtocol, PackageListDropsRepeatedIdentifiers)
{
    TUpdatePackageList list;
    EXPECT_TRUE(list.Add({1, "a", "A", "1", 10}));
    EXPECT_TRUE(list.Add({2, "b", "B", "1", 20}));
    EXPECT_FALSE(list.Add({1, "c", "C", "2", 30}));
    ASSERT_EQ(list.Count(), 2);
    // The refused third package has title "C", so "A" here shows that the first entry was kept and
    // not replaced. At counts positions from 0, while Find looks up by identifier.
    EXPECT_EQ(list.At(0).title, "A");
    EXPECT_EQ(list.Find(2)->fileName, "b");
    EXPECT_EQ(list.Find(3), nullptr);
}

TEST(UpdateStore, FileNameKeepsOnlyTheLastComponentOrFallsBack)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // Both slashes separate components, whatever the platform. The fallback carries the identifier
    // passed in the loop, 7. A colon matters only in the last component: "C:\\Program
    // Files\\pkg.bin" passes, "c:stream" does not. Device names are refused with an extension too,
    // but only as the whole stem, so "console.bin" is kept.
    const Case cases[] = {
        {"setup.bin", "setup.bin"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\evil.exe", "evil.exe"},
        {"dir/sub\\mixed/name.zip", "name.zip"},
        {"/abs/path/pkg.bin", "pkg.bin"},
        {"C:\\Program Files\\pkg.bin", "pkg.bin"},
        {"", "update-7.bin"},
        {".", "update-7.bin"},
        {"..", "update-7.bin"},
        {"dir/", "update-7.bin"},
        {"a/..", "update-7.bin"},
        {"bad\x01name", "update-7.bin"},
        {"tab\tname", "update-7.bin"},
        {"CON", "update-7.bin"},
        {"nul.txt", "update-7.bin"},
        {"com1.bin", "update-7.bin"},
        {"LPT9", "update-7.bin"},
        {"c:stream", "update-7.bin"},
        {"trailing.", "update-7.bin"},
        {"   ", "update-7.bin"},
        {"console.bin", "console.bin"},
        {"Обновление 1.0.bin", "Обновление 1.0.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateSafeFileName(QString::fromUtf8(c.given), 7), QString::fromUtf8(c.stored)) << c.given;
    // An overlong name is replaced by the fallback, not shortened.
    EXPECT_EQ(UpdateSafeFileName(QString(300, 'x'), 9), "update-9.bin");
}

TEST(UpdateStore, SizeChecksComeBeforeAnyAllocation)
{
    const QString dir = testsupport::scratchDir("update-size");
    // The second argument is the limit and is inclusive: 100 of 100 passes, 101 does not.
    EXPECT_EQ(CheckUpdatePackageSize(100, 100, dir), TUpdateStatus::OK);
    EXPECT_EQ(CheckUpdatePackageSize(101, 100, dir), TUpdateStatus::TooLarge);
    const QStorageInfo disk(dir);
    ASSERT_TRUE(disk.isValid());
    const std::uint64_t free = std::uint64_t(disk.bytesAvailable());
    // The limit is set to the largest 64-bit value so that only the disk check can refuse. The
    // extra 1 MiB keeps the result stable if a little space is freed after the query.
    EXPECT_EQ(CheckUpdatePackageSize(free + 1024 * 1024, ~0ull, dir), TUpdateStatus::NoSpace);
}

TEST(UpdateStore, WriterRenamesOnlyACompletePackageAndNeverOverwrites)
{
    const QString dir = testsupport::scratchDir("update-writer") + "/Update";
    {
        // Each writer lives in its own block, so it is destroyed before the next one opens the
        // same folder.
        TUpdatePackageWriter writer;
        ASSERT_TRUE(writer.Open(dir));  // creates the folder
        ASSERT_TRUE(writer.Write("abc", 3));
        EXPECT_EQ(writer.Commit("pkg.bin"), QDir(dir).filePath("pkg.bin"));
    }
    {
        TUpdatePackageWriter writer;
        ASSERT_TRUE(writer.Open(dir));
        ASSERT_TRUE(writer.Write("second", 6));
        // The name is taken, so a number goes in before the extension; the next commit moves on to
        // pkg-2.bin.
        EXPECT_EQ(writer.Commit("pkg.bin"), QDir(dir).filePath("pkg-1.bin"));
    }
    {
        TUpdatePackageWriter writer;
        ASSERT_TRUE(writer.Open(dir));
        ASSERT_TRUE(writer.Write("third", 5));
        EXPECT_EQ(writer.Commit("pkg.bin"), QDir(dir).filePath("pkg-2.bin"));
    }
    {
        TUpdatePackageWriter writer;  // dropped without a commit: leaves nothing behind
        ASSERT_TRUE(writer.Open(dir));
        ASSERT_TRUE(writer.Write("half", 4));
    }
    // The first two files still hold their own bytes after the later commits under the same name.
    EXPECT_EQ(testsupport::readAll(QDir(dir).filePath("pkg.bin")), "abc");
    EXPECT_EQ(testsupport::readAll(QDir(dir).filePath("pkg-1.bin")), "second");
    // Hidden files are counted as well, so a leftover of the dropped writer would raise the count
    // above the three committed packages. This has to come after the last block, once that writer
    // is gone.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}
