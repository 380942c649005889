/*
 * Fills the information tree and reads it back as text. The adders differ only in what they store:
 * a plain value, a pointer to a live object, or a getter with its context. ValueText and
 * HasReading then pick their path by the item's kind, so a stored value stays as it was when
 * added, while bound objects are read again on every call and must outlive the items.
 */
#include "unitEmbedded_Device_Helper_Info.h"

#include "unitEmbedded_Sensor.h"

TDataInfoItem* TEDeviceHelperInfo::AddGroup(TDataInfoItem* parent, std::int32_t id, const QString& caption)
{
    // A null parent selects the builder's top-level list, as in the other adders; the 0 is only a
    // filler, since ValueText shows nothing for a group.
    return ListOf(parent).AddValue(id, caption, 0, TDataInfoItem::kGroup);
}

TDataInfoItem* TEDeviceHelperInfo::AddField(TDataInfoItem* parent, std::int32_t id, const QVariant& value, std::int32_t kind,
                                            const QString& caption)
{
    return ListOf(parent).AddValue(id, caption, value, kind);
}

TDataInfoItem* TEDeviceHelperInfo::AddBound(TDataInfoItem* parent, std::int32_t id, void* object,
                                            TDataInfoItem::BoundKind boundKind, const QString& caption)
{
    return ListOf(parent).AddBound(id, caption, object, boundKind);
}

TDataInfoItem* TEDeviceHelperInfo::AddComputed(TDataInfoItem* parent, std::int32_t id, TDataInfoItem::Getter getter,
                                               void* context, const QString& caption)
{
    return ListOf(parent).AddComputed(id, caption, std::move(getter), context);
}

QString TEDeviceHelperInfo::ValueText(const TDataInfoItem* item)
{
    if (!item) return QStringLiteral("N/D");
    switch (item->kind) {
    case TDataInfoItem::kText: return item->value.toString();
    case TDataInfoItem::kInteger: return QString::number(item->value.toLongLong());
    case TDataInfoItem::kBound:
        switch (item->boundKind) {
        // The bound pointer is untyped, so boundKind alone decides the cast; an object added under
        // the wrong kind would be read as another type.
        case TDataInfoItem::BoundKind::Sensor: return static_cast<const TSensor*>(item->bound)->SummaryText();
        case TDataInfoItem::BoundKind::SensorValue: {
            // A value the device has not read has no text of its own to show.
            const auto* v = static_cast<const TSensorValue*>(item->bound);
            return v->Valid ? v->AsText() : NotReadText();
        }
        case TDataInfoItem::BoundKind::Other: return QStringLiteral("Unknown object");
        default: return QStringLiteral("--- obj");
        }
    case TDataInfoItem::kComputed: return item->ComputedText();
    // Groups end here and give an empty string.
    default: return {};
    }
}

bool TEDeviceHelperInfo::HasReading(const TDataInfoItem* item)
{
    if (!item) return false;
    switch (item->kind) {
    // The placeholder text itself is the marker: a field filled with NotReadText() counts as
    // unread, so both sides must use that one function.
    case TDataInfoItem::kText: return item->value.toString() != NotReadText();
    case TDataInfoItem::kBound:
        if (item->boundKind == TDataInfoItem::BoundKind::SensorValue) return static_cast<const TSensorValue*>(item->bound)->Valid;
        if (item->boundKind == TDataInfoItem::BoundKind::Sensor) {
            const auto* s = static_cast<const TSensor*>(item->bound);
            // One valid value is enough; a sensor with an empty value list falls through to false.
            for (int i = 0; i < s->values.Count(); ++i)
                if (s->values.Item(i)->Valid) return true;
            return false;
        }
        return true;
    default: return true;
    }
}
