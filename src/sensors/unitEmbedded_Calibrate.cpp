/*
 * Holds the calibration table of a gauge: builds it from register replies, stores it as a binary
 * stream, prints it as text and interpolates with it. A header reply fills the table fields and
 * one channel descriptor, and point replies are merged into the rows channel by channel. Each row
 * has one key and a value per channel, so a channel must be added before its points can be merged.
 * Save and load share one fixed layout and must change together. The calculation looks up a
 * channel reading among the values and returns the matching key.
 */
#include "unitEmbedded_Calibrate.h"

#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"
#include "unitSensors_Extended.h"
#include "unitSensors_Results.h"

#include <QBuffer>
#include <QFile>

namespace {

// The size words do not count themselves: 6 header fields of 4 bytes make 24, and 28 with the size
// word. A channel has 8 fields, so 32 and 36. A new field changes both constants of its pair.
constexpr std::int32_t kHeaderWord = 24;   // header size after its own first word
constexpr std::int32_t kChannelWord = 32;  // channel record size after its own first word
constexpr int kHeaderBytes = 28;
constexpr int kChannelBytes = 36;
constexpr int kKeyBytes = 4;
constexpr int kValueBytes = 10;

std::uint32_t longAt(std::span<const std::uint16_t> regs, int n)
{
    // The high word comes first: registers 1 and 2 give 0x00010002, which is 65538. The caller
    // must make sure that n + 1 is inside the span.
    return (std::uint32_t(regs[n]) << 16) | regs[n + 1];
}

bool writeAll(QIODevice& stream, const QByteArray& bytes)
{
    // A partial write counts as a failure, not only an error return of -1.
    return stream.write(bytes) == bytes.size();
}

}  // namespace

// --- point list -------------------------------------------------------------------------------

TCalibratePoint* TCalibratePointList::AddPoint(std::int32_t key, double value0)
{
    // The list owns its points through separate allocations, so a returned pointer stays valid
    // while the list grows and until the point is removed.
    auto p = std::make_unique<TCalibratePoint>();
    p->key = key;
    p->values[0] = value0;
    m_items.push_back(std::move(p));
    return m_items.back().get();
}

TCalibratePoint* TCalibratePointList::ClonePoint(const TCalibratePoint& point)
{
    m_items.push_back(std::make_unique<TCalibratePoint>(point));
    return m_items.back().get();
}

TCalibratePoint* TCalibratePointList::Item(int index)
{
    // A bad index gives null rather than an error; merging uses this to find out that a row does
    // not exist yet.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

const TCalibratePoint* TCalibratePointList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void TCalibratePointList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();  // frees from the last
}

// --- replies from the gauge -------------------------------------------------------------------

std::optional<TCalibrateHeaderReply> ParseCalibrateHeader(std::span<const std::uint16_t> regs)
{
    // The length is tested before any register is read, since the fields below are taken by fixed
    // position.
    if (regs.size() < size_t(kCalibrateHeaderRegisters)) return std::nullopt;
    TCalibrateHeaderReply r;
    r.channel.Index = regs[0];
    r.Mode = regs[1];
    r.UnitOfTable = regs[2];
    r.Nominal = longAt(regs, 3);
    r.channel.StorageCount = regs[5];
    r.channel.PointCount = regs[6];
    r.channel.SensorUID = longAt(regs, 7);
    r.channel.LocaleUID = regs[9];
    r.OrderMode = regs[10];
    r.channel.Offset = longAt(regs, 11);
    // The minimum is signed: registers 0xFFFF and 0xFFFF mean -1, while the offset beside it stays
    // unsigned.
    r.channel.Minimum = std::int32_t(longAt(regs, 13));
    r.channel.StepByElement = regs[15];
    return r;
}

TCalibratePointList ParseCalibratePoints(std::span<const std::uint16_t> regs, int byteCount)
{
    TCalibratePointList pairs;
    // A pair takes 8 bytes, 4 for the key and 4 for the value. A count of 20 bytes gives 2 pairs
    // and the last 4 bytes are ignored; a count of zero or less gives an empty list.
    const int count = byteCount > 0 ? byteCount / 8 : 0;
    // The second test protects against a byte count larger than the data: with 10 registers, pair
    // 2 would need register 11, so the loop stops after two pairs.
    for (int k = 0; k < count && size_t(4 * k + 3) < regs.size(); ++k) {
        const auto key = std::int32_t(longAt(regs, 4 * k));
        const std::uint32_t value = longAt(regs, 4 * k + 2);
        // The value is read as unsigned, unlike the key, and lands in column 0 of the temporary
        // list.
        pairs.AddPoint(key, double(value));
    }
    return pairs;
}

// --- table ------------------------------------------------------------------------------------

