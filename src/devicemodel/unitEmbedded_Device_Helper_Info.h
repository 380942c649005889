#pragma once
// TEDeviceHelperInfo: the builder a device's FillInfo fills with its information tree. The items
// belong to the builder; a view (the tree widget in ui/) only refers to them.
#include "unitData_Expand.h"

class TEDeviceHelperInfo {
public:
    virtual ~TEDeviceHelperInfo() = default;

    TDataInfoItem* AddGroup(TDataInfoItem* parent, std::int32_t id, const QString& caption);
    TDataInfoItem* AddField(TDataInfoItem* parent, std::int32_t id, const QVariant& value, std::int32_t kind, const QString& caption);
    TDataInfoItem* AddBound(TDataInfoItem* parent, std::int32_t id, void* object, TDataInfoItem::BoundKind boundKind, const QString& caption);
    TDataInfoItem* AddComputed(TDataInfoItem* parent, std::int32_t id, TDataInfoItem::Getter getter, void* context, const QString& caption);
    // Called by FillInfo when done; the base does nothing.
    virtual void Finish() {}

    TDataInfoList& Items() { return m_items; }
    const TDataInfoList& Items() const { return m_items; }
    void Clear() { m_items.Clear(); }

    // The text column 1 shows for an item (also used by the CLI): text, integer, bound sensor or
    // value, computed text.
    static QString ValueText(const TDataInfoItem* item);
    // What an item whose value the device has not read shows: "---", as a sensor shows a value
    // without a reading.
    static QString NotReadText() { return QStringLiteral("---"); }
    // Whether the item holds something the device has read (or knew without reading): false for a
    // field showing NotReadText(), a bound value without a reading, a bound sensor none of whose
    // values has one.
    static bool HasReading(const TDataInfoItem* item);

private:
    TDataInfoList& ListOf(TDataInfoItem* parent) { return parent ? parent->Children() : m_items; }
    TDataInfoList m_items;
};
