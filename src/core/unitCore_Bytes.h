#pragma once
// Bounds-checked byte reading and writing, little- and big-endian.
// Every decoder of outside bytes (frame parser, container loader, series loading, raw-image
// decoding) reads through TByteReader: it knows how many bytes remain and fails cleanly instead of
// reading past the end. A failed read sets the reader's error flag, returns 0 and consumes nothing;
// later reads keep failing, so a decoder may read a whole record and check ok() once.
#include <QByteArray>

#include <cstdint>
#include <cstring>

class TByteReader {
public:
    TByteReader() = default;
    TByteReader(const char* data, qsizetype size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    explicit TByteReader(const QByteArray& bytes) : TByteReader(bytes.constData(), bytes.size()) {}

    bool ok() const { return !m_failed; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_size; }
    qsizetype remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    const char* current() const { return m_data + m_pos; }

    // True (and nothing consumed) when `n` more bytes can be read; otherwise marks the failure.
    bool need(qsizetype n)
    {
        if (m_failed || n < 0 || n > remaining()) {
            m_failed = true;
            return false;
        }
        return true;
    }
    bool skip(qsizetype n)
    {
        if (!need(n)) return false;
        m_pos += n;
        return true;
    }
    bool seek(qsizetype absolute)
    {
        if (m_failed || absolute < 0 || absolute > m_size) {
            m_failed = true;
            return false;
        }
        m_pos = absolute;
        return true;
    }

    std::uint8_t u8() { return std::uint8_t(readLE(1)); }
    std::uint16_t u16() { return std::uint16_t(readLE(2)); }
    std::uint32_t u32() { return std::uint32_t(readLE(4)); }
    std::uint64_t u64() { return readLE(8); }
    std::int8_t i8() { return std::int8_t(u8()); }
    std::int16_t i16() { return std::int16_t(u16()); }
    std::int32_t i32() { return std::int32_t(u32()); }
    std::int64_t i64() { return std::int64_t(u64()); }
    std::uint16_t u16be() { return std::uint16_t(readBE(2)); }
    std::uint32_t u32be() { return std::uint32_t(readBE(4)); }
    float f32()
    {
        const std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    double f64()
    {
        const std::uint64_t v = u64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Copies `n` bytes; an empty array (and the error flag) when they are not there.
    QByteArray bytes(qsizetype n)
    {
        if (!need(n)) return {};
        QByteArray b(m_data + m_pos, n);
        m_pos += n;
        return b;
    }
    bool read(void* dst, qsizetype n)
    {
        if (!need(n)) return false;
        std::memcpy(dst, m_data + m_pos, size_t(n));
        m_pos += n;
        return true;
    }

private:
    std::uint64_t readLE(int n)
    {
        if (!need(n)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint64_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += n;
        return v;
    }
    std::uint64_t readBE(int n)
    {
        if (!need(n)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(m_data[m_pos + i]);
        m_pos += n;
        return v;
    }

    const char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// Appends little- and big-endian values to a QByteArray.
class TByteWriter {
public:
    explicit TByteWriter(QByteArray& out) : m_out(out) {}

    void u8(std::uint8_t v) { m_out.append(char(v)); }
    void u16(std::uint16_t v) { writeLE(v, 2); }
    void u32(std::uint32_t v) { writeLE(v, 4); }
    void u64(std::uint64_t v) { writeLE(v, 8); }
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void i64(std::int64_t v) { u64(std::uint64_t(v)); }
    void u16be(std::uint16_t v) { writeBE(v, 2); }
    void u32be(std::uint32_t v) { writeBE(v, 4); }
    void f32(float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void f64(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        u64(v);
    }
    void bytes(const QByteArray& b) { m_out.append(b); }
    void bytes(const void* p, qsizetype n) { m_out.append(static_cast<const char*>(p), n); }
    void zeros(qsizetype n) { m_out.append(n, '\0'); }

private:
    void writeLE(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i) m_out.append(char((v >> (8 * i)) & 0xFF));
    }
    void writeBE(std::uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) m_out.append(char((v >> (8 * i)) & 0xFF));
    }
    QByteArray& m_out;
};