void TCustomCalibrateTable::ReadHeader(const TCalibrateHeaderReply& reply)
{
    // Only the fields of the whole table are taken; the channel descriptor in the same reply has
    // to be added through AddChannel.
    Mode = reply.Mode;
    UnitOfTable = reply.UnitOfTable;
    Nominal = reply.Nominal;
    OrderMode = reply.OrderMode;
}

int TCustomCalibrateTable::AddChannel(const TCalibrateChannel& channel)
{
    // A negative count would become a huge index after the cast below, so it is treated as an
    // empty table first.
    if (ChannelCount < 0) ChannelCount = 0;
    if (ChannelCount >= kCalibrateChannels) return -1;  // a ninth descriptor is ignored
    Channels[size_t(ChannelCount)] = channel;
    return ChannelCount++;
}

int TCustomCalibrateTable::FindChannel(std::uint16_t localeUID) const
{
    // The count is a plain field that may exceed the array, so the search is limited to the array
    // size.
    const int n = std::min<int>(ChannelCount, kCalibrateChannels);
    for (int c = 0; c < n; ++c)
        if (Channels[size_t(c)].LocaleUID == localeUID) return c;
    return -1;
}

void TCustomCalibrateTable::Assign(const TCustomCalibrateTable& other)
{
    // Assigning a table to itself must stop here, because clearing the points below would destroy
    // the source.
    if (&other == this) return;
    Mode = other.Mode;
    UnitOfTable = other.UnitOfTable;
    Nominal = other.Nominal;
    OrderMode = other.OrderMode;
    PointCountOnLoad = other.PointCountOnLoad;
    Channels = other.Channels;
    ChannelCount = std::clamp<std::int32_t>(other.ChannelCount, 0, kCalibrateChannels);
    Points.Clear();
    // Rows are copied one by one, so the two tables share no points afterwards.
    for (int i = 0; i < other.Points.Count(); ++i) Points.ClonePoint(*other.Points.Item(i));
    Prepare();
}

// The layout is header, channel records, all keys, then the values channel after channel. Two
// channels and three points take 28 + 72 + 12 + 60 = 172 bytes. On failure the bytes already
// written stay in the stream, so the caller must discard the output when the code is not Ok.
int TCustomCalibrateTable::SaveToStream(QIODevice& stream) const
{
    QByteArray header;
    TByteWriter h(header);
    h.i32(kHeaderWord);
    h.i32(Mode);
    h.i32(UnitOfTable);
    h.u32(Nominal);
    h.i32(OrderMode);
    h.i32(ChannelCount);
    h.i32(Points.Count());
    if (!writeAll(stream, header)) return sensors_result::SaveHeaderNotWritten;
    if (ChannelCount > kCalibrateChannels) return sensors_result::SaveTooManyChannels;
    const int channels = std::max<int>(ChannelCount, 0);

    for (int c = 0; c < channels; ++c) {
        const TCalibrateChannel& ch = Channels[size_t(c)];
        QByteArray rec;
        TByteWriter w(rec);
        w.i32(kChannelWord);
        w.u32(ch.Index);
        w.u32(ch.SensorUID);
        w.u32(ch.LocaleUID);
        w.u32(ch.StorageCount);
        w.u32(ch.PointCount);
        w.u32(ch.Offset);
        w.i32(ch.Minimum);
        w.u32(ch.StepByElement);
        if (!writeAll(stream, rec)) return sensors_result::SaveChannelNotWritten;
    }

    QByteArray keys;
    TByteWriter k(keys);
    // The keys form one block ahead of the values, which lets the loader create all rows before it
    // fills any column.
    for (int r = 0; r < Points.Count(); ++r) k.i32(Points.Item(r)->key);
    if (!writeAll(stream, keys)) return sensors_result::SaveValueNotWritten;

    QByteArray values;
    for (int c = 0; c < channels; ++c)
        for (int r = 0; r < Points.Count(); ++r) {
            // Each value is stored in the 10-byte extended format, not as an 8-byte double, and
            // the loader reads it in steps of that size.
            const extended80::TBytes b = extended80::encode(Points.Item(r)->values[size_t(c)]);
            values.append(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        }
    if (!writeAll(stream, values)) return sensors_result::SaveValueNotWritten;
    return sensors_result::Ok;
}

int TCustomCalibrateTable::LoadFromStream(QIODevice& stream)
{
    // The table is rebuilt from the stream alone; a failed load leaves it empty.
    Points.Clear();
    ChannelCount = 0;
    // Every failure goes through here, so no half-filled rows or channels remain. The header
    // fields, such as Mode, are not reset.
    auto fail = [this](int code) {
        Points.Clear();
        ChannelCount = 0;
        PointCountOnLoad = 0;
        return code;
    };

    const QByteArray header = stream.read(kHeaderBytes);
    if (header.size() < kHeaderBytes) return fail(sensors_result::LoadHeaderShort);
    TByteReader h(header);
    // The size word doubles as a format check: anything but 24 means the stream does not start
    // with such a table.
    if (h.i32() != kHeaderWord) return fail(sensors_result::LoadBadHeaderSize);
    Mode = h.i32();
    UnitOfTable = h.i32();
    Nominal = h.u32();
    OrderMode = h.i32();
    // Kept in a local variable, because ChannelCount has to grow from 0 as AddChannel accepts the
    // records.
    const std::int32_t channels = h.i32();
    PointCountOnLoad = h.i32();
    if (channels > kCalibrateChannels) return fail(sensors_result::LoadTooManyChannels);

    for (int c = 0; c < channels; ++c) {
        const QByteArray rec = stream.read(kChannelBytes);
        if (rec.size() < kChannelBytes) return fail(sensors_result::LoadChannelShort);
        TByteReader r(rec);
        if (r.i32() != kChannelWord) return fail(sensors_result::LoadBadChannelSize);
        TCalibrateChannel ch;
        ch.Index = r.u32();
        ch.SensorUID = r.u32();
        // The file gives this field 4 bytes, but the table keeps only the low 16 bits.
        ch.LocaleUID = std::uint16_t(r.u32());
        ch.StorageCount = r.u32();
        ch.PointCount = r.u32();
        ch.Offset = r.u32();
        ch.Minimum = r.i32();
        ch.StepByElement = r.u32();
        AddChannel(ch);
    }

    // Rows are created as their keys arrive, so a row count larger than the data costs nothing.
    for (std::int32_t i = 0; i < PointCountOnLoad; ++i) {
        // A negative row count skips the loop and loads no rows, while one that is too large ends
        // in a short read at the end of the data.
        const QByteArray key = stream.read(kKeyBytes);
        if (key.size() < kKeyBytes) return fail(sensors_result::LoadKeyShort);
        Points.AddPoint(TByteReader(key).i32(), 0.0);
    }
    // The outer loop runs over channels, matching the order in which the values were saved;
    // swapping the loops would mix up rows and columns.
    for (int c = 0; c < ChannelCount; ++c)
        for (int i = 0; i < Points.Count(); ++i) {
            const QByteArray value = stream.read(kValueBytes);
            if (value.size() < kValueBytes) return fail(sensors_result::LoadValueShort);
            Points.Item(i)->values[size_t(c)] =
                extended80::decode(reinterpret_cast<const unsigned char*>(value.constData()));
        }

    // Runs only once all rows and columns are complete, as it does after Assign.
    Prepare();
    return sensors_result::Ok;
}

QByteArray TCustomCalibrateTable::SaveToBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return bytes;
}

