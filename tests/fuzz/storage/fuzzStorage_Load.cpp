// Fuzzes TStorage::Load with arbitrary file contents: every input must give a result code (no crash,
// no hang, no allocation beyond the file), and a loaded container must write back and read back to
// the same chunks.
#include "unitStorage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile()
{
    // A memory-backed folder when there is one: the file is rewritten for every input.
    static const QString dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path = dir + QStringLiteral("/fuzz_storage_load_%1.data").arg(getpid());
    static const struct Remover {
        ~Remover() { QFile::remove(path); }
    } remover;
    return path;
}

bool sameChunks(const TStorageChunkList& a, const TStorageChunkList& b)
{
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Get(i)->Id != b.Get(i)->Id || a.Get(i)->Bytes() != b.Get(i)->Bytes()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    {
        QFile f(scratchFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TStorage s;
    s.FileName = scratchFile();
    const int rc = s.Load();
    if (rc > 0 || rc < storagecode::kChunkHeadShort) std::abort();  // a code outside the table
    if (rc != storagecode::kOk) {
        if (s.Chunks.Count() != 0) std::abort();  // a failed load leaves the list empty
        return 0;
    }

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (s.WriteTo(out, s.Stamp) != storagecode::kOk) std::abort();
    out.close();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TStorage back;
    if (back.ReadFrom(in) != storagecode::kOk || back.Kind != s.Kind || back.Stamp != s.Stamp ||
        !sameChunks(back.Chunks, s.Chunks))
        std::abort();
    return 0;
}
