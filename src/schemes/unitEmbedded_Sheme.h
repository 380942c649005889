#pragma once
// The generic work scheme: its kind (TEmbeddedShemeIdentify), its persistent identity
// (TCustomEmbeddedSheme), the scheme with its task list (TEmbeddedSheme, TEmbeddedQueryList) and
// the hooks through which the windows above edit and check a scheme.
#include "unitEmbedded_Sheme_Query.h"

#include "unitCore_GUID.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TEmbeddedSheme;
class IApplicationEmbeddedShemes;

// A scheme kind, registered once with the scheme library. Its identifier equals the class
// identifier of the gauge models that use the kind.
struct TEmbeddedShemeIdentify {
    using Factory = std::function<std::unique_ptr<TEmbeddedSheme>(const TEmbeddedShemeIdentify& kind)>;
    using DefaultsCreator = std::function<bool(const TEmbeddedShemeIdentify& kind, IApplicationEmbeddedShemes& library)>;

    TEGUID Identifier;
    QString Name;
    QString Description;
    std::uint32_t ChannelMask = 0;   // channel bits the kind's gauges have
    Factory factory;                 // an empty scheme of the kind, its kind reference set
    DefaultsCreator createDefaults;  // writes the kind's default schemes into the library folder
};

// An owning, ordered list of tasks with a capacity.
class TEmbeddedQueryList {
public:
    TEmbeddedQueryList(TEmbeddedSheme* owner, int capacity) : m_owner(owner), m_capacity(capacity) {}
    TEmbeddedQueryList(const TEmbeddedQueryList&) = delete;
    TEmbeddedQueryList& operator=(const TEmbeddedQueryList&) = delete;
    ~TEmbeddedQueryList() { Clear(); }

    TEmbeddedSheme* Owner() const { return m_owner; }
    int Capacity() const { return m_capacity; }
    int Count() const { return int(m_items.size()); }

    // Appends the task, makes the list's scheme its owner and returns its 0-based index; a full list
    // refuses it (-1, the task is freed).
    int Add(std::unique_ptr<TEmbeddedQuery> query);
    // Frees the given task (nothing when it is not in the list).
    void Remove(TEmbeddedQuery* query);
    // Frees every task, the last first.
    void Clear();
    // By 1-based number / 0-based index; none out of range.
    TEmbeddedQuery* ByNumber(int number) const { return Item(number - 1); }
    TEmbeddedQuery* Item(int index) const;
    // The 1-based number of a task in the list, -1 when absent.
    int NumberOf(const TEmbeddedQuery* query) const;

private:
    TEmbeddedSheme* m_owner;
    int m_capacity;
    std::vector<std::unique_ptr<TEmbeddedQuery>> m_items;
};

// The persistent identity of a scheme and its file.
class TCustomEmbeddedSheme {
public:
    // A fresh scheme identifier, CreateTime = now, file name = the text of a fresh GUID.
    TCustomEmbeddedSheme();
    virtual ~TCustomEmbeddedSheme() = default;
    TCustomEmbeddedSheme(const TCustomEmbeddedSheme&) = delete;
    TCustomEmbeddedSheme& operator=(const TCustomEmbeddedSheme&) = delete;

    // The kind, set by the library when the scheme is loaded or created (not owned).
    const TEmbeddedShemeIdentify* Kind() const { return m_kind; }
    void SetKind(const TEmbeddedShemeIdentify* kind) { m_kind = kind; }

    TEGUID DeviceUID;          // the kind the scheme belongs to; written into the file
    TEGUID ShemeUID;           // made at creation
    QString Name;
    QString Description;
    std::int32_t CreateTime = 0;  // seconds since 2000-01-01 00:00 local time
    QString Folder;            // folder of the scheme file
    QString FileName;          // file name without the folder
    QString Extension;         // the library's scheme file extension, without the dot ("vl.escf")

    // Folder + the upper-cased file name + "." + the upper-cased extension (not added when the
    // stored name already holds it). When no file of exactly that name exists but one whose name
    // differs only in case does, that one is meant (scheme folders are case-blind where the
    // program came from).
    QString FullPath() const;

    // Reads the "common" section into DeviceUID, Name, Description and CreateTime; false when the
    // file or the section is missing (nothing changes then).
    virtual bool ReadHeader();
    // The base class provides none of these: each raises EShemeError.
    virtual int Load();
    virtual int Save();
    virtual int DeleteStorage();

private:
    const TEmbeddedShemeIdentify* m_kind = nullptr;
};

// What the windows above supply: the task editor and the check dialog. Without them editing answers
// "cancelled" and checking -1.
struct TShemeEditorHooks {
    // Runs the task editor on `query` (isNew: a task just appended); true on OK.
    std::function<bool(TEmbeddedSheme& sheme, TEmbeddedQuery& query, bool isNew)> editQuery;
    // Runs the check dialog; its result.
    std::function<int(TEmbeddedSheme& sheme)> check;
};
void SetShemeEditorHooks(TShemeEditorHooks hooks);
const TShemeEditorHooks& ShemeEditorHooks();

// A scheme with its tasks and the state of its diagram view.
class TEmbeddedSheme : public TCustomEmbeddedSheme {
public:
    explicit TEmbeddedSheme(int capacity);

    TEmbeddedQueryList& Queries() { return m_queries; }
    const TEmbeddedQueryList& Queries() const { return m_queries; }

    // Diagram view state kept for the editor (selected task number, grid steps in pixels).
    int SelectedQuery = 0;
    int GridStepX = 8;
    int GridStepY = 8;

    // Replaces every task by a copy of `source`'s tasks (EShemeError when its class does not fit;
    // the tasks stay untouched then).
    virtual void CopyFrom(const TEmbeddedSheme& source);
    // A new task of the scheme's class, appended; none when the list is full.
    virtual TEmbeddedQuery* NewQuery();
    // The edit-task operation: with no task, a new one is reset and appended first; the editor hook
    // runs; on OK the scheme is saved (and `created` gets the new task), on cancel a new task is
    // removed again. True when OK was pressed.
    // `saveCode` gets the save's code after OK (0 after a cancel).
    virtual bool EditQuery(TEmbeddedQuery* query, TEmbeddedQuery** created = nullptr, int* saveCode = nullptr);
    // Removes and frees the task, then saves the scheme; the save's code.
    virtual int DeleteQuery(TEmbeddedQuery* query);
    // The check dialog's result (-1 without a dialog).
    virtual int Check();
    // Exchanges the settings of the tasks with these 1-based numbers; the tasks stay in place.
    virtual bool SwapQueries(int number1, int number2);
    // Measurement cycles the scheme makes; -1 when it works forever.
    virtual std::int64_t MeasureCountEstimate() const;
    // Days until the gauge's memory is full, from its free memory in bytes.
    virtual double RemainingDaysEstimate(std::uint32_t freeBytes) const;
    // Always 0 (a slot kept for the layout of the family's classes).
    virtual int Reserved() const { return 0; }

private:
    TEmbeddedQueryList m_queries;
};