int TCustomCalibrateTable::LoadFromBytes(const QByteArray& bytes, qsizetype* used)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const int rc = LoadFromStream(buffer);
    // The position is reported on failure too. After a success it marks the first byte behind the
    // table, so a caller can go on reading there.
    if (used) *used = buffer.pos();
    return rc;
}

QString TCustomCalibrateTable::DumpText() const
{
    const QString name = QString::fromLatin1(ClassName());
    QStringList lines;
    lines << "*--- " + name << "|" << "|" << "| Embedded";
    lines << "|   Mode          : " + QString::number(Mode);
    lines << "|   UnitOfTable   : " + QString::number(UnitOfTable);
    lines << "|   Nominal       : " + QString::number(Nominal);
    lines << "|   OrderMode     : " + QString::number(OrderMode);
    lines << "|   ChannelCount  : " + QString::number(ChannelCount);
    lines << "|";
    // Limited like this because the dump prints the raw ChannelCount above but may index only
    // existing channels.
    const int channels = std::clamp<int>(ChannelCount, 0, kCalibrateChannels);
    for (int c = 0; c < channels; ++c) {
        const TCalibrateChannel& ch = Channels[size_t(c)];
        lines << "|   #" + QString::number(c + 1);
        lines << "|   Index         : " + QString::number(ch.Index);
        lines << "|   StorageCount  : " + QString::number(ch.StorageCount);
        lines << "|   PointCount    : " + QString::number(ch.PointCount);
        lines << "|   SensorUID     : " + QString::number(ch.SensorUID);
        lines << "|   LocaleUID     : " + QString::number(ch.LocaleUID);
        lines << "|   Offset        : " + QString::number(ch.Offset);
        lines << "|   Minimum       : " + QString::number(ch.Minimum);
        lines << "|   StepByElement : " + QString::number(ch.StepByElement);
        lines << "|";
    }
    for (int r = 0; r < Points.Count(); ++r) {
        const TCalibratePoint* p = Points.Item(r);
        // Rows are numbered from 0, as in the list, while the channels above are numbered from 1.
        QString line = "| # " + QString::number(r).rightJustified(3) + " [ " +
                       QString::number(p->key).rightJustified(12) + "] ";
        for (int c = 0; c < channels; ++c)
            line += "[ " + QString::number(p->values[size_t(c)], 'g', 15).leftJustified(24) + " ]";
        lines << line;
    }
    // The closing line is as wide as the title: 5 characters plus the length of the class name in
    // both. The empty entry adds a blank line that separates dumps appended to the same file.
    lines << "|" << "*----" + QString(name.size(), '-') << QString();
    return lines.join("\r\n") + "\r\n";
}

