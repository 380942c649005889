#pragma once
// TLocationStore: one location tree of N levels with its INI files (the engine under both
// location managers).
//
// Files: one per level, <Directory>/<file>.<Extension>; section "common" key "save" (device time of
// the writing), then one section "<file>-<GUID without braces>" per location with the parents'
// GUIDs, "ID" (signed 32-bit), "Caption" and "Description". A file is written whole through a
// temporary file and a rename, over its content as it is at that moment: an Add or an Update writes
// only its own location's section, so what another writer (vorlane-cli, a second program) added
// or changed meanwhile stays; sections of locations the tree does not hold stay too. The read and
// the write of a file hold its update lock (unitCore_FileLock.h).
#include "unitLocation_Tree.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TLocationLevel {
    QString name;       // the item's level name: "Area", "Brush", ...
    QString file;       // file name and section prefix: "area", "brush", ...
    QString parentKey;  // the key naming a location of this level as a parent: "AreaG", ...
    bool showLetter = false;
};

class TLocationStore {
public:
    // Sections read from one file at most: a file with more is cut (and the cut logged), so a
    // hostile file cannot stall the start.
    static constexpr int kMaxSectionsPerFile = 10000;

    using Factory = std::function<std::unique_ptr<TLocation>(int level, TLocation* parent)>;
    TLocationStore(std::vector<TLocationLevel> levels, Factory factory);

    int Levels() const { return int(m_levels.size()); }
    const TLocationLevel& Level(int level) const { return m_levels[size_t(level - 1)]; }

    void SetPlace(const QString& directory, const QString& extension);
    QString Directory() const { return m_directory; }
    QString Extension() const { return m_extension; }
    QString FileName(int level) const;

    // Empties the tree and reads the files, parents first. A record that cannot be attached (no
    // parsable GUID, its parent missing, a GUID already used at its level) is dropped and logged.
    // When anything was read the files are written back once (normalised). Returns false only when
    // that write failed.
    bool Load();

    // Attaches the location of `level` described by parts[0..level-1] (parents by GUID, the new
    // one in parts[level-1]; a zero GUID gets a fresh one) and writes the files. None (with
    // LastError) when the level, parent, ID or GUID is refused; when the files cannot be written the
    // location is taken back out and none is returned.
    TLocation* Add(int level, const TLocationPart* parts);
    // Finds the location named by parts[0..level-1] and sets its ID, Caption and Description from
    // parts[level-1]; writes the files. False (with LastError) when not found, refused or not saved;
    // a failed save restores the old values.
    bool Update(int level, const TLocationPart* parts);
    TLocation* Find(int level, const TLocationPart* parts) const;
    // The location with that GUID at that level, anywhere in the tree.
    TLocation* FindGUID(int level, const TEGUID& guid) const;
    // The chain of locations a gauge's IDs name (ids[0] at level 1 ...): each level is looked up
    // under the one found above it first, then anywhere at its level; 0 or not found: none.
    std::vector<const TLocation*> ResolveIds(const std::vector<std::uint32_t>& ids) const;

    const TLocation& Root() const { return m_root; }
    QString LastError() const { return m_error; }

    // Writes every level's file with every location of the tree. False (LastError "Не удалось
    // сохранить данные") when one failed; the files already in place stay as they were.
    bool Save();

    // Why an ID is refused at a level (empty when it is fine).
    QString CheckID(int level, std::uint32_t id) const;

private:
    TLocation* attach(int level, const TLocationPart* parts, bool fresh, QString* why);
    void detach(TLocation* location);
    // Every level's file; the sections of every location, or of `only` alone.
    bool save(const TLocation* only);
    bool saveLevel(int level, std::uint32_t now, const TLocation* only);
    // The child of `parent` at `level` with that GUID, found through the level's index.
    TLocation* child(const TLocation* parent, int level, const TEGUID& guid) const;
    void collect(const TLocation& node, int level, std::vector<const TLocation*>& out) const;

    std::vector<TLocationLevel> m_levels;
    Factory m_factory;
    TLocationObject m_root{0, nullptr};
    std::vector<QHash<TEGUID, TLocation*>> m_byGuid;
    QString m_directory, m_extension, m_error;
};

namespace locstore {
// "Не удалось сохранить данные"
QString SaveFailedText();
// Writes one line to the program log (locations' code).
void Log(const QString& text);
TEGUID FreshGUID();
// The GUID text without braces (36 characters) and back; nullopt unless exactly that form.
QString GuidText(const TEGUID& guid);
std::optional<TEGUID> ParseGuidText(const QString& text);
}  // namespace locstore
