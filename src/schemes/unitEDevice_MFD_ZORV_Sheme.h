#pragma once
// The gauge family's scheme and task: TEDeviceZORVQuery (a task with its parameter record),
// TEDeviceZORVSheme (up to 30 tasks, kept as an INI file of the scheme library) and its two kinds,
// wellhead (TEDeviceZORV_U_Sheme, channel mask 120) and downhole (TEDeviceZORV_G_Sheme, mask 248).
//
// For the gauge driver: encode a task with TEDeviceZORVQuery::Encode() (or zorvtask::EncodeForWrite
// for the 19 words of a task write), append a task record read from the gauge with
// TEDeviceZORVSheme::AppendTaskRecord(), set a stored measurement's task from its raw image with
// CopyFromRaw().
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"
#include "unitEmbedded_Sheme.h"
#include "unitSchemes_Encoding.h"
#include "unitSchemes_IniLayout.h"

#include <QStringList>

class IApplicationEmbeddedShemes;

namespace zorvkind {
// {9F5442E8-052D-46B2-9726-EA393F9B7B67}
inline constexpr TEGUID kWellhead =
    TEGUID(0x9F5442E8u, 0x052D, 0x46B2, {0x97, 0x26, 0xEA, 0x39, 0x3F, 0x9B, 0x7B, 0x67});
// {4E3A978D-0EE3-4B6B-B618-BC1ABB9934D0}
inline constexpr TEGUID kDownhole =
    TEGUID(0x4E3A978Du, 0x0EE3, 0x4B6B, {0xB6, 0x18, 0xBC, 0x1A, 0xBB, 0x99, 0x34, 0xD0});
}  // namespace zorvkind

class TEDeviceZORVQuery : public TEmbeddedQuery {
public:
    // A task of a kind with that channel mask; every parameter zero.
    explicit TEDeviceZORVQuery(std::uint32_t validSensor = 0) : ValidSensor(validSensor) {}

    QString ClassName() const override { return QStringLiteral("TEDeviceZORVQuery"); }

    std::uint32_t ValidSensor = 0;   // channel mask of the scheme kind
    TEDeviceZORVQueryRecord Record;  // the task's settings
    int ExitAnchorE = 0;             // vertical positions of the diagram box's two exits
    int ExitAnchorB = 0;

    TQueryValidation Validate(int groups) const override;
    // From another TEDeviceZORVQuery: the whole parameter record (ValidSensor stays).
    void CopyFrom(const TEmbeddedQuery& source) override;
    int CopyFromRaw(const QByteArray& raw) override;
    void Reset() override { Record = TEDeviceZORVQueryRecord(); }

    // The task record the gauge gets (the task itself is not changed).
    TZORVTaskWords Encode() const { return zorvtask::Encode(Record); }

    // Stored with a measurement as chunks 4001..4021 (QueryB and the copies are not stored).
    // Loading sets each field whose chunk is present and long enough, the others stay.
    int SaveToStorage(TStorage& storage) override;
    int LoadFromStorage(TStorage& storage) override;
};

// What the last Load of a scheme file found.
struct TShemeLoadReport {
    int code = 0;            // the Load result (shemecode::)
    bool header = false;     // the file has a "common" section
    bool kindMatches = false;
    int tasksIgnored = 0;    // task sections past the capacity of 30
    QStringList notes;       // keys read as 0 (missing, not a number, out of range)
};

class TEDeviceZORVSheme : public TEmbeddedSheme {
public:
    static constexpr int kCapacity = 30;

    TEDeviceZORVSheme(const TEGUID& kindIdentifier, std::uint32_t channelMask);

    // The kind identifier the class accepts, and its channel mask.
    const TEGUID& OwnKind() const { return m_ownKind; }
    std::uint32_t ChannelMask() const { return m_channelMask; }

    // Reads the scheme file when it exists: its identity and its tasks, when its DeviceUID is the
    // class's own kind (another kind loads no task). Never fails on the content: bad keys read 0.
    int Load() override;
    // Writes the identity and every task; the task sections of tasks that are gone are erased.
    // Through a temporary file and a rename: a failed save leaves the old file intact.
    int Save() override;
    // Renames the file, its extension replaced by "del"; the file is kept.
    int DeleteStorage() override;
    const TShemeLoadReport& LastLoad() const { return m_lastLoad; }

    // Source not a TEDeviceZORVSheme: EShemeError "TEDeviceZORVSheme.CopyFrom. Source is not
    // TEDeviceZORVSheme" and nothing changes.
    void CopyFrom(const TEmbeddedSheme& source) override;
    // A TEDeviceZORVQuery with ValidSensor = the scheme's mask, appended; none when full.
    TEmbeddedQuery* NewQuery() override;
    bool EditQuery(TEmbeddedQuery* query, TEmbeddedQuery** created = nullptr, int* saveCode = nullptr) override;
    bool SwapQueries(int number1, int number2) override;
    std::int64_t MeasureCountEstimate() const override;
    double RemainingDaysEstimate(std::uint32_t freeBytes) const override;

    // The family task at a 0-based index; none out of range or for a task of another class.
    TEDeviceZORVQuery* Task(int index) const;
    // Decodes a task record read from the gauge and appends it as a new task; none when full.
    TEDeviceZORVQuery* AppendTaskRecord(const TZORVTaskWords& words);

    // The diagram boxes kept in the scheme file's preview sections.
    bool ReadPreview(int number, shemefile::TPreviewBox* box) const;
    int WritePreview(int number, const shemefile::TPreviewBox& box);

private:
    TEGUID m_ownKind;
    std::uint32_t m_channelMask;
    TShemeLoadReport m_lastLoad;
};

class TEDeviceZORV_U_Sheme : public TEDeviceZORVSheme {
public:
    TEDeviceZORV_U_Sheme() : TEDeviceZORVSheme(zorvkind::kWellhead, zorvchannel::kWellheadMask) {}
};

class TEDeviceZORV_G_Sheme : public TEDeviceZORVSheme {
public:
    TEDeviceZORV_G_Sheme() : TEDeviceZORVSheme(zorvkind::kDownhole, zorvchannel::kDownholeMask) {}
};

// The two kinds as they are registered (identifier, names, mask, factory, defaults creator).
TEmbeddedShemeIdentify ShemeKind_ZORV_U();
TEmbeddedShemeIdentify ShemeKind_ZORV_G();
// Registers the wellhead kind, then the downhole kind; a kind already registered is left alone.
void RegisterShemeKinds_ZORV(IApplicationEmbeddedShemes& library);
// The defaults creator of both kinds: six one-task schemes in the library folder.
bool CreateDefaultShemes_ZORV(const TEmbeddedShemeIdentify& kind, IApplicationEmbeddedShemes& library);
// Appends the task of the default schemes: every channel of the kind measured and written each
// `period` `unit`s (timeunit::), from the start of work until the gauge is stopped.
TEDeviceZORVQuery* AppendContinuousTask_ZORV(TEDeviceZORVSheme& sheme, std::int32_t period, std::int32_t unit);
