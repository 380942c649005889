#pragma once
// TDataInfoItem / TDataInfoList: a tree of named values in which a device (or a view) describes
// itself; items own their children.
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataInfoList;

class TDataInfoItem {
public:
    enum Kind : std::int32_t { kGroup = 0, kText = 1, kInteger = 5, kBound = 10, kComputed = 11 };
    // What a bound item refers to (a sensor or a sensor value); the item does not own it.
    enum class BoundKind { None, Sensor, SensorValue, Other };
    using Getter = std::function<QString(void* context)>;

    TDataInfoItem();
    ~TDataInfoItem();
    TDataInfoItem(const TDataInfoItem&) = delete;
    TDataInfoItem& operator=(const TDataInfoItem&) = delete;

    TDataInfoItem* parent = nullptr;
    std::int32_t id = 0;
    std::int32_t kind = kGroup;
    std::int32_t group = 0;
    QString caption;
    std::uint8_t flag = 0;
    std::int32_t width = 64;
    std::int32_t width2 = 64;
    QVariant value;
    QVariant original;
    bool edited = false;
    QString editedText;
    std::int32_t editedNumber = -1;
    bool separator = false;
    void* bound = nullptr;
    BoundKind boundKind = BoundKind::None;
    Getter getter;
    void* context = nullptr;

    TDataInfoList& Children() { return *m_children; }
    const TDataInfoList& Children() const { return *m_children; }

    void MarkEdited(std::int32_t number, const QString& text);
    // The edited text, or the caption when that is empty; empty when not edited.
    QString EditedText() const;
    // The computed text (kind 11) or "--- obj" without a getter.
    QString ComputedText() const;

private:
    std::unique_ptr<TDataInfoList> m_children;
};

class TDataInfoList {
public:
    explicit TDataInfoList(TDataInfoItem* owner = nullptr) : m_owner(owner) {}
    TDataInfoList(const TDataInfoList&) = delete;
    TDataInfoList& operator=(const TDataInfoList&) = delete;
    ~TDataInfoList() { Clear(); }

    TDataInfoItem* AddLayout(std::int32_t id, const QString& caption, std::uint8_t flag, std::int32_t width);
    TDataInfoItem* AddValue(std::int32_t id, const QString& caption, const QVariant& value, std::int32_t kind);
    TDataInfoItem* AddBound(std::int32_t id, const QString& caption, void* object, TDataInfoItem::BoundKind boundKind);
    TDataInfoItem* AddComputed(std::int32_t id, const QString& caption, TDataInfoItem::Getter getter, void* context);

    int Count() const { return int(m_items.size()); }
    // Raises std::out_of_range("TDataInfoList.Get On Index=%d with Count=%d").
    TDataInfoItem* Item(int index) const;
    // Frees the items from the last to the first.
    void Clear();

private:
    TDataInfoItem* Append(std::unique_ptr<TDataInfoItem> item);
    TDataInfoItem* m_owner;
    std::vector<std::unique_ptr<TDataInfoItem>> m_items;
};
