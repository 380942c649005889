/*
 * Keeps a gauge's tasks in memory and moves them between the scheme's INI file, a measurement's
 * storage chunks and the gauge's own task words. Each task is a query around one parameter record;
 * the encoding, checking and key layout of that record are left to zorvtask and shemefile. Load,
 * CopyFrom, AppendTaskRecord and the default creator add tasks through NewQuery, which stamps the
 * scheme's channel mask and respects the list's capacity. Save and the preview writer need Folder
 * and FileName set beforehand. The end of the code describes the two scheme kinds to the library
 * and fills it with ready one-task schemes.
 */
#include "unitEDevice_MFD_ZORV_Sheme.h"

#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Estimate.h"
#include "unitSchemes_Results.h"
#include "unitSchemes_Validate.h"

#include "unitCore_Bytes.h"
#include "unitCore_IniFile.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// ---- TEDeviceZORVQuery ------------------------------------------------------------------------

TQueryValidation TEDeviceZORVQuery::Validate(int groups) const
{
    // The check also gets the task's place in its scheme: its own number and the number of tasks.
    // A task without an owner is checked with a task count of 0.
    zorvtask::TValidateContext where;
    where.ownNumber = Number();
    where.taskCount = Owner() ? Owner()->Queries().Count() : 0;
    return zorvtask::Validate(Record, groups, where);
}

void TEDeviceZORVQuery::CopyFrom(const TEmbeddedQuery& source)
{
    // The type is checked before anything is assigned, so a foreign source throws and leaves this
    // task as it was.
    const auto* other = dynamic_cast<const TEDeviceZORVQuery*>(&source);
    if (!other) throw EShemeError(QStringLiteral("TEDeviceZORVQuery.CopyFrom. Unknown source"));
    Record = other->Record;
}

int TEDeviceZORVQuery::CopyFromRaw(const QByteArray& raw) { return zorvtask::ApplyRawImage(raw, Record); }

namespace {

// Chunk ids of a stored task, each with its field: 32-bit fields take 4 bytes, 16-bit ones 2.
template <class F>
void forEachStoredField(TEDeviceZORVQuery& q, F&& f)
{
    // Saving and loading both walk this one list, so an id and its field cannot drift apart. The
    // ids are the stored format: giving a field another id or integer width would make
    // measurements already stored load wrongly or not at all.
    TEDeviceZORVQueryRecord& r = q.Record;
    f(4001, q.ValidSensor);
    f(4002, r.Params.Measure);
    f(4003, r.Params.Write);
    f(4004, r.Params.Period);
    f(4005, r.Params.PeriodUOM);
    f(4006, r.Begin.Condition);
    f(4007, r.Begin.Time);
    f(4008, r.Begin.Sensor);
    f(4009, r.Begin.ValueT);
    f(4010, r.Begin.ValueTUOM);
    f(4011, r.Begin.ValueP);
    f(4012, r.Begin.ValuePUOM);
    f(4013, r.End.Condition);
    f(4014, r.End.Value);
    f(4015, r.End.ValueUOM);
    f(4016, r.End.QueryE);
    f(4017, r.End.Sensor);
    f(4018, r.End.ValueT);
    f(4019, r.End.ValueTUOM);
    f(4020, r.End.ValueP);
    f(4021, r.End.ValuePUOM);
}

// The overload chosen by the field's type decides the chunk width. Signed values pass through
// uint32 with their bits kept: -1 is written as FFFFFFFF and comes back as -1 through i32 in
// ChunkReader.
struct ChunkWriter {
    TStorage& storage;
    void operator()(std::int32_t id, std::int32_t& v) const { put(id, std::uint32_t(v), 4); }
    void operator()(std::int32_t id, std::uint32_t& v) const { put(id, v, 4); }
    void operator()(std::int32_t id, std::uint16_t& v) const { put(id, v, 2); }
    void put(std::int32_t id, std::uint32_t v, int width) const
    {
        QByteArray bytes;
        TByteWriter w(bytes);
        if (width == 2) w.u16(std::uint16_t(v));
        else w.u32(v);
        storage.Chunks.Add(id)->SetData(bytes);
    }
};

// Each value is read into a local first and assigned only if the reader is still ok, so an absent
// or too short chunk leaves the field at its former value instead of a partial one.
struct ChunkReader {
    TStorage& storage;
    void operator()(std::int32_t id, std::int32_t& v) const
    {
        if (const TStorageChunk* c = storage.Chunks.Find(id)) {
            TByteReader r(c->Bytes());
            const std::int32_t x = r.i32();
            if (r.ok()) v = x;
        }
    }
    void operator()(std::int32_t id, std::uint32_t& v) const
    {
        if (const TStorageChunk* c = storage.Chunks.Find(id)) {
            TByteReader r(c->Bytes());
            const std::uint32_t x = r.u32();
            if (r.ok()) v = x;
        }
    }
    void operator()(std::int32_t id, std::uint16_t& v) const
    {
        if (const TStorageChunk* c = storage.Chunks.Find(id)) {
            TByteReader r(c->Bytes());
            const std::uint16_t x = r.u16();
            if (r.ok()) v = x;
        }
    }
};

}  // namespace

