/*
 * Keeps a tree of locations in memory and one INI file per level on disk. Load and Add both enter
 * locations through attach, which puts each node in the tree and in m_byGuid, the per-level index
 * of raw pointers to the same nodes. Add and Update change the tree first and then save, undoing
 * the change in the tree when the save fails. SetPlace has to come first: with an empty directory
 * Load finds nothing to read and a save fails. Levels count from 1 and the arrays from 0, hence
 * the many level - 1.
 */
#include "unitLocation_Store.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_FileLock.h"
#include "unitCore_IniFile.h"
#include "unitCore_SystemLog.h"
#include "unitLocation_Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <limits>

namespace {
constexpr std::uint32_t kLogCode = 0x80120001;
const QString kCommon = QStringLiteral("common");

// Nothing in a caption may add a line to the file; the tree keeps what the file will hold.
QString oneLine(QString text)
{
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
}  // namespace

QString locstore::SaveFailedText() { return locstrings::Text(locstrings::kSaveFailed, "Не удалось сохранить данные"); }

void locstore::Log(const QString& text)
{
    if (auto log = GetSystemLog()) log->Write(kLogCode, text);
}

TEGUID locstore::FreshGUID()
{
    const QUuid u = QUuid::createUuid();
    return TEGUID(u.data1, u.data2, u.data3,
                  {u.data4[0], u.data4[1], u.data4[2], u.data4[3], u.data4[4], u.data4[5], u.data4[6], u.data4[7]});
}

QString locstore::GuidText(const TEGUID& guid)
{
    const QString braced = guid.toString();
    return braced.mid(1, braced.size() - 2);
}

std::optional<TEGUID> locstore::ParseGuidText(const QString& text)
{
    const QString t = text.trimmed();
    // 32 hex digits and four hyphens make 36 characters; a text that already has its braces is 38
    // long and is refused.
    if (t.size() != 36) return std::nullopt;
    return TEGUID::fromString(QLatin1Char('{') + t + QLatin1Char('}'));
}

// The index is sized from m_levels, not from the parameter, which is empty after the move; this
// relies on m_levels being declared before m_byGuid.
TLocationStore::TLocationStore(std::vector<TLocationLevel> levels, Factory factory)
    : m_levels(std::move(levels)), m_factory(std::move(factory)), m_byGuid(m_levels.size())
{
}

void TLocationStore::SetPlace(const QString& directory, const QString& extension)
{
    m_directory = directory;
    m_extension = extension;
}

QString TLocationStore::FileName(int level) const
{
    // Load skips a level whose path is empty, while saveLevel counts it as a failure.
    if (m_directory.isEmpty()) return {};
    return QDir(m_directory).filePath(Level(level).file + QLatin1Char('.') + m_extension);
}

QString TLocationStore::CheckID(int level, std::uint32_t id) const
{
    // Has to come first, as Level() indexes the vector without a check of its own.
    if (level < 1 || level > Levels()) return QStringLiteral("неизвестный уровень %1").arg(level);
    // 16 777 216 is 0x01000000, which reads as letter 1 and number 0; a level without letters
    // therefore refuses it as too large.
    const int letter = int(id >> 24);
    // A number above 16 777 215 would have run into the letter byte.
    if (!Level(level).showLetter && letter != 0)
        return QStringLiteral("Номер больше %1").arg(locletter::kMaxNumber);
    if (letter > locletter::kCount) return QStringLiteral("Номер больше %1 или неизвестная буква").arg(locletter::kMaxNumber);
    return {};
}

// Follows the parents' GUIDs down from the root, then makes the node and enters it in tree and
// index. With fresh (Add) a zero GUID is replaced by a new one; without it (Load) it is refused.
// Every refusal comes before the factory call, so a failed attach leaves the tree as it was.
TLocation* TLocationStore::attach(int level, const TLocationPart* parts, bool fresh, QString* why)
{
    auto fail = [&](const QString& text) -> TLocation* {
        if (why) *why = text;
        return nullptr;
    };
    if (level < 1 || level > Levels() || !parts) return fail(QStringLiteral("неизвестный уровень %1").arg(level));
    TLocation* parent = &m_root;
    for (int l = 1; l < level; ++l) {
        parent = child(parent, l, parts[l - 1].GUID);
        if (!parent) return fail(QStringLiteral("не найден %1 {%2}").arg(Level(l).name, locstore::GuidText(parts[l - 1].GUID)));
    }
    const TLocationPart& part = parts[level - 1];
    TEGUID guid = part.GUID;
    if (guid.isNull()) {
        if (!fresh) return fail(QStringLiteral("пустой GUID"));
        // Draws again as long as the level already holds the GUID, since the index can keep just
        // one location per GUID.
        do guid = locstore::FreshGUID();
        while (m_byGuid[size_t(level - 1)].contains(guid));
    }
    if (m_byGuid[size_t(level - 1)].contains(guid))
        return fail(QStringLiteral("GUID {%1} уже есть на уровне %2").arg(locstore::GuidText(guid), Level(level).name));
    std::unique_ptr<TLocation> made = m_factory(level, parent);
    TDictItem& item = made->Item;
    item.LevelName = Level(level).name;
    item.ShowLetter = Level(level).showLetter;
    item.GUID = guid;
    item.ID = part.ID;
    item.Caption = oneLine(part.Caption);
    item.Description = oneLine(part.Description);
    // Ownership goes to the parent and made is empty from here on, so the index takes the pointer
    // Adopt returns.
    TLocation* added = parent->Adopt(std::move(made));
    m_byGuid[size_t(level - 1)].insert(guid, added);
    return added;
}

void TLocationStore::detach(TLocation* location)
{
    // The index entry goes first because it is found by the location's own GUID: Release hands
    // back the owning pointer, which is dropped here, and that destroys the location with its
    // children.
    m_byGuid[size_t(location->Level() - 1)].remove(location->Item.GUID);
    if (TLocation* parent = location->Parent()) parent->Release(location);
}

TLocation* TLocationStore::Add(int level, const TLocationPart* parts)
{
    m_error.clear();
    // Missing parts count as ID 0 here, which passes; attach then refuses them.
    if (const QString bad = CheckID(level, parts ? parts[level - 1].ID : 0); !bad.isEmpty()) {
        m_error = bad;
        return nullptr;
    }
    QString why;
    TLocation* added = attach(level, parts, true, &why);
    if (!added) {
        m_error = why;
        return nullptr;
    }
    if (!save(added)) {
        detach(added);
        return nullptr;
    }
    return added;
}

bool TLocationStore::Update(int level, const TLocationPart* parts)
{
    m_error.clear();
    // The GUIDs only serve to find the location, so an Update can neither move it to another
    // parent nor give it another GUID.
    TLocation* found = Find(level, parts);
    if (!found) {
        m_error = QStringLiteral("место не найдено");
        return false;
    }
    const TLocationPart& part = parts[level - 1];
    if (const QString bad = CheckID(level, part.ID); !bad.isEmpty()) {
        m_error = bad;
        return false;
    }
    // A copy of the whole item, taken before the first change, so that a failed save can put it
    // back.
    const TDictItem before = found->Item;
    found->Item.ID = part.ID;
    found->Item.Caption = oneLine(part.Caption);
    found->Item.Description = oneLine(part.Description);
    if (!save(found)) {
        found->Item = before;
        return false;
    }
    return true;
}

TLocation* TLocationStore::Find(int level, const TLocationPart* parts) const
{
    if (level < 1 || level > Levels() || !parts) return nullptr;
    const TLocation* node = &m_root;
    // Stops at the first level that is not found, so a wrong parent GUID gives none even when the
    // last GUID exists elsewhere.
    for (int l = 1; l <= level && node; ++l) node = child(node, l, parts[l - 1].GUID);
    return const_cast<TLocation*>(node);
}

TLocation* TLocationStore::child(const TLocation* parent, int level, const TEGUID& guid) const
{
    // GUIDs are unique at a level: the one location with it is the child when its parent is.
    TLocation* found = m_byGuid[size_t(level - 1)].value(guid, nullptr);
    return found && found->Parent() == parent ? found : nullptr;
}

TLocation* TLocationStore::FindGUID(int level, const TEGUID& guid) const
{
    if (level < 1 || level > Levels()) return nullptr;
    return m_byGuid[size_t(level - 1)].value(guid, nullptr);
}

void TLocationStore::collect(const TLocation& node, int level, std::vector<const TLocation*>& out) const
{
    // Goes no deeper than the wanted level: for level 2 it passes through the level 1 nodes and
    // takes their children, in tree order.
    for (const auto& c : node.Children()) {
        if (c->Level() == level) out.push_back(c.get());
        else if (c->Level() < level) collect(*c, level, out);
    }
}

std::vector<const TLocation*> TLocationStore::ResolveIds(const std::vector<std::uint32_t>& ids) const
{
    // The result is as long as ids; entries beyond the last level stay null.
    std::vector<const TLocation*> chain(ids.size(), nullptr);
    const TLocation* above = &m_root;
    for (size_t i = 0; i < ids.size() && int(i) < Levels(); ++i) {
        const std::uint32_t id = ids[i];
        const TLocation* found = nullptr;
        if (id != 0) {
            if (above)
                for (const auto& c : above->Children())
                    if (c->Item.ID == id) {
                        found = c.get();
                        break;
                    }
            // IDs, unlike GUIDs, may repeat within a level, so the first match in tree order wins.
            // The chain may join locations that are not parent and child.
            if (!found) {
                std::vector<const TLocation*> all;
                collect(m_root, int(i) + 1, all);
                for (const TLocation* l : all)
                    if (l->Item.ID == id) {
                        found = l;
                        break;
                    }
            }
        }
        chain[i] = found;
        // A miss clears the parent for the next level: with IDs 5, 0, 7 the second entry is null
        // and 7 is sought among all locations of level 3.
        above = found;
    }
    return chain;
}

bool TLocationStore::Load()
{
    // Empty the tree (children first, then the index).
    while (m_root.Count() > 0) m_root.Release(m_root.Child(m_root.Count() - 1));
    // The nodes are already destroyed, so these pointers must go before attach looks anything up;
    // location pointers a caller kept from before the Load are dead too.
    for (auto& index : m_byGuid) index.clear();
    m_error.clear();

    int loaded = 0;
    // Rising order matters, because attach needs the parents in the tree before their children.
    for (int level = 1; level <= Levels(); ++level) {
        const QString path = FileName(level);
        if (path.isEmpty()) continue;
        TIniFile ini;
        if (!ini.Load(path)) {
            locstore::Log(QStringLiteral("Locations: cannot read %1").arg(path));
            continue;
        }
        const QString prefix = Level(level).file + QLatin1Char('-');
        int seen = 0;
        for (const QString& section : ini.ReadSections()) {
            // Passes over "common" and whatever else does not belong to this level.
            if (!section.startsWith(prefix, Qt::CaseInsensitive)) continue;
            // Dropped sections count as well; the 10001st matching one ends the reading of this
            // file.
            if (++seen > kMaxSectionsPerFile) {
                locstore::Log(QStringLiteral("Locations: %1 holds more than %2 sections; the rest is not read").arg(path).arg(kMaxSectionsPerFile));
                break;
            }
            auto drop = [&](const QString& why) {
                locstore::Log(QStringLiteral("Locations: [%1] in %2 dropped: %3").arg(section, path, why));
            };
            std::vector<TLocationPart> parts(size_t(level), TLocationPart{});
            const std::optional<TEGUID> guid = locstore::ParseGuidText(section.mid(prefix.size()));
            if (!guid || guid->isNull()) {
                drop(QStringLiteral("GUID is not readable"));
                continue;
            }
            parts[size_t(level - 1)].GUID = *guid;
            bool parentsRead = true;
            for (int l = 1; l < level; ++l) {
                const std::optional<TEGUID> p = locstore::ParseGuidText(ini.ReadString(section, Level(l).parentKey));
                if (!p) {
                    parentsRead = false;
                    break;
                }
                parts[size_t(l - 1)].GUID = *p;
            }
            if (!parentsRead) {
                drop(QStringLiteral("parent GUID is not readable"));
                continue;
            }
            const long long id = ini.ReadInt64(section, QStringLiteral("ID"), 0);
            // Takes the signed form that saveLevel writes as well as the unsigned one: -1 and
            // 4294967295 both become 0xFFFFFFFF.
            if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::uint32_t>::max()) {
                drop(QStringLiteral("ID out of range"));
                continue;
            }
            TLocationPart& own = parts[size_t(level - 1)];
            own.ID = std::uint32_t(id);
            own.Caption = ini.ReadString(section, QStringLiteral("Caption"));
            own.Description = ini.ReadString(section, QStringLiteral("Description"));
            QString why;
            // Of two sections with the same GUID the first read stays and the later one is
            // dropped.
            if (!attach(level, parts.data(), false, &why)) {
                drop(why);
                continue;
            }
            ++loaded;
        }
    }
    // Every Add writes the files; loading writes them once, to the same effect.
    if (loaded > 0 && !Save()) return false;
    return true;
}