bool TCustomCalibrateTable::Dump(const QString& fileName) const
{
    QFile file(fileName);
    // Opened for appending, so repeated dumps collect in one file instead of replacing each other.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = cp1251::encode(DumpText());
    return file.write(bytes) == bytes.size();
}

// --- interpolation table ----------------------------------------------------------------------

void TCalibrateTableInterpolate::MergeChannel(std::uint16_t localeUID, const TCalibratePointList& pairs)
{
    // The channel must already have a descriptor; pairs for an unknown one are dropped without a
    // change to the table.
    const int c = FindChannel(localeUID);
    if (c < 0) return;
    for (int i = 0; i < pairs.Count(); ++i) {
        const TCalibratePoint* pair = pairs.Item(i);
        // Rows are matched by position, not by key. The first channel merged sets the keys, and
        // for rows that exist the key of a later pair is ignored. With 3 rows and 4 pairs a fourth
        // row is added, holding 0 for the other channels.
        TCalibratePoint* row = Points.Item(i);
        if (!row) row = Points.AddPoint(pair->key, 0.0);
        row->values[size_t(c)] = pair->values[0];
    }
}

bool TCalibrateTableInterpolate::Calculate(TCalibrateInput& input) const
{
    input.result = 0.0;
    const int n = Points.Count();
    // A line needs two rows. The result was set to 0 beforehand, so every false return leaves a
    // defined value.
    if (n < 2) return false;
    if (input.channel < 0 || input.channel >= kCalibrateChannels) return false;
    const size_t k = size_t(input.channel);
    const double x = input.inputs[k];
    auto V = [&](int r) { return Points.Item(r)->values[k]; };
    auto K = [&](int r) { return double(Points.Item(r)->key); };
    // The straight line through rows a and b; two rows with the same reading give `flat` instead
    // of a division by zero.
    auto line = [&](int a, int b, double flat) {
        if (V(b) == V(a)) return flat;
        // With keys 100 and 200 at readings 1000 and 3000, a reading of 1500 gives 100 + 500 * 100
        // / 2000 = 125.
        return K(a) + (x - V(a)) * (K(b) - K(a)) / (V(b) - V(a));
    };

    if (OrderMode == kCalibrateOrderRising) {
        // A reading outside the table is extended along the nearest pair of rows, not held at the
        // end key: in the example above, 500 gives 100 - 500 * 100 / 2000 = 75.
        if (x < V(0)) {
            input.result = line(0, 1, K(0));
            return true;
        }
        if (x > V(n - 1)) {
            input.result = line(n - 2, n - 1, K(n - 1));
            return true;
        }
        for (int i = 0; i + 1 < n; ++i) {
            // Each interval includes its lower reading and excludes its upper one, so a reading on
            // an inner row belongs to one interval only. The last interval must also include its
            // upper end, or a reading equal to the last row would find no match.
            const bool last = i == n - 2;
            if (V(i) <= x && (x < V(i + 1) || (last && x == V(n - 1)))) {
                input.result = line(i, i + 1, K(i));
                return true;
            }
        }
        // A NaN reading fails every comparison above and ends here.
        return false;
    }
    // The mirror case: readings fall as the row number grows, so the comparisons are turned round
    // and the first row holds the highest reading.
    if (OrderMode == kCalibrateOrderFalling) {
        if (x > V(0)) {
            input.result = line(0, 1, K(1));
            return true;
        }
        if (x < V(n - 1)) {
            input.result = line(n - 2, n - 1, K(n - 2));
            return true;
        }
        for (int i = 0; i + 1 < n; ++i) {
            const bool last = i == n - 2;
            if (V(i) >= x && (x > V(i + 1) || (last && x == V(n - 1)))) {
                // The rows are passed in reverse so the line starts at the lower reading. With
                // readings 3000 and 1000 at keys 100 and 200, a reading of 2500 gives 200 + 1500 *
                // (-100) / 2000 = 125.
                input.result = line(i + 1, i, K(i + 1));
                return true;
            }
        }
        return false;
    }
    // Any other order mode means the rows cannot be searched, so no result is given.
    return false;
}
