// The container file: header and chunk layout, Save and Load with their result codes, atomic
// replacement, the in-memory chunk buffer and the seconds-since-2000 stamp.
#include "storageTestBytes.h"
#include "unitStorage.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif


using namespace storagetest;
namespace sc = storagecode;

namespace {

// Checks the container from both sides: files built byte by byte are loaded and compared by result
// code and chunks, and saved containers are read back raw or through a second object. The load
// table runs each file through the plain and the mapped load, which must agree. Further tests
// cover views that outlive their container, failed saves that must leave the old file alone, chunk
// streams, the buffer that holds chunks without a file header, and the conversion of times to
// seconds since 2000. Chunk lists are reduced to id and size by chunksOf so that whole lists
// compare in one step.
struct ChunkInfo {
    std::int32_t id;
    qsizetype size;
    // Memberwise equality is what lets whole vectors of chunks be compared by EXPECT_EQ.
    bool operator==(const ChunkInfo&) const = default;
};

// Keeps the list's order and its duplicates, as both are part of what Load promises.
std::vector<ChunkInfo> chunksOf(const TStorage& s)
{
    std::vector<ChunkInfo> out;
    for (int i = 0; i < s.Chunks.Count(); ++i) out.push_back({s.Chunks.Get(i)->Id, s.Chunks.Get(i)->Size()});
    return out;
}

}  // namespace

// ---- Load: one table over the header and chunk edge cases ----------------------------------------

struct LoadCase {
    // Also becomes the test's name suffix, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    QByteArray bytes;
    int code;
    // The chunks the file itself adds; the test puts its own chunk 42 in front of them on success.
    std::vector<ChunkInfo> chunks;
};

// Found by GoogleTest through the type's namespace, so it has to stay in the same one as LoadCase.
// Failures then show the name instead of a dump of the bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ContainerLoad : public ::testing::TestWithParam<LoadCase> {};

// A failed load must leave the list empty, even of chunk 42 that was there before; a good one
// appends the file's chunks after it.
TEST_P(ContainerLoad, GivesTheCodeAndChunks)
{
    const LoadCase& c = GetParam();
    const QString path = testsupport::scratchDir("load") + "/file.vl.data";
    ASSERT_TRUE(testsupport::writeAll(path, c.bytes));

    TStorage s;
    s.FileName = path;
    s.Chunks.Add(42);  // a chunk already there: kept on success, dropped on failure
    EXPECT_EQ(s.Load(), c.code);
    std::vector<ChunkInfo> expected;
    if (c.code == sc::kOk) {
        expected.push_back({42, 0});
        expected.insert(expected.end(), c.chunks.begin(), c.chunks.end());
    }
    EXPECT_EQ(chunksOf(s), expected);

    // Mapped, the same file gives the same code, chunks and bytes.
    TStorage mapped;
    mapped.FileName = path;
    mapped.Chunks.Add(42);
    EXPECT_EQ(mapped.LoadMapped(), c.code);
    // An ASSERT, because the loop below indexes both lists and needs them to be equally long.
    ASSERT_EQ(chunksOf(mapped), expected);
    for (int i = 0; i < s.Chunks.Count(); ++i) EXPECT_EQ(mapped.Chunks.Get(i)->Bytes(), s.Chunks.Get(i)->Bytes());
}

