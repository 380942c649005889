#pragma once
// TMeasureChunk: the base of every object that stores itself as chunks of a container, with a fixed
// set of virtual operations; TMeasureVide: an ordered bundle of such objects saved and loaded
// together.
#include "unitCore_IniFile.h"

#include <QString>

#include <stdexcept>
#include <vector>

class TStorage;

// Raised by the base operations a class has not provided; the caller's general error handling
// reports the message.
class EMeasureChunkError : public std::runtime_error {
public:
    explicit EMeasureChunkError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

class TMeasureChunk {
public:
    TMeasureChunk() = default;
    virtual ~TMeasureChunk() = default;
    TMeasureChunk(const TMeasureChunk&) = delete;
    TMeasureChunk& operator=(const TMeasureChunk&) = delete;

    // The class name shown in error texts and dumps; every subclass gives its own.
    virtual QString ClassName() const { return QStringLiteral("TMeasureChunk"); }

    // Appends own chunks to the container's chunk list; 0 on success.
    virtual int SaveToStorage(TStorage& storage) = 0;
    // Finds own chunks by Id and reads them; 0 on success.
    virtual int LoadFromStorage(TStorage& storage) = 0;
    // Rewrites own chunks in place in a loaded container. The base raises EMeasureChunkError.
    virtual void UpdateStorage(TStorage& storage);
    // Writes / reads own values to / from the measurement's INI cache. The base raises.
    virtual int ToCache(TIniFile& ini);
    virtual int FromCache(TIniFile& ini);
    // Appends a diagnostic text block to a text file (created if missing); false when the file
    // cannot be written. The base writes one line naming the class.
    virtual bool Dump(const QString& fileName);
};

// An ordered list of stored objects that it does not own.
class TMeasureVide : public TMeasureChunk {
public:
    QString ClassName() const override { return QStringLiteral("TMeasureVide"); }

    void Add(TMeasureChunk* item);
    int Count() const { return int(m_items.size()); }
    TMeasureChunk* Get(int index) const;
    void Clear() { m_items.clear(); }

    // Each item in list order; the first non-zero result stops and is returned.
    int SaveToStorage(TStorage& storage) override;
    int LoadFromStorage(TStorage& storage) override;
    // Dumps every item in order.
    bool Dump(const QString& fileName) override;

private:
    std::vector<TMeasureChunk*> m_items;
};

namespace storage {

// Appends text (cp1251) to a file, creating it when missing; false when it cannot be written.
bool AppendDumpText(const QString& fileName, const QString& text);
// The frame every dump uses: "*--- name", "|", the lines, "|", "*----" and a dash per character of
// the name (at least one), then an empty line.
QString DumpFrame(const QString& className, const QStringList& lines);

}  // namespace storage