bool TLocationStore::Save() { return save(nullptr); }

bool TLocationStore::save(const TLocation* only)
{
    const std::uint32_t now = devicetime::nowDevice();
    bool ok = true;
    // saveLevel stands before && so that a failure at one level does not keep the following levels
    // from being written.
    for (int level = 1; level <= Levels(); ++level) ok = saveLevel(level, now, only) && ok;
    if (!ok) m_error = locstore::SaveFailedText();
    return ok;
}

bool TLocationStore::saveLevel(int level, std::uint32_t now, const TLocation* only)
{
    const QString path = FileName(level);
    if (path.isEmpty()) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // From the read to the rename: no other writer's change falls in between.
    const TFileUpdateLock lock(path);
    TIniFile ini;
    // The old content is kept: sections of locations no longer in the tree stay.
    if (!ini.Load(path)) {
        // Going on after a failed read would write a file holding just the sections set below,
        // losing the rest.
        locstore::Log(QStringLiteral("Locations: cannot read %1 before writing it").arg(path));
        return false;
    }
    ini.WriteInteger(kCommon, QStringLiteral("save"), now);
    // The file as it is now keeps what the tree does not say anew: other writers' locations and
    // changes, and, for an Add or an Update, every location but the one changed.
    std::vector<const TLocation*> all;
    // When only one location changed, the files of the other levels get nothing but a new "save"
    // time.
    if (!only) collect(m_root, level, all);
    else if (only->Level() == level) all.push_back(only);
    const QString prefix = Level(level).file + QLatin1Char('-');
    for (const TLocation* l : all) {
        const QString section = prefix + locstore::GuidText(l->Item.GUID);
        std::vector<const TLocation*> parents;
        // Climbs to the root, which has level 0 and is left out, and inserts at the front so the
        // top level's key is written first. Load drops a section if one of these keys is
        // unreadable.
        for (const TLocation* p = l->Parent(); p && p->Level() > 0; p = p->Parent()) parents.insert(parents.begin(), p);
        for (const TLocation* p : parents) ini.WriteString(section, Level(p->Level()).parentKey, locstore::GuidText(p->Item.GUID));
        // Letter 1 with number 123 is stored as 16777339 (16777216 + 123); an ID from 0x80000000
        // up would appear as a negative number.
        ini.WriteInteger(section, QStringLiteral("ID"), std::int32_t(l->Item.ID));
        ini.WriteString(section, QStringLiteral("Caption"), l->Item.Caption);
        ini.WriteString(section, QStringLiteral("Description"), l->Item.Description);
    }
    if (!ini.UpdateFile()) {
        locstore::Log(QStringLiteral("Locations: cannot write %1").arg(path));
        return false;
    }
    return true;
}