// The cut lengths each stop inside another part of the header: 5 bytes end within the record
// length (4 + 2), 13 within the record (6 + 4 + 4 = 14), and 14 or 1023 before the first chunk at
// 1024. In TruncatedLastChunk the 12 bytes kept are the 8-byte head and 4 of 8 data bytes. A
// 12-byte zero tail is one zero head plus 4 bytes of the next, hence the short-head code rather
// than the chunk code.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ContainerLoad,
    ::testing::Values(
        LoadCase{"Exactly1024", header(), sc::kOk, {}},
        LoadCase{"Empty", QByteArray(), sc::kHeaderShort, {}},
        LoadCase{"ThreeBytes", QByteArray("MSD"), sc::kHeaderShort, {}},
        LoadCase{"WrongSignature", header(10, 1, 2, 1024, "MSDX"), sc::kBadSignature, {}},
        LoadCase{"NoLength", header(10, 1, 2, 5), sc::kHeaderLengthShort, {}},
        LoadCase{"Length9", header(9), sc::kHeaderLengthTooSmall, {}},
        LoadCase{"Length0", header(0), sc::kHeaderLengthTooSmall, {}},
        LoadCase{"RecordCut", header(10, 1, 2, 13), sc::kHeaderRecordShort, {}},
        LoadCase{"ShortHeader14", header(10, 1, 2, 14), sc::kChunkHeadShort, {}},
        LoadCase{"ShortHeader1023", header(10, 1, 2, 1023), sc::kChunkHeadShort, {}},
        LoadCase{"Length12", header(12) + chunk(5, "abc"), sc::kOk, {{5, 3}}},
        LoadCase{"ZeroSizeChunk", header() + chunk(7, {}) + chunk(8, "x"), sc::kOk, {{7, 0}, {8, 1}}},
        LoadCase{"DuplicateIds", header() + chunk(9, "first") + chunk(9, "second"), sc::kOk, {{9, 5}, {9, 6}}},
        LoadCase{"TruncatedLastChunk", header() + chunk(1, "ok") + chunk(2, "cut here").left(12), sc::kChunkData, {}},
        LoadCase{"TrailingBytes", header() + chunk(1, "ok") + QByteArray(5, 'z'), sc::kChunkHeadShort, {}},
        LoadCase{"NegativeSize", header() + chunkHead(3, -1) + QByteArray(16, 'q'), sc::kChunkData, {}},
        LoadCase{"HugeSize", header() + chunkHead(3, 0x7FFFFFFF) + QByteArray(16, 'q'), sc::kChunkData, {}},
        // A zero-filled tail (a power loss): two zero heads in a row are no chunks.
        LoadCase{"ZeroTail", header() + chunk(1, "ok") + QByteArray(64, '\0'), sc::kChunkData, {}},
        LoadCase{"ZeroTailRightAfterTheHeader", header() + QByteArray(16, '\0'), sc::kChunkData, {}},
        LoadCase{"ZeroTailEndingInAPartHead", header() + QByteArray(12, '\0'), sc::kChunkHeadShort, {}},
        // One empty Id-0 chunk is still a chunk, last or followed by another.
        LoadCase{"OneEmptyIdZeroLast", header() + chunk(1, "ok") + chunkHead(0, 0), sc::kOk, {{1, 2}, {0, 0}}},
        LoadCase{"EmptyIdZeroThenChunk", header() + chunkHead(0, 0) + chunk(4, "x") + chunkHead(0, 0), sc::kOk,
                 {{0, 0}, {4, 1}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerLoad, ALargeZeroFilledTailAnswersTheCodeWithoutGrowing)
{
    // A good chunk, then a 64 MiB sparse zero tail (8 million chunk heads' worth): each way of
    // loading answers the chunk code at once instead of building millions of empty chunks.
    const QString path = testsupport::scratchDir("zero-tail") + "/file.vl.data";
    const QByteArray start = header() + chunk(1001, "name");
    ASSERT_TRUE(testsupport::writeAll(path, start));
    {
        // Closed at the end of the scope, before any of the loads opens the file.
        QFile f(path);
        ASSERT_TRUE(f.resize(start.size() + 64 * 1024 * 1024));
    }
    // LoadOnly asks for chunk 1001 alone, which is intact and lies before the tail, and must still
    // answer the chunk code.
    struct Way { const char* name; std::function<int(TStorage&)> load; } ways[] = {
        {"Load", [](TStorage& s) { return s.Load(); }},
        {"LoadMapped", [](TStorage& s) { return s.LoadMapped(); }},
        {"LoadOnly", [](TStorage& s) { return s.LoadOnly(1001, 1001); }},
    };
    for (const auto& w : ways) {
        TStorage s;
        s.FileName = path;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(w.load(s), sc::kChunkData) << w.name;
        // The good chunk read before the tail is dropped as well.
        EXPECT_EQ(s.Chunks.Count(), 0) << w.name;
        // Reading the whole tail would take far longer than this.
        EXPECT_LT(t.elapsed(), 2000) << w.name;
    }
}

TEST(ContainerLoad, MappedChunksOutliveTheContainerAndCopyOutOnWrite)
{
    const QString path = testsupport::scratchDir("load-mapped") + "/file.vl.data";
    const QByteArray file = header() + chunk(1, "first chunk") + chunk(2, "second chunk");
    ASSERT_TRUE(testsupport::writeAll(path, file));

    // Declared outside the block so that they outlive the container whose bytes they view.
    TMemoryStream whole, part, copy;
    {
        TStorage s;
        s.FileName = path;
        ASSERT_EQ(s.LoadMapped(), sc::kOk);
        ASSERT_EQ(s.Chunks.Count(), 2);
        whole = s.Chunks.Get(1)->Data();
        // Offset 7 skips "second " and 5 bytes give "chunk".
        part.ShareBytes(s.Chunks.Get(1)->Data(), 7, 5);
        copy.ShareBytes(part, 1, 100);  // clamped to what the part holds
    }
    // The container is gone; the views still read the file's bytes.
    EXPECT_EQ(whole.Bytes(), QByteArray("second chunk"));
    EXPECT_EQ(part.Bytes(), QByteArray("chunk"));
    EXPECT_EQ(copy.Bytes(), QByteArray("hunk"));
    char four[4];
    // A fresh view starts at position 0 whatever was read through the stream it came from.
    EXPECT_EQ(part.Read(four, 4), 4);
    EXPECT_EQ(QByteArray(four, 4), QByteArray("chun"));

    // A write changes the stream's own copy, never the file or another view.
    part.Seek(0);
    // Two bytes replaced in place; the Seek before it matters, as the Read above had left the
    // position at 4.
    part.Write("CH", 2);
    EXPECT_EQ(part.Bytes(), QByteArray("CHunk"));
    // Growing past the end also works on a private copy, as the mapped file cannot get longer.
    whole.SeekToEnd();
    whole.Write("!", 1);
    EXPECT_EQ(whole.Bytes(), QByteArray("second chunk!"));
    // This view was taken from part, yet it keeps the old bytes after part was written to.
    EXPECT_EQ(copy.Bytes(), QByteArray("hunk"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), file);

    // A view shared into itself stays valid; cleared, it lets the mapping go.
    copy.ShareBytes(copy, 1, 2);
    EXPECT_EQ(copy.Bytes(), QByteArray("un"));
    copy.ShareBytes(copy.Bytes(), 1, 1);  // a plain array viewing the mapping: copied
    EXPECT_EQ(copy.Bytes(), QByteArray("n"));
    // Drops the bytes of this stream alone; the others hold their own.
    copy.Clear();
    EXPECT_EQ(copy.Size(), 0);
}

TEST(ContainerLoad, HeaderFieldsComeFromOffsets6And10WhateverTheRecordLength)
{
    const QString path = testsupport::scratchDir("hdr") + "/a.data";
    // The signature (4 bytes) and the length (2) put Stamp at 6 and Kind at 10. A longer record
    // adds bytes after these fields and never moves them.
    for (std::uint16_t length : {10, 12, 1000}) {
        ASSERT_TRUE(testsupport::writeAll(path, header(length, 0xCAFEBABEu, 0x01020304u)));
        TStorage s;
        s.FileName = path;
        ASSERT_EQ(s.Load(), sc::kOk) << length;
        EXPECT_EQ(s.Stamp, 0xCAFEBABEu);
        EXPECT_EQ(s.Kind, 0x01020304u);
    }
}

TEST(ContainerLoad, NamesThatAreNotReadableFiles)
{
    const QString dir = testsupport::scratchDir("names");
    // One object is used for all the failures, so each Load also shows that the one before did not
    // spoil it.
    TStorage s;
    EXPECT_EQ(s.Load(), sc::kNoFileName);
    s.FileName = dir + "/missing.data";
    EXPECT_EQ(s.Load(), sc::kFileMissing);
    s.FileName = dir;  // a folder
    EXPECT_EQ(s.Load(), sc::kFileError);
#ifdef Q_OS_WIN
    s.FileName = testsupport::nullDevice();  // a device, not a file
    EXPECT_EQ(s.Load(), sc::kFileError);
#else
    // A pipe would block a reader forever: it is refused before it is opened.
    const QString fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    s.FileName = fifo;
    EXPECT_EQ(s.Load(), sc::kFileError);
    // A device that never reaches its end, so reading it whole would not finish.
    s.FileName = "/dev/zero";
    EXPECT_EQ(s.Load(), sc::kFileError);
#endif
    EXPECT_EQ(s.Chunks.Count(), 0);
}

// ---- Save ---------------------------------------------------------------------------------------

TEST(ContainerSave, WritesTheHeaderAndChunksBackToBack)
{
    const QString path = testsupport::scratchDir("save") + "/m.vl.data";
    TStorage s;
    s.FileName = path;
    s.Kind = 0x5A5B5C5Du;
    s.Chunks.Add(1001)->Write(QByteArray("name"));
    s.Chunks.Add(7);
    // Ids may be negative. The length is given because the data begins with a zero byte, where a C
    // string would end.
    s.Chunks.Add(-5)->Write(QByteArray("\x00\xFF", 2));
    // The clock is read on both sides of the save, so the stamp can be checked by range without
    // fixing the time.
    const std::uint32_t before = devicetime::nowDevice();
    ASSERT_EQ(s.Save(), sc::kOk);
    const std::uint32_t after = devicetime::nowDevice();

    const QByteArray file = testsupport::readAll(path);
    // The padded header, then for each chunk 8 bytes of head plus its data: 8 + 4, 8 + 0 and 8 +
    // 2.
    ASSERT_EQ(file.size(), 1024 + 12 + 8 + 10);
    TByteReader r(file);
    EXPECT_EQ(r.bytes(4), QByteArray("MSDF"));
    EXPECT_EQ(r.u16(), 10);
    const std::uint32_t stamp = r.u32();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(s.Stamp, stamp);
    EXPECT_EQ(r.u32(), 0x5A5B5C5Du);
    // From the end of the record at 14 up to the first chunk at 1024 the header is zeros.
    EXPECT_EQ(file.mid(14, 1010), QByteArray(1010, '\0'));
    EXPECT_EQ(file.mid(1024), chunk(1001, "name") + chunk(7, {}) + chunk(-5, QByteArray("\x00\xFF", 2)));
}

TEST(ContainerSave, RoundTripKeepsOrderDuplicatesAndEmptyChunks)
{
    const QString path = testsupport::scratchDir("rt") + "/deep/er/m.data";  // folders created
    TStorage out;
    out.FileName = path;
    out.Kind = 77;
    out.Chunks.Add(3)->Write(QByteArray("a"));
    out.Chunks.Add(3)->Write(QByteArray("bb"));
    // A single empty chunk with Id 0 at the end must survive, although its bytes look like the
    // start of a zero-filled tail.
    out.Chunks.Add(0);
    ASSERT_EQ(out.Save(), sc::kOk);

    TStorage in;
    in.FileName = path;
    ASSERT_EQ(in.Load(), sc::kOk);
    EXPECT_EQ(in.Kind, 77u);
    EXPECT_EQ(in.Stamp, out.Stamp);
    EXPECT_EQ(chunksOf(in), (std::vector<ChunkInfo>{{3, 1}, {3, 2}, {0, 0}}));
    EXPECT_EQ(in.Chunks.Get(1)->Bytes(), QByteArray("bb"));
    // A loaded chunk is ready to be read from its start.
    char buf[4] = {};
    // Asked for 4 bytes, Read gives the 2 there are and returns that count.
    EXPECT_EQ(in.Chunks.Get(1)->Read(buf, 4), 2);
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("bb"));
}

TEST(ContainerSave, EverySaveWritesANewStampAndKeepsKind)
{
    const QString path = testsupport::scratchDir("stamp") + "/m.data";
    TStorage s;
    s.FileName = path;
    s.Kind = 9;
    // The second pass saves over an existing file, so replacing is covered as well as creating.
    for (int i = 0; i < 2; ++i) {
        s.Stamp = 1;  // whatever the object holds, the file gets the moment of the save
        ASSERT_EQ(s.Save(), sc::kOk);
        TStorage back;
        back.FileName = path;
        ASSERT_EQ(back.Load(), sc::kOk);
        EXPECT_GE(back.Stamp, devicetime::nowDevice() - 5);
        // Save also updates the object, so it agrees with the file without a reload.
        EXPECT_EQ(back.Stamp, s.Stamp);
        EXPECT_EQ(back.Kind, 9u);
    }
}

TEST(ContainerSave, NamesThatCannotBeWritten)
{
    const QString dir = testsupport::scratchDir("badsave");
    TStorage s;
    EXPECT_EQ(s.Save(), sc::kNoFileName);
    // A bare name has no folder part, and Save refuses it instead of writing to the current
    // folder.
    s.FileName = "no-folder.data";
    EXPECT_EQ(s.Save(), sc::kNoDirectory);
    ASSERT_TRUE(testsupport::writeAll(dir + "/plainfile", "x"));
    s.FileName = dir + "/plainfile/m.data";  // the folder part is a file
    EXPECT_EQ(s.Save(), sc::kNoDirectory);
    // The inner folder makes the target non-empty, so the check below would notice if Save had
    // removed or replaced it.
    ASSERT_TRUE(QDir().mkpath(dir + "/target/inner"));
    s.FileName = dir + "/target";  // the target is a folder: left alone
    EXPECT_EQ(s.Save(), sc::kFileError);
    EXPECT_TRUE(QFileInfo(dir + "/target/inner").isDir());
}

TEST(ContainerSave, AFailedWriteLeavesTheExistingFileUntouched)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir("atomic");
    const QString path = dir + "/m.data";
    TStorage first;
    first.FileName = path;
    first.Chunks.Add(1)->Write(QByteArray("original"));
    ASSERT_EQ(first.Save(), sc::kOk);
    const QByteArray original = testsupport::readAll(path);

    // The limits stop the write at different places: 100 inside the header, 1030 inside the first
    // chunk's head at 1024 to 1032, and 64 KiB inside the data of the second chunk.
    for (qint64 limit : {qint64(100), qint64(1030), qint64(64 * 1024)}) {
        TStorage big;
        big.FileName = path;
        big.Chunks.Add(1)->Write(QByteArray(16, 'a'));
        big.Chunks.Add(2)->Write(QByteArray(256 * 1024, 'b'));
        // Declared outside the guard's scope, so the limit is lifted before the results are
        // checked.
        int rc;
        {
            testsupport::FileSizeLimit guard(limit);
            rc = big.Save();
        }
        // Any of these codes will do; what must hold at every limit is that the old file keeps its
        // bytes.
        EXPECT_TRUE(rc == sc::kChunkData || rc == sc::kHeaderShort || rc == sc::kFileError) << limit << " " << rc;
        EXPECT_EQ(testsupport::readAll(path), original) << limit;
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"m.data"}) << "no temporary file is left behind";
    }
}

