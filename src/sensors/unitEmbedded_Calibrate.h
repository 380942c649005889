#pragma once
// Calibration tables: rows of (key, eight channel values) that turn raw sensor readings into a
// physical value. TCustomCalibrateTable holds the rows, the header read from the gauge and up to
// eight channel descriptors, and reads and writes the stored form; TCalibrateTableInterpolate is
// the piecewise-linear table over one channel. The vector table lives in unitEmbedded_Calibrate_Vector.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

constexpr int kCalibrateChannels = 8;

// Table types as the gauge reports them in the header.
constexpr std::int32_t kCalibrateModeInterpolate = 6;
constexpr std::int32_t kCalibrateModeVector = 8;

// Order of the channel values of an interpolation table.
constexpr std::int32_t kCalibrateOrderRising = 1;
constexpr std::int32_t kCalibrateOrderFalling = 2;

// One row: the key and the eight channel values. In an interpolation table the key is the output
// of the row and the channel values are the raw readings at which it is reached.
struct TCalibratePoint {
    std::int32_t key = 0;
    std::array<double, kCalibrateChannels> values{};
};

// Owns its rows; Item() gives none outside the range.
class TCalibratePointList {
public:
    TCalibratePoint* AddPoint(std::int32_t key, double value0);
    TCalibratePoint* ClonePoint(const TCalibratePoint& point);
    int Count() const { return int(m_items.size()); }
    TCalibratePoint* Item(int index);
    const TCalibratePoint* Item(int index) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TCalibratePoint>> m_items;
};

// Channel descriptor: eight 32-bit slots in the stored form.
struct TCalibrateChannel {
    std::uint32_t Index = 0;
    std::uint32_t SensorUID = 0;   // kind id of the sensor the channel belongs to
    std::uint16_t LocaleUID = 0;   // the sensor's instance id: the channel's lookup key
    std::uint32_t StorageCount = 0;
    std::uint32_t PointCount = 0;
    std::uint32_t Offset = 0;
    std::int32_t Minimum = 0;
    std::uint32_t StepByElement = 0;

    bool operator==(const TCalibrateChannel&) const = default;
};

// A sensor's request to its table: eight raw inputs, the channel to use, and the answer.
struct TCalibrateInput {
    std::array<std::int32_t, kCalibrateChannels> inputs{};
    std::int32_t channel = 0;
    double result = 0.0;
};

// The gauge's reply to a table-header request (16 registers, 32-bit values high word first).
struct TCalibrateHeaderReply {
    std::int32_t Mode = 0;
    std::int32_t UnitOfTable = 0;
    std::uint32_t Nominal = 0;
    std::int32_t OrderMode = 0;
    TCalibrateChannel channel;
};
constexpr int kCalibrateHeaderRegisters = 16;

// None when the reply holds fewer than 16 registers.
std::optional<TCalibrateHeaderReply> ParseCalibrateHeader(std::span<const std::uint16_t> regs);

// The points reply of `byteCount` bytes: byteCount / 8 pairs, pair k from registers 4k..4k+3
// (key signed, value unsigned). Pairs the registers do not hold in full are not taken.
TCalibratePointList ParseCalibratePoints(std::span<const std::uint16_t> regs, int byteCount);

class TCustomCalibrateTable {
public:
    virtual ~TCustomCalibrateTable() = default;
    TCustomCalibrateTable(const TCustomCalibrateTable&) = delete;
    TCustomCalibrateTable& operator=(const TCustomCalibrateTable&) = delete;

    virtual const char* ClassName() const = 0;

    TCalibratePointList Points;
    std::int32_t Mode = 0;
    std::int32_t UnitOfTable = 0;
    std::uint32_t Nominal = 0;
    std::int32_t OrderMode = 0;
    std::int32_t PointCountOnLoad = 0;
    std::array<TCalibrateChannel, kCalibrateChannels> Channels{};
    std::int32_t ChannelCount = 0;

    // Takes Mode, UnitOfTable, Nominal and OrderMode from a header reply.
    void ReadHeader(const TCalibrateHeaderReply& reply);
    // Appends a channel; answers its number, or -1 when all eight slots are taken (the descriptor
    // is then ignored).
    int AddChannel(const TCalibrateChannel& channel);
    // The number of the first channel with that key, or -1.
    int FindChannel(std::uint16_t localeUID) const;
    void ResetChannels() { ChannelCount = 0; }

    // Puts (key, channel-0 value) pairs into the channel of that key.
    virtual void MergeChannel(std::uint16_t localeUID, const TCalibratePointList& pairs) = 0;
    virtual void Prepare() {}
    virtual bool Calculate(TCalibrateInput& input) const = 0;

    // Copies header, channels and rows of another table, then prepares.
    void Assign(const TCustomCalibrateTable& other);

    // The stored form; codes of sensors_result.
    int SaveToStream(QIODevice& stream) const;
    int LoadFromStream(QIODevice& stream);
    QByteArray SaveToBytes() const;
    // Loads from the start of `bytes`; `used` gets the number of bytes the table took.
    int LoadFromBytes(const QByteArray& bytes, qsizetype* used = nullptr);

    // Appends the diagnostic text block to a text file (created when missing).
    bool Dump(const QString& fileName) const;
    QString DumpText() const;

protected:
    TCustomCalibrateTable() = default;
};

class TCalibrateTableInterpolate : public TCustomCalibrateTable {
public:
    TCalibrateTableInterpolate() = default;
    const char* ClassName() const override { return "TCalibrateTableInterpolate"; }

    // Rows are matched by position: row i takes pair i's value in the channel; missing rows are
    // appended with the pair's key; keys of existing rows stay.
    void MergeChannel(std::uint16_t localeUID, const TCalibratePointList& pairs) override;
    bool Calculate(TCalibrateInput& input) const override;
};