int TEDeviceZORVQuery::SaveToStorage(TStorage& storage)
{
    forEachStoredField(*this, ChunkWriter{storage});
    return 0;
}

// Returns 0 even when chunks are absent. Fields without a chunk keep what the object held, so a
// reused query should be Reset first; Reset leaves ValidSensor alone, which only chunk 4001
// replaces here.
int TEDeviceZORVQuery::LoadFromStorage(TStorage& storage)
{
    forEachStoredField(*this, ChunkReader{storage});
    return 0;
}

// ---- TEDeviceZORVSheme ------------------------------------------------------------------------

TEDeviceZORVSheme::TEDeviceZORVSheme(const TEGUID& kindIdentifier, std::uint32_t channelMask)
    : TEmbeddedSheme(kCapacity), m_ownKind(kindIdentifier), m_channelMask(channelMask)
{
    // DeviceUID belongs to the base class and can be changed from outside; m_ownKind keeps the
    // accepted identifier apart from it, for Load to compare with and Save to write.
    DeviceUID = kindIdentifier;
}

int TEDeviceZORVSheme::Load()
{
    // The report starts afresh, so notes and counts of an earlier load do not mix with this one.
    m_lastLoad = TShemeLoadReport();
    const QString path = FullPath();
    // A missing file returns before the tasks are cleared, so the scheme in memory survives. Past
    // this point an unreadable file or a wrong kind leaves the task list empty, with name and
    // description still the old ones.
    if (!QFileInfo(path).isFile()) return m_lastLoad.code = shemecode::kFileMissing;

    Queries().Clear();
    TIniFile ini;
    if (!ini.Load(path)) return m_lastLoad.code = shemecode::kFileUnreadable;

    const QString common = shemefile::SectionCommon();
    m_lastLoad.header = ini.SectionExists(common);
    const std::optional<TEGUID> device = TEGUID::fromString(ini.ReadString(common, QStringLiteral("DeviceUID")));
    // A missing section, an identifier that does not parse and a foreign identifier all count as a
    // wrong kind; `device` is dereferenced only after it is known to hold a value.
    m_lastLoad.kindMatches = m_lastLoad.header && device && *device == m_ownKind;
    if (!m_lastLoad.kindMatches) return m_lastLoad.code = shemecode::kWrongKind;

    DeviceUID = *device;
    Name = ini.ReadString(common, QStringLiteral("Name"));
    Description = ini.ReadString(common, QStringLiteral("Description"));
    CreateTime = ini.ReadInteger(common, QStringLiteral("CreateTime"), 0);

    // Sections are numbered from 1 without gaps, and the first missing number ends the reading:
    // with sections 1, 2 and 4 only two tasks load.
    int number = 1;
    for (; ini.SectionExists(shemefile::SectionParams(number)); ++number) {
        // The walk goes on past the capacity just to count: 32 sections give 30 tasks and
        // tasksIgnored = 2.
        if (number > kCapacity) {
            ++m_lastLoad.tasksIgnored;
            continue;
        }
        auto* query = static_cast<TEDeviceZORVQuery*>(NewQuery());
        shemefile::ReadTask(ini, number, query->Record, &m_lastLoad.notes);
    }
    return m_lastLoad.code = shemecode::kOk;
}

