/*
 * Keeps the built-in texts in one process-wide hash, with a mutex held for each registration and
 * lookup.
 */
#include "unitCore_StringTable.h"

#include <QHash>
#include <QMutex>

namespace {

struct Table {
    QMutex lock;
    QHash<int, QString> texts;
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

void RegisterBuiltinStrings(std::span<const TStringEntry> entries)
{
    Table& t = table();
    QMutexLocker guard(&t.lock);
    for (const TStringEntry& e : entries) t.texts.insert(e.number, QString::fromUtf8(e.text));
}

QString BuiltinString(int number)
{
    Table& t = table();
    QMutexLocker guard(&t.lock);
    // An unknown number gives an empty string; HasBuiltinString() tells that from an empty text.
    return t.texts.value(number);
}

bool HasBuiltinString(int number)
{
    Table& t = table();
    QMutexLocker guard(&t.lock);
    return t.texts.contains(number);
}
