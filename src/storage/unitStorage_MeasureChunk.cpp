/*
 * Supplies the fallback behaviour of a stored object and the bundle that runs several of them as
 * one. Update and cache calls raise an error carrying the virtual ClassName, so the text names the
 * concrete class. The bundle forwards save, load and dump to its items in the order they were
 * added, and keeps plain pointers, so the items must outlive it or be cleared from it first.
 */
#include "unitStorage_MeasureChunk.h"

#include "unitCore_CP1251.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

// ---- TMeasureChunk ------------------------------------------------------------------------------

void TMeasureChunk::UpdateStorage(TStorage&)
{
    throw EMeasureChunkError(QStringLiteral("TMeasureChunk.UpdateStorage not override for ") + ClassName());
}

int TMeasureChunk::ToCache(TIniFile&)
{
    throw EMeasureChunkError(QStringLiteral("TMeasureChunk.ToCache not override for ") + ClassName());
}

int TMeasureChunk::FromCache(TIniFile&)
{
    throw EMeasureChunkError(QStringLiteral("TMeasureChunk.FromCache not override for ") + ClassName());
}

bool TMeasureChunk::Dump(const QString& fileName)
{
    return storage::AppendDumpText(fileName, QStringLiteral("Not override method TMeasureChunk.Dump for ") +
                                                 ClassName() + QLatin1Char('\n'));
}

// ---- TMeasureVide -------------------------------------------------------------------------------

void TMeasureVide::Add(TMeasureChunk* item)
{
    // A null is dropped here, which lets the loops below call each item without a check.
    if (item) m_items.push_back(item);
}

TMeasureChunk* TMeasureVide::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)];
}

int TMeasureVide::SaveToStorage(TStorage& storage)
{
    // Items before the failing one have already added their chunks; nothing is rolled back here,
    // so the caller must discard the container on a non-zero result.
    for (TMeasureChunk* item : m_items)
        if (const int rc = item->SaveToStorage(storage); rc != 0) return rc;
    return 0;
}

int TMeasureVide::LoadFromStorage(TStorage& storage)
{
    for (TMeasureChunk* item : m_items)
        if (const int rc = item->LoadFromStorage(storage); rc != 0) return rc;
    return 0;
}

bool TMeasureVide::Dump(const QString& fileName)
{
    bool ok = true;
    // The item's Dump stands left of &&, so one failure does not keep the later items from being
    // dumped.
    for (TMeasureChunk* item : m_items) ok = item->Dump(fileName) && ok;
    return ok;
}

// ---- dump helpers -------------------------------------------------------------------------------

namespace storage {

bool AppendDumpText(const QString& fileName, const QString& text)
{
    if (fileName.isEmpty()) return false;
    // A diagnostic log: appended to, never rewritten, so no temporary file is needed.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = cp1251::encode(text);
    // Compared with the encoded size, not the text length; a short write counts as failure.
    if (file.write(bytes) != bytes.size()) return false;
    return file.flush();
}

QString DumpFrame(const QString& className, const QStringList& lines)
{
    QString out = QStringLiteral("*--- ") + className + QStringLiteral("\n|\n");
    for (const QString& line : lines) out += line + QLatin1Char('\n');
    // "TMeasureVide" has 12 characters, so 4 + 12 dashes follow the star and both frame lines are
    // 17 wide.
    out += QStringLiteral("|\n*----") + QString(std::max<qsizetype>(1, className.size()), QLatin1Char('-')) +
           QStringLiteral("\n\n");
    return out;
}

}  // namespace storage