// ---- chunks and the chunk list ------------------------------------------------------------------

TEST(StorageChunk, WriteReadSeekAndStreams)
{
    // A chunk is a stream with an Id: Write, Read and Seek share one position, which is why the
    // test seeks between them.
    TStorageChunk c(4);
    EXPECT_EQ(c.Size(), 0);
    c.Write("hello", 5);
    c.Seek(1);
    c.Write("EL", 2);  // overwrites at the position
    EXPECT_EQ(c.Bytes(), QByteArray("hELlo"));
    c.Seek(0);
    char buf[8] = {};
    // Read returns what is left, 5 of the 8 asked for, and then 0 at the end.
    EXPECT_EQ(c.Read(buf, 8), 5);
    EXPECT_EQ(c.Read(buf, 8), 0);
    c.SetData("xy", 2);
    EXPECT_EQ(c.Bytes(), QByteArray("xy"));
    TMemoryStream m;
    m.Write(QByteArray("123"));  // its position (the end) does not matter
    c.AppendStream(m);
    EXPECT_EQ(c.Bytes(), QByteArray("xy123"));
    // Replaces the content, where AppendStream above added to it.
    c.SetFromStream(m);
    EXPECT_EQ(c.Bytes(), QByteArray("123"));
    // Seek clamps to the content: below the start gives 0, and 99 gives the size, 3.
    c.Seek(-4);
    EXPECT_EQ(c.Position(), 0);
    c.Seek(99);
    EXPECT_EQ(c.Position(), 3);
    c.Clear();
    EXPECT_EQ(c.Size(), 0);
}