int TEDeviceZORVSheme::Save()
{
    if (Folder.isEmpty() || FileName.isEmpty()) return shemecode::kNoFileName;
    QDir().mkpath(Folder);
    const QString path = FullPath();
    // The present file is read first and then altered, so whatever it holds beyond the keys and
    // sections touched below is carried into the new one.
    TIniFile ini;
    if (!ini.Load(path)) return shemecode::kFileUnreadable;
    ini.SetFileName(path);

    // Whatever the caller put into DeviceUID, the file gets the class's own kind, the only one
    // Load accepts.
    DeviceUID = m_ownKind;
    const QString common = shemefile::SectionCommon();
    ini.WriteString(common, QStringLiteral("DeviceUID"), m_ownKind.toString());
    ini.WriteString(common, QStringLiteral("Name"), Name);
    ini.WriteString(common, QStringLiteral("Description"), Description);
    ini.WriteInteger(common, QStringLiteral("CreateTime"), CreateTime);

    // Every task section goes, those past the capacity that a hand-made file may hold included.
    for (int n = 1; n <= Queries().Capacity() || ini.SectionExists(shemefile::SectionParams(n)); ++n)
        shemefile::EraseTask(ini, n);
    // Counted apart from the index so that a skipped task leaves no gap, at which Load would stop:
    // tasks at indexes 0 and 2 become sections 1 and 2.
    int number = 0;
    for (int i = 0; i < Queries().Count(); ++i) {
        const TEDeviceZORVQuery* query = Task(i);
        if (!query) continue;
        shemefile::WriteTask(ini, ++number, query->Record);
    }
    return ini.UpdateFile() ? shemecode::kOk : shemecode::kWriteFailed;
}

int TEDeviceZORVSheme::DeleteStorage()
{
    if (Folder.isEmpty() || FileName.isEmpty()) return shemecode::kNoFileName;
    const QString path = FullPath();
    const QFileInfo info(path);
    if (!info.isFile()) return shemecode::kFileMissing;
    // Only the last extension is replaced: "well.1.ini" becomes "well.1.del".
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".del");
    // QFile::rename does not overwrite an existing file, so an earlier ".del" of the same name has
    // to go first; just the latest deleted copy is kept.
    if (QFileInfo::exists(target)) QFile::remove(target);
    return QFile::rename(path, target) ? shemecode::kOk : shemecode::kRenameFailed;
}

// Copies the tasks only; name, description, file and kind stay. The new tasks take this scheme's
// channel mask from NewQuery, not the source's.
void TEDeviceZORVSheme::CopyFrom(const TEmbeddedSheme& source)
{
    const auto* other = dynamic_cast<const TEDeviceZORVSheme*>(&source);
    if (!other) throw EShemeError(QStringLiteral("TEDeviceZORVSheme.CopyFrom. Source is not TEDeviceZORVSheme"));
    // Without this return, Clear would empty the very list about to be copied.
    if (other == this) return;
    Queries().Clear();
    for (int i = 0; i < other->Queries().Count(); ++i) {
        const TEDeviceZORVQuery* from = other->Task(i);
        if (!from) continue;
        auto* query = static_cast<TEDeviceZORVQuery*>(NewQuery());
        if (!query) break;
        query->Record = from->Record;
    }
}

// The list owns the task afterwards and the caller gets a borrowed pointer. It is taken before the
// move, which empties `query`; a negative result from Add means nothing was appended, so the
// pointer must not be handed out.
TEmbeddedQuery* TEDeviceZORVSheme::NewQuery()
{
    auto query = std::make_unique<TEDeviceZORVQuery>(m_channelMask);
    TEDeviceZORVQuery* raw = query.get();
    return Queries().Add(std::move(query)) < 0 ? nullptr : raw;
}

