/*
 * Holds a scheme's tasks in an owning list, works out which file on disk belongs to the scheme,
 * and runs the edit, delete and check operations on it. Editing and checking go through hooks kept
 * in one static object, with fixed answers when a hook is not set. After an accepted edit or a
 * removal the scheme calls its own virtual Save, which the base class answers with an exception,
 * so a working scheme class has to override it, and NewQuery as well.
 */
#include "unitEmbedded_Sheme.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_IniFile.h"
#include "unitSchemes_Results.h"

#include <QDir>
#include <QFileInfo>

// ---- TEmbeddedQueryList ----------------------------------------------------------------------

int TEmbeddedQueryList::Add(std::unique_ptr<TEmbeddedQuery> query)
{
    // A null task is refused like one too many; the parameter owns the task, so returning here
    // frees it.
    if (!query || Count() >= m_capacity) return -1;
    // The owner is set before the move, because query is empty afterwards.
    query->SetOwner(m_owner);
    m_items.push_back(std::move(query));
    return Count() - 1;
}

// Matches by address. The tasks behind the removed one move up, so their numbers drop by one.
void TEmbeddedQueryList::Remove(TEmbeddedQuery* query)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == query) {
            m_items.erase(it);
            return;
        }
    }
}

void TEmbeddedQueryList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}

TEmbeddedQuery* TEmbeddedQueryList::Item(int index) const
{
    // ByNumber relies on this check: number 0 arrives as index -1 and yields null.
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)].get();
}

int TEmbeddedQueryList::NumberOf(const TEmbeddedQuery* query) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == query) return int(i) + 1;
    return -1;
}

// ---- TCustomEmbeddedSheme ---------------------------------------------------------------------

TCustomEmbeddedSheme::TCustomEmbeddedSheme()
    : ShemeUID(shemeguid::Fresh()),
      CreateTime(std::int32_t(devicetime::nowDevice())),
      FileName(shemeguid::Fresh().toString())
{
}

// With Folder "S", FileName "ab" and Extension "vl.escf" the exact path is "S/AB.VL.ESCF"; if the
// folder holds only "ab.vl.escf", the result is "S/ab.vl.escf".
QString TCustomEmbeddedSheme::FullPath() const
{
    QString name = FileName.toUpper();
    const QString ext = Extension.toUpper();
    if (!ext.isEmpty() && !FileName.contains(QLatin1Char('.') + ext)) name += QLatin1Char('.') + ext;

    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const QString exact = folder + name;

    // The file under the name it has on disk, whatever the case: a file system that ignores case
    // finds `exact` too, and would give the name back as asked.
    const QDir dir(Folder.isEmpty() ? QStringLiteral(".") : Folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    QString caseless;
    for (const QString& entry : entries) {
        // An exact match wins even after a caseless one was noted, so the loop does not stop at
        // the first caseless hit.
        if (entry == name) return exact;
        if (caseless.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0) caseless = folder + entry;
    }
    return caseless.isEmpty() ? exact : caseless;
}

bool TCustomEmbeddedSheme::ReadHeader()
{
    const QString path = FullPath();
    if (!QFileInfo(path).isFile()) return false;
    TIniFile ini;
    if (!ini.Load(path)) return false;
    const QString common = QStringLiteral("common");
    if (!ini.SectionExists(common)) return false;
    // Text that does not parse as an identifier gives the null GUID, and the library's LoadFolder
    // skips such a file.
    DeviceUID = TEGUID::fromString(ini.ReadString(common, QStringLiteral("DeviceUID"))).value_or(TEGUID());
    Name = ini.ReadString(common, QStringLiteral("Name"));
    Description = ini.ReadString(common, QStringLiteral("Description"));
    CreateTime = ini.ReadInteger(common, QStringLiteral("CreateTime"), 0);
    return true;
}

int TCustomEmbeddedSheme::Load() { throw EShemeError(QStringLiteral("TCustomEmbeddedSheme.Load not override")); }

int TCustomEmbeddedSheme::Save() { throw EShemeError(QStringLiteral("TCustomEmbeddedSheme.Save not override")); }

int TCustomEmbeddedSheme::DeleteStorage()
{
    throw EShemeError(QStringLiteral("TCustomEmbeddedSheme.DeleteStorage not override"));
}

// ---- editor hooks -----------------------------------------------------------------------------

namespace {
TShemeEditorHooks& hooks()
{
    // Built on first use, so hooks can be set even during static initialisation.
    static TShemeEditorHooks h;
    return h;
}
}  // namespace

void SetShemeEditorHooks(TShemeEditorHooks h) { hooks() = std::move(h); }
const TShemeEditorHooks& ShemeEditorHooks() { return hooks(); }

// ---- TEmbeddedSheme ---------------------------------------------------------------------------

TEmbeddedSheme::TEmbeddedSheme(int capacity) : m_queries(this, capacity) {}

void TEmbeddedSheme::CopyFrom(const TEmbeddedSheme&)
{
    throw EShemeError(QStringLiteral("TEmbeddedSheme.CopyFrom not override"));
}

TEmbeddedQuery* TEmbeddedSheme::NewQuery() { return nullptr; }

bool TEmbeddedSheme::EditQuery(TEmbeddedQuery* query, TEmbeddedQuery** created, int* saveCode)
{
    if (created) *created = nullptr;
    if (saveCode) *saveCode = shemecode::kOk;
    const bool isNew = query == nullptr;
    if (isNew) {
        // NewQuery hands back a task the list already owns, so the pointer stays raw and a cancel
        // has to remove it again.
        query = NewQuery();
        if (!query) return false;
        query->Reset();
    }
    const TShemeEditorHooks& h = ShemeEditorHooks();
    const bool ok = h.editQuery ? h.editQuery(*this, *query, isNew) : false;
    if (ok) {
        // A failed save keeps the edited task listed: the caller tells the operator, who may try again.
        const int code = Save();
        // The return value tells only that OK was pressed; a failed save shows in this code alone.
        if (saveCode) *saveCode = code;
        if (isNew && created) *created = query;
    } else if (isNew) {
        m_queries.Remove(query);
    }
    return ok;
}

int TEmbeddedSheme::DeleteQuery(TEmbeddedQuery* query)
{
    // The pointer is dead after this if the task was listed; Save runs either way.
    m_queries.Remove(query);
    return Save();
}

int TEmbeddedSheme::Check()
{
    const TShemeEditorHooks& h = ShemeEditorHooks();
    return h.check ? h.check(*this) : -1;
}

bool TEmbeddedSheme::SwapQueries(int, int) { return false; }

std::int64_t TEmbeddedSheme::MeasureCountEstimate() const { return 0; }

double TEmbeddedSheme::RemainingDaysEstimate(std::uint32_t) const { return 0; }