TEST(StorageChunkList, GetOutsideTheRangeAndFind)
{
    TStorageChunkList list;
    list.Add(1);
    list.Add(2)->Write(QByteArray("a"));
    list.Add(2);
    EXPECT_EQ(list.Count(), 3);
    // An index on either side of the range gives null rather than failing.
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(3), nullptr);
    // With two chunks of Id 2, Find gives the first one added.
    EXPECT_EQ(list.Find(2), list.Get(1));
    EXPECT_EQ(list.Find(5), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StorageChunk, AFixedSizeChunkThatComesShortCountsAsMissing)
{
    TStorageChunk c(1003);
    c.Write(QByteArray("\x01\x02\x03", 3));
    // The value is little-endian: bytes 01 02 read as 0x0201.
    EXPECT_EQ(storage::FixedValue(&c, 2), 0x0201u);
    // Three bytes cannot fill a four-byte value, so there is none, rather than one padded with
    // zeros.
    EXPECT_EQ(storage::FixedValue(&c, 4), std::nullopt);
    c.Write(QByteArray("\xFF\x00", 2));  // longer than needed: the first bytes count
    // The chunk now holds 01 02 03 FF 00; the first four give 0xFF030201 and the fifth is ignored.
    EXPECT_EQ(storage::FixedValue(&c, 4), 0xFF030201u);
    EXPECT_EQ(storage::FixedValue(nullptr, 4), std::nullopt);
    // Five bytes would be enough here: a width of 3 is itself refused.
    EXPECT_EQ(storage::FixedValue(&c, 3), std::nullopt);
}

