#pragma once
// TMeasure: a measurement as the gauge driver sees it during a download (the raw memory image and a
// set of status flags); TMeasureList: the list that owns them.
#include "unitCore_Status.h"
#include "unitStorage_Stream.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMeasure {
public:
    // Status bits.
    static constexpr std::uint32_t kSelected = 0x1;             // marked for download
    static constexpr std::uint32_t kBusy = 0x2;                 // being downloaded now
    static constexpr std::uint32_t kNeedsDownload = 0x20000000; // the stored copy holds less
    static constexpr std::uint32_t kStored = 0x40000000;        // a stored copy exists and was read

    TMeasure() = default;
    virtual ~TMeasure() = default;
    TMeasure(const TMeasure&) = delete;
    TMeasure& operator=(const TMeasure&) = delete;

    TMemoryStream RawImage;  // the measurement exactly as downloaded
    TEStatus Status;

    void ClearRawImage() { RawImage.Clear(); }
    // Appends bytes at the end of the raw image.
    void AppendRaw(const void* bytes, qsizetype count);
    void AppendRaw(const QByteArray& bytes) { AppendRaw(bytes.constData(), bytes.size()); }
    // Writes the raw image as plain bytes (temporary file + rename); false on any failure.
    bool SaveRawToFile(const QString& fileName) const;

    bool Has(std::uint32_t flag) const { return Status.Any(flag); }
    void Set(std::uint32_t flag) { Status.Set(flag); }
    void Unset(std::uint32_t flag) { Status.Clear(flag); }
    void Toggle(std::uint32_t flag) { Status.Toggle(flag); }

    bool IsSelected() const { return Has(kSelected); }
    bool IsBusy() const { return Has(kBusy); }
    bool IsNeedsDownload() const { return Has(kNeedsDownload); }
    bool IsStored() const { return Has(kStored); }
};

class TMeasureList {
public:
    // Called with the measurement after each addition, and with nullptr after the list was cleared.
    using TChangeEvent = std::function<void(TMeasure*)>;

    TMeasureList() = default;
    virtual ~TMeasureList();
    TMeasureList(const TMeasureList&) = delete;
    TMeasureList& operator=(const TMeasureList&) = delete;

    TChangeEvent OnChange;

    // A new item of the list's class (CreateItem), appended and owned.
    TMeasure* Add();
    // Takes ownership of an existing item and appends it.
    TMeasure* Add(std::unique_ptr<TMeasure> item);
    int Count() const { return int(m_items.size()); }
    TMeasure* Get(int index) const;
    // Frees every item, last first, then signals the change.
    void Clear();

protected:
    // The factory of the list's item class; gauge families return their own measurement class.
    virtual std::unique_ptr<TMeasure> CreateItem() { return std::make_unique<TMeasure>(); }

private:
    std::vector<std::unique_ptr<TMeasure>> m_items;
};
