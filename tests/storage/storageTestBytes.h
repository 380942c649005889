#pragma once
// Builders of container and series bytes for the storage tests.
#include "unitCore_Bytes.h"

#include <QByteArray>
#include <QStringBuilder>

#include <cstdint>

namespace storagetest {

// A container header: signature, record length, Stamp, Kind, zero padding up to `total` bytes
// (total below 14 cuts the header itself).
inline QByteArray header(std::uint16_t recordLength = 10, std::uint32_t stamp = 0x11223344u,
                         std::uint32_t kind = 0xA1B2C3D4u, int total = 1024, const char* signature = "MSDF")
{
    QByteArray h;
    TByteWriter w(h);
    w.bytes(signature, 4);
    w.u16(recordLength);
    w.u32(stamp);
    w.u32(kind);
    if (h.size() < total) w.zeros(total - h.size());
    return h.left(total);
}

inline QByteArray chunkHead(std::int32_t id, std::int32_t size)
{
    QByteArray b;
    TByteWriter w(b);
    w.i32(id);
    w.i32(size);
    return b;
}

inline QByteArray chunk(std::int32_t id, const QByteArray& data) { return QByteArray(chunkHead(id, std::int32_t(data.size())) + data); }

// A series chunk's content: the head with the given HeaderSize (extra head bytes are 0xEE), then
// the point bytes.
inline QByteArray seriesData(std::int32_t headerSize, std::uint32_t master, std::uint32_t model, std::uint32_t locale,
                             std::int32_t dataType, std::int32_t pointCount, const QByteArray& points = {})
{
    QByteArray b;
    TByteWriter w(b);
    w.i32(headerSize);
    w.u32(master);
    w.u32(model);
    w.u32(locale);
    w.i32(dataType);
    w.i32(pointCount);
    w.i64(0x00FFFFFFFFFFFFFFLL);
    w.i64(0);
    w.i32(0x7FFFFFFF);
    w.i32(0);
    if (headerSize > 44) b.append(QByteArray(headerSize - 44, char(0xEE)));
    return QByteArray(b + points);
}

}  // namespace storagetest