bool TEDeviceZORVSheme::EditQuery(TEmbeddedQuery* query, TEmbeddedQuery** created, int* saveCode)
{
    // The mask is renewed before editing, whatever the task carried until then. A null query or
    // one of another class fails the cast and goes to the base unchanged.
    if (auto* own = dynamic_cast<TEDeviceZORVQuery*>(query)) own->ValidSensor = m_channelMask;
    return TEmbeddedSheme::EditQuery(query, created, saveCode);
}

// Numbers are 1-based, so number 1 is Task(0). Only the records change places; the query objects,
// and pointers to them, keep their positions.
bool TEDeviceZORVSheme::SwapQueries(int number1, int number2)
{
    TEDeviceZORVQuery* a = Task(number1 - 1);
    TEDeviceZORVQuery* b = Task(number2 - 1);
    if (!a || !b) return false;
    std::swap(a->Record, b->Record);
    return true;
}

std::int64_t TEDeviceZORVSheme::MeasureCountEstimate() const
{
    std::vector<const TEDeviceZORVQueryRecord*> records;
    for (int i = 0; i < Queries().Count(); ++i)
        if (const TEDeviceZORVQuery* q = Task(i)) records.push_back(&q->Record);
    return zorvtask::MeasureCount(records);
}

double TEDeviceZORVSheme::RemainingDaysEstimate(std::uint32_t freeBytes) const
{
    // The estimate rests on the first task alone; an empty scheme passes nullptr.
    const TEDeviceZORVQuery* first = Task(0);
    return zorvtask::RemainingDays(first ? &first->Record : nullptr, freeBytes);
}

TEDeviceZORVQuery* TEDeviceZORVSheme::Task(int index) const
{
    return dynamic_cast<TEDeviceZORVQuery*>(Queries().Item(index));
}

TEDeviceZORVQuery* TEDeviceZORVSheme::AppendTaskRecord(const TZORVTaskWords& words)
{
    auto* query = static_cast<TEDeviceZORVQuery*>(NewQuery());
    if (query) query->Record = zorvtask::Decode(words);
    return query;
}

// Reads the file anew on each call, so it shows what was last saved, not changes in memory.
bool TEDeviceZORVSheme::ReadPreview(int number, shemefile::TPreviewBox* box) const
{
    const QString path = FullPath();
    if (!QFileInfo(path).isFile()) return false;
    TIniFile ini;
    if (!ini.Load(path)) return false;
    return shemefile::ReadPreview(ini, number, box);
}

// Rewrites the file as it is on disk with just this box changed; unsaved task edits in memory are
// not written along.
int TEDeviceZORVSheme::WritePreview(int number, const shemefile::TPreviewBox& box)
{
    if (Folder.isEmpty() || FileName.isEmpty()) return shemecode::kNoFileName;
    const QString path = FullPath();
    TIniFile ini;
    if (!ini.Load(path)) return shemecode::kFileUnreadable;
    ini.SetFileName(path);
    shemefile::WritePreview(ini, number, box);
    return ini.UpdateFile() ? shemecode::kOk : shemecode::kWriteFailed;
}

// ---- kinds and defaults -----------------------------------------------------------------------

namespace {

template <class S>
TEmbeddedShemeIdentify makeKind(const TEGUID& id, const char* name, const char* description, std::uint32_t mask)
{
    TEmbeddedShemeIdentify kind;
    kind.Identifier = id;
    kind.Name = QString::fromUtf8(name);
    kind.Description = QString::fromUtf8(description);
    kind.ChannelMask = mask;
    // The lambda captures nothing: the class to build is fixed by S, and the kind arrives as an
    // argument at each call.
    kind.factory = [](const TEmbeddedShemeIdentify& k) -> std::unique_ptr<TEmbeddedSheme> {
        auto sheme = std::make_unique<S>();
        sheme->SetKind(&k);
        return sheme;
    };
    kind.createDefaults = &CreateDefaultShemes_ZORV;
    return kind;
}

}  // namespace

