#include "unitStorage_Stream.h"

#include <algorithm>
#include <cstring>

qsizetype TMemoryStream::Write(const void* bytes, qsizetype count)
{
    if (bytes == nullptr || count <= 0) return 0;
    const char* src = static_cast<const char*>(bytes);
    if (m_pos == m_data.size()) {
        m_data.append(src, count);
    } else {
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
    QByteArray out = m_data.mid(m_pos, n);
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
    const qsizetype at = m_data.size();
    m_data.resize(at + count);
    return m_data.data() + at;
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_pos = 0;
}

void TMemoryStream::SetBytes(QByteArray bytes)
{
    m_data = std::move(bytes);
    m_pos = 0;
}