// ---- the in-memory chunk buffer -----------------------------------------------------------------

TEST(StorageBuffer, WriteToAndReadFromRoundTrip)
{
    TStorageBuffer out;
    out.Chunks.Add(1)->Write(QByteArray("one"));
    out.Chunks.Add(0);
    out.Chunks.Add(-3)->Write(QByteArray(300, 'z'));
    TMemoryStream stream;
    // Bytes already in the stream show that WriteTo adds at the current position and leaves what
    // is before it.
    stream.Write(QByteArray("pre"));
    out.WriteTo(stream);
    EXPECT_EQ(stream.Bytes().mid(3), chunk(1, "one") + chunk(0, {}) + chunk(-3, QByteArray(300, 'z')));

    // Reading starts at the stream's position as well, so the three leading bytes must be skipped
    // by hand.
    stream.Seek(3);
    TStorageBuffer in;
    in.ReadFrom(stream);
    ASSERT_EQ(in.Chunks.Count(), 3);
    EXPECT_EQ(in.Chunks.Get(0)->Bytes(), QByteArray("one"));
    EXPECT_EQ(in.Chunks.Get(1)->Size(), 0);
    EXPECT_EQ(in.Chunks.Get(2)->Id, -3);
    EXPECT_EQ(in.Chunks.Get(2)->Size(), 300);
}