TEmbeddedShemeIdentify ShemeKind_ZORV_U()
{
    return makeKind<TEDeviceZORV_U_Sheme>(zorvkind::kWellhead, "М/Т Кервит устьевой",
                                          "Манометр-термометр Кервит устьевой", zorvchannel::kWellheadMask);
}

TEmbeddedShemeIdentify ShemeKind_ZORV_G()
{
    return makeKind<TEDeviceZORV_G_Sheme>(zorvkind::kDownhole, "М/Т Кервит глубинный",
                                          "Манометр-термометр Кервит глубинный", zorvchannel::kDownholeMask);
}

void RegisterShemeKinds_ZORV(IApplicationEmbeddedShemes& library)
{
    // Looking the identifier up first makes repeated registration harmless.
    if (!library.KindById(zorvkind::kWellhead)) library.RegisterKind(ShemeKind_ZORV_U());
    if (!library.KindById(zorvkind::kDownhole)) library.RegisterKind(ShemeKind_ZORV_G());
}

bool CreateDefaultShemes_ZORV(const TEmbeddedShemeIdentify& kind, IApplicationEmbeddedShemes& library)
{
    struct Default {
        const char* name;
        std::int32_t period;
        std::int32_t unit;
    };
    static constexpr Default kDefaults[] = {
        {"по 1 секунде все параметры", 1, timeunit::kSecond},
        {"по 5 секунд все параметры", 5, timeunit::kSecond},
        {"по 30 секунд все параметры", 30, timeunit::kSecond},
        {"по 1 минуте все параметры", 1, timeunit::kMinute},
        {"по 10 минут все параметры", 10, timeunit::kMinute},
        {"по 15 минут все параметры", 15, timeunit::kMinute},
    };
    if (!kind.factory) return false;
    // A failed save is remembered but the remaining defaults are still made, so false can mean
    // that some of them exist. A missing factory or one building another class ends the work at
    // once.
    bool allSaved = true;
    for (const Default& d : kDefaults) {
        std::unique_ptr<TEmbeddedSheme> sheme = kind.factory(kind);
        auto* zorv = dynamic_cast<TEDeviceZORVSheme*>(sheme.get());
        if (!zorv) return false;
        zorv->DeviceUID = kind.Identifier;
        zorv->Name = QString::fromUtf8(d.name);
        zorv->Description.clear();
        zorv->Folder = library.Folder();
        zorv->Extension = library.Extension();
        AppendContinuousTask_ZORV(*zorv, d.period, d.unit);
        if (zorv->Save() != shemecode::kOk) allSaved = false;
    }
    return allSaved;
}

TEDeviceZORVQuery* AppendContinuousTask_ZORV(TEDeviceZORVSheme& sheme, std::int32_t period, std::int32_t unit)
{
    auto* query = static_cast<TEDeviceZORVQuery*>(sheme.NewQuery());
    if (!query) return nullptr;
    TEDeviceZORVQueryRecord& r = query->Record;
    // Measure and Write both get the full mask: 120 = 8 + 16 + 32 + 64 for the wellhead kind, 248
    // with conductivity's 128 added for the downhole one.
    r.Params.Measure = std::int32_t(sheme.ChannelMask());
    r.Params.Write = std::int32_t(sheme.ChannelMask());
    r.Params.Period = period;
    r.Params.PeriodUOM = unit;
    r.Begin.Condition = zorvbegin::kAtOnce;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValuePUOM = 1;
    // Recording without end needs no Value, and QueryE stays 0, so no jump to another task is set.
    // The units are filled in although the fields they belong to stay 0.
    r.End.Condition = zorvend::kForever;
    r.End.ValueUOM = timeunit::kSecond;
    r.End.ValueTUOM = 1;
    r.End.ValuePUOM = 1;
    return query;
}
