/*
 * Keeps a byte buffer that is either the stream's own or a view of memory held alive by m_owner (a
 * reference-counted array) or m_keep (a shared handle). Writing and extending go through ownBytes
 * first, which turns a view into a private copy, so viewed memory is not modified. Sharing from a
 * stream that is itself a view passes on its holder, so views do not chain. Replacing the content
 * returns the position to 0.
 */
#include "unitStorage_Stream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::ownBytes()
{
    if (m_owner.isEmpty() && !m_keep) return;
    // The copy is made while the holders still keep the source alive; releasing them first could
    // leave m_data pointing at freed memory.
    m_data = QByteArray(m_data.constData(), m_data.size());
    m_owner.clear();
    m_keep.reset();
}

qsizetype TMemoryStream::Write(const void* bytes, qsizetype count)
{
    if (bytes == nullptr || count <= 0) return 0;
    ownBytes();
    const char* src = static_cast<const char*>(bytes);
    if (m_pos == m_data.size()) {
        m_data.append(src, count);
    } else {
        // Only the part over existing bytes is copied in place: with size 10, position 8 and count
        // 5, 2 bytes are overwritten, 3 are appended and the position becomes 13.
        const qsizetype overlap = std::min(count, m_data.size() - m_pos);
        std::memcpy(m_data.data() + m_pos, src, size_t(overlap));
        if (overlap < count) m_data.append(src + overlap, count - overlap);
    }
    m_pos += count;
    return count;
}

qsizetype TMemoryStream::Read(void* buffer, qsizetype count)
{
    if (buffer == nullptr || count <= 0) return 0;
    const qsizetype n = std::min(count, Remaining());
    if (n <= 0) return 0;
    std::memcpy(buffer, m_data.constData() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

QByteArray TMemoryStream::ReadBytes(qsizetype count)
{
    if (count <= 0) return {};
    const qsizetype n = std::min(count, Remaining());
    if (n <= 0) return {};
    // Always a copy of its own: a view on a shared buffer must not outlive the stream.
    QByteArray out(m_data.constData() + m_pos, n);
    m_pos += n;
    return out;
}

void TMemoryStream::Seek(qsizetype position)
{
    m_pos = std::clamp<qsizetype>(position, 0, m_data.size());
}

char* TMemoryStream::Extend(qsizetype count)
{
    if (count <= 0) return nullptr;
    ownBytes();
    const qsizetype at = m_data.size();
    m_data.resize(at + count);
    return m_data.data() + at;
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_owner.clear();
    m_keep.reset();
    m_pos = 0;
}

void TMemoryStream::SetBytes(QByteArray bytes)
{
    m_data = std::move(bytes);
    m_owner.clear();
    m_keep.reset();
    m_pos = 0;
}

void TMemoryStream::ShareBytes(const QByteArray& owner, qsizetype offset, qsizetype count)
{
    offset = std::clamp<qsizetype>(offset, 0, owner.size());
    // With the offset clamped first, the upper bound cannot be negative: 100 bytes, offset 90 and
    // count 50 give a 10-byte view.
    count = std::clamp<qsizetype>(count, 0, owner.size() - offset);
    m_pos = 0;
    if (count == 0) {
        m_data.clear();
        m_owner.clear();
        m_keep.reset();
        return;
    }
    // The owner's buffer is held by reference count: it cannot be freed or changed under the
    // view (a write to any other holder detaches that holder).
    QByteArray keep = owner;
    // An array made by fromRawData has no reference count, so holding a copy of it would keep
    // nothing alive.
    if (!keep.data_ptr().isMutable()) {
        m_data = QByteArray(owner.constData() + offset, count);
        m_owner.clear();
        m_keep.reset();  // only now: `owner` may be a view this stream keeps alive
        return;
    }
    // `owner` can be this stream's own m_data, which this assignment replaces; from here on only
    // `keep` is used.
    m_data = QByteArray::fromRawData(keep.constData() + offset, count);
    m_owner = std::move(keep);
    m_keep.reset();
}

void TMemoryStream::ShareBytes(const TMemoryStream& from, qsizetype offset, qsizetype count)
{
    if (!from.m_keep && from.m_owner.isEmpty()) {
        ShareBytes(from.m_data, offset, count);
        return;
    }
    offset = std::clamp<qsizetype>(offset, 0, from.Size());
    count = std::clamp<qsizetype>(count, 0, from.Size() - offset);
    if (count == 0) {
        Clear();
        return;
    }
    // Taken before anything of this stream changes: `from` may be this stream.
    QByteArray owner = from.m_owner;
    std::shared_ptr<const void> keep = from.m_keep;
    m_data = QByteArray::fromRawData(from.m_data.constData() + offset, count);
    m_owner = std::move(owner);
    m_keep = std::move(keep);
    m_pos = 0;
}

void TMemoryStream::ViewBytes(const char* data, qsizetype count, std::shared_ptr<const void> keep)
{
    // Without a holder nothing guarantees the bytes' lifetime, so the stream is emptied instead of
    // viewing them.
    if (data == nullptr || count <= 0 || !keep) {
        Clear();
        return;
    }
    m_data = QByteArray::fromRawData(data, count);
    m_owner.clear();
    m_keep = std::move(keep);
    m_pos = 0;
}