// Unlike a container's Load, ReadFrom gives no code: what was read before the cut stays, and the
// list of chunks is all that shows where it stopped.
TEST(StorageBuffer, ReadFromStopsQuietlyAtACutChunk)
{
    struct Case {
        QByteArray bytes;
        std::vector<ChunkInfo> chunks;
    };
    // The first row keeps 10 bytes, a full head and 2 of 4 data bytes, so the Id is known but the
    // data is not used. The second keeps 6 of the 8 head bytes, so not even the Id counts.
    const Case cases[] = {
        {chunk(1, "ab") + chunk(2, "cdef").left(10), {{1, 2}, {2, 0}}},  // cut data: an empty chunk with its Id
        {chunk(1, "ab") + chunkHead(2, 5).left(6), {{1, 2}}},            // cut head: nothing more
        {chunk(1, "ab") + chunkHead(2, -7) + "xyz", {{1, 2}, {2, 0}}},   // impossible size
        {QByteArray(), {}},
    };
    for (const Case& c : cases) {
        TMemoryStream stream(c.bytes);
        TStorageBuffer b;
        b.ReadFrom(stream);
        std::vector<ChunkInfo> got;
        for (int i = 0; i < b.Chunks.Count(); ++i) got.push_back({b.Chunks.Get(i)->Id, b.Chunks.Get(i)->Size()});
        EXPECT_EQ(got, c.chunks) << c.bytes.toHex().constData();
    }
}

