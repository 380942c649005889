#pragma once
// TMemoryStream: a growable in-memory byte buffer with its own read/write position.
// Chunk data, series points and raw gauge images are held in one. Reads never run past the end and
// the position never leaves 0..Size, so a stream is always consistent whatever was asked of it.
#include <QByteArray>

#include <cstdint>
#include <memory>

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes) : m_data(std::move(bytes)) {}

    // Writes `count` bytes at the position (overwriting, then growing), moves the position past
    // them and returns the number written (0 for a null pointer or a count below 1).
    qsizetype Write(const void* bytes, qsizetype count);
    qsizetype Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Reads up to `count` bytes from the position; returns how many were read.
    qsizetype Read(void* buffer, qsizetype count);
    // The next `count` bytes from the position (fewer at the end); the position moves past them.
    QByteArray ReadBytes(qsizetype count);

    // Moves the position; values outside 0..Size are clamped.
    void Seek(qsizetype position);
    void SeekToEnd() { m_pos = m_data.size(); }
    qsizetype Position() const { return m_pos; }
    qsizetype Size() const { return m_data.size(); }
    qsizetype Remaining() const { return m_data.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    // Empties the stream: size 0, position 0.
    void Clear();
    // Replaces the content; the position goes to 0.
    void SetBytes(QByteArray bytes);
    // Makes the content `count` bytes of `owner` from `offset` (clamped to owner), position 0,
    // without copying them: the stream shares owner's buffer and keeps it alive, and the first
    // write copies the bytes out (copy on write). An owner that does not own its bytes
    // (fromRawData) is copied, as its lifetime is unknown.
    void ShareBytes(const QByteArray& owner, qsizetype offset, qsizetype count);
    // The same for `count` bytes of another stream's content from `offset`: a view, whether that
    // stream owns its bytes or itself views a shared buffer or a mapped file, kept alive the same way.
    void ShareBytes(const TMemoryStream& from, qsizetype offset, qsizetype count);
    // Makes the content `count` bytes at `data`, position 0, without copying them: `keep` holds
    // them alive and unchanged (a read-only file mapping) for as long as any stream views them;
    // the first write copies them out.
    void ViewBytes(const char* data, qsizetype count, std::shared_ptr<const void> keep);
    void Reserve(qsizetype capacity)
    {
        ownBytes();
        m_data.reserve(capacity);
    }
    // Grows the content by `count` bytes at its end and returns where they start, for the caller to
    // fill in place (their value is unspecified until written); the position stays. Null for a
    // count below 1.
    char* Extend(qsizetype count);

    // The whole content, independent of the position. After ShareBytes it is a view on the shared
    // buffer: a copy of it is valid only while this stream holds the content.
    const QByteArray& Bytes() const { return m_data; }
    const char* ConstData() const { return m_data.constData(); }

private:
    // Copies shared content into a buffer of the stream's own before it is changed.
    void ownBytes();

    QByteArray m_data;
    qsizetype m_pos = 0;
    QByteArray m_owner;  // the shared buffer m_data points into after ShareBytes, else empty
    std::shared_ptr<const void> m_keep;  // what keeps viewed bytes alive after ViewBytes, else null
};