// ---- seconds since 2000 -------------------------------------------------------------------------

TEST(SecondsSince2000, CalendarArithmeticBothWays)
{
    struct Case {
        TWallTime t;
        std::uint32_t seconds;
    };
    // The third row is 31 + 29 = 60 days. The last is 24 * 365 + 6 leap days = 8766 up to 2024,
    // then 182 days to the first of July and 14 more: 8962.
    const Case cases[] = {
        {{2000, 1, 1, 0, 0, 0, 0}, 0},
        {{2000, 1, 1, 0, 0, 1, 999}, 1},  // milliseconds dropped
        {{2000, 3, 1, 0, 0, 0, 0}, 60u * 86400u},  // 2000 is a leap year
        {{2024, 7, 15, 13, 45, 30, 0}, 8962u * 86400u + 13u * 3600u + 45u * 60u + 30u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storage::SecondsSince2000(c.t), c.seconds);
        TWallTime back = c.t;
        // This is the expected value: the milliseconds are lost on the way to whole seconds and
        // cannot come back.
        back.msec = 0;
        EXPECT_EQ(storage::WallTimeOfSeconds2000(c.seconds), back);
    }
    // A moment before 2000 gives 0 instead of wrapping round to a huge unsigned number.
    EXPECT_EQ(storage::SecondsSince2000({1999, 12, 31, 23, 59, 59, 0}), 0u);
    // The zone variant: UTC = local + bias.
    EXPECT_EQ(storage::SecondsSince2000Utc({2000, 1, 1, 3, 0, 0, 0}, -180), 0u);
    // The bias is in minutes and is taken off on the way back: 0 - (-180) is three hours, so
    // midnight UTC is 03:00 local.
    EXPECT_EQ(storage::WallTimeOfSeconds2000Utc(0, -180), (TWallTime{2000, 1, 1, 3, 0, 0, 0}));
}
