/*
 * Stores sensor readings as typed values, turns them into display text, and finds values and
 * sensors in the lists that own them. SetValue sends its input through the virtual Pack, so the
 * variant already has the width of its type when AsInt64, AsDouble and AsText read it. AsText then
 * applies Transform by type code, while status values list flag names instead. Both lists hold
 * unique_ptr elements and hand out plain pointers, which stay valid while the list grows and end
 * with Clear or with the list.
 */
#include "unitEmbedded_Sensor.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"
#include "unitSensors_Format.h"
#include "unitStorage_DataSeries.h"

#include <cmath>
#include <stdexcept>

namespace {

// Round half to even, kept inside the 64-bit range.
std::int64_t roundToInt64(double v)
{
    // NaN has no integer value and would pass both limit checks below, so it is caught before the
    // cast.
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    // The limit lies a little under 2^63 (about 9.223e18), so a value that reaches the cast fits;
    // anything from 9.2e18 up becomes INT64_MAX.
    if (r >= 9.2e18) return INT64_MAX;
    if (r <= -9.2e18) return INT64_MIN;
    return std::int64_t(r);
}

// Floating values are cut toward zero (-2.7 gives -2), where QVariant's own conversion would round
// them. Text that is no whole number gives 0.
std::int64_t variantInt64(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return std::int64_t(std::trunc(std::clamp(v.toDouble(), -9.2e18, 9.2e18)));
    // Keeps the bit pattern: a value above INT64_MAX turns negative here, but its low 16 or 32
    // bits, which Pack keeps, are unchanged.
    case QMetaType::ULongLong: return std::int64_t(v.toULongLong());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v.toLongLong();
    }
}

// A Delphi-style date-time (days since 1899-12-30, time of day as the fraction) as wall time.
TWallTime fromDelphiDateTime(double value)
{
    // Non-finite values and those more than 3 million days from the epoch give a default
    // TWallTime, which keeps the integer conversions below in range.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return TWallTime{};
    const double days = std::trunc(value);
    // The fraction counts forward from midnight even for negative values: -1.25 is day -1 plus
    // 0.25 day, so 1899-12-29 06:00.
    const auto ms = std::int64_t(std::llround(std::fabs(value - days) * 86400000.0));
    // Rounding can yield a full 86400000 ms; the division carries that into the next day and the
    // remainder below becomes 00:00.
    const QDate date = QDate(1899, 12, 30).addDays(std::int64_t(days) + ms / 86400000);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms % 86400000));
    return TWallTime::from(date, time);
}

}  // namespace

// --- values -----------------------------------------------------------------------------------

void TSensorValue::SetValue(const QVariant& value)
{
    // The changed flag is set even when the packed value equals the old one.
    m_value = Pack(value);
    Changed = true;
}

std::int64_t TSensorValue::AsInt64() const { return variantInt64(m_value); }

double TSensorValue::AsDouble() const
{
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    return ok ? d : 0.0;
}

QString TSensorValue::AsText() const
{
    const QString& format = Transform.format;
    // A picture mask ("#.#0") instead of a "%" format shows the transformed value as a number.
    const bool picture = !format.isEmpty() && !format.contains('%');
    // Covers the numeric codes 0 to 6 except Boolean; the range test relies on the order of
    // TSensorValueType.
    if (picture && m_type >= svtSmallint && m_type <= svtExtended && m_type != svtBoolean) {
        const double v = m_type == svtWord || m_type == svtLongword ? double(std::uint64_t(AsInt64())) : AsDouble();
        // Computed in floating point, so decimals survive: 1234 with multiplier 1 and divisor 100
        // gives 12.34, while the integer branches below give 12. A divisor of 0 drops the
        // multiplier as well.
        const double shown = Transform.divisor != 0.0 ? v * Transform.multiplier / Transform.divisor : v;
        return sensorsformat::FormatFloat(format, shown);
    }
    switch (m_type) {
    case svtSmallint:
    case svtLongint: {
        const std::int64_t v = AsInt64();
        // Both factors are rounded to whole numbers before use, and the later division truncates
        // toward zero: -7 with multiplier 1 and divisor 2 shows -3.
        const std::int64_t m = roundToInt64(Transform.multiplier);
        const std::int64_t d = roundToInt64(Transform.divisor);
        // A divisor that rounds to 0, or a product beyond 64 bits, shows the raw value.
        if (d == 0 || std::fabs(double(v) * double(m)) >= 9.2e18) return sensorsformat::FormatInteger(format, v);
        if (d == -1 && v * m == INT64_MIN) return sensorsformat::FormatInteger(format, v);
        return sensorsformat::FormatInteger(format, (v * m) / d);
    }
    case svtWord:
    case svtLongword: {
        const auto v = std::uint64_t(AsInt64());
        const auto m = std::uint64_t(roundToInt64(Transform.multiplier));
        const auto d = std::uint64_t(roundToInt64(Transform.divisor));
        if (d == 0) return sensorsformat::FormatUnsigned(format, v);
        return sensorsformat::FormatUnsigned(format, (v * m) / d);
    }
    case svtBoolean: return QStringLiteral("???");
    case svtFloat:
    case svtExtended: {
        const double v = AsDouble();
        if (Transform.divisor == 0.0) return sensorsformat::FormatFloating(format, v);
        return sensorsformat::FormatFloating(format, v * Transform.multiplier / Transform.divisor);
    }
    // Times ignore multiplier and divisor; only the format counts, with "c" as the default.
    case svtTime: return FormatDateTime(format.isEmpty() ? QStringLiteral("c") : format, fromDelphiDateTime(AsDouble()));
    case svtUnixTime:
        return FormatDateTime(format.isEmpty() ? QStringLiteral("c") : format, devicetime::fromDevice(std::uint32_t(AsInt64())));
    // Of the declared codes only svtStatus has no case above, and its class overrides AsText.
    default: return QStringLiteral("??? TYPE ???");
    }
}

// Integer types keep only their low bits: 40000 stored as Smallint reads back as -25536, and -1
// stored as Word reads back as 65535.
QVariant TSmallintSensorValue::Pack(const QVariant& v) const { return int(std::int16_t(variantInt64(v))); }
QVariant TLongintSensorValue::Pack(const QVariant& v) const { return int(std::int32_t(variantInt64(v))); }
QVariant TWordSensorValue::Pack(const QVariant& v) const { return uint(std::uint16_t(variantInt64(v))); }
QVariant TLongwordSensorValue::Pack(const QVariant& v) const { return uint(std::uint32_t(variantInt64(v))); }
QVariant TBooleanSensorValue::Pack(const QVariant& v) const { return v.toBool(); }
// Goes through single precision, so 0.1 is held as about 0.100000001.
QVariant TFloatSensorValue::Pack(const QVariant& v) const { return double(float(v.toDouble())); }
QVariant TExtendedSensorValue::Pack(const QVariant& v) const { return v.toDouble(); }
QVariant TTimeSensorValue::Pack(const QVariant& v) const { return v.toDouble(); }
QVariant TUnixTimeSensorValue::Pack(const QVariant& v) const { return uint(std::uint32_t(variantInt64(v))); }
QVariant TStatusSensorValue::Pack(const QVariant& v) const { return uint(std::uint32_t(variantInt64(v))); }

QString TStatusSensorValue::StatusText() const
{
    const std::span<const TSensorStatusFlag> flags = Flags();
    // Thrown for any value, even 0, when the class supplies no flags.
    if (flags.empty()) throw std::logic_error("TSensorValue.UnPack");
    const auto bits = std::uint32_t(AsInt64());
    QStringList names;
    // A mask of several bits counts as set when one of them is. Bits that no flag covers are left
    // out of the text.
    for (const TSensorStatusFlag& f : flags)
        if (bits & f.mask) names << QString::fromUtf8(f.name);
    return names.join(QStringLiteral(", "));
}

QString TStatusSensorValue::AsText() const { return StatusText(); }

// A new type code needs a case here, or AddValue will refuse it.
std::unique_ptr<TSensorValue> CreateSensorValue(int type)
{
    switch (type) {
    case svtSmallint: return std::make_unique<TSmallintSensorValue>();
    case svtLongint: return std::make_unique<TLongintSensorValue>();
    case svtWord: return std::make_unique<TWordSensorValue>();
    case svtLongword: return std::make_unique<TLongwordSensorValue>();
    case svtBoolean: return std::make_unique<TBooleanSensorValue>();
    case svtFloat: return std::make_unique<TFloatSensorValue>();
    case svtExtended: return std::make_unique<TExtendedSensorValue>();
    case svtStatus: return std::make_unique<TStatusSensorValue>();
    case svtTime: return std::make_unique<TTimeSensorValue>();
    case svtUnixTime: return std::make_unique<TUnixTimeSensorValue>();
    default: return nullptr;
    }
}

// --- value list -------------------------------------------------------------------------------

TSensorValues::TSensorValues() { AddValue(svtLongint, QStringLiteral("RAW")); }

// Duplicate names are accepted, but FindByName then reaches only the first.
TSensorValue* TSensorValues::AddValue(int type, const QString& name, const QString& caption)
{
    std::unique_ptr<TSensorValue> v = CreateSensorValue(type);
    if (!v) return nullptr;
    v->Name = name;
    v->Caption = caption;
    return AddExisting(std::move(v));
}

TSensorValue* TSensorValues::AddExisting(std::unique_ptr<TSensorValue> value)
{
    if (!value) return nullptr;
    m_items.push_back(std::move(value));
    return m_items.back().get();
}

TSensorValue* TSensorValues::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TSensorValue* TSensorValues::FindByName(const QString& name) const
{
    // Without case, as the names were always matched; compared in place, since the conversions
    // look up their inputs by name for every point they convert.
    const QStringView key = QStringView(name).trimmed();
    for (const auto& v : m_items)
        if (QStringView(v->Name).trimmed().compare(key, Qt::CaseInsensitive) == 0) return v.get();
    return nullptr;
}

// Destroys the values from last to first, including the "RAW" value the constructor added, which
// is not put back.
void TSensorValues::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}

// --- sensor -----------------------------------------------------------------------------------

TSensor::~TSensor() = default;

// The mode is ignored, so a model that needs the vector table must override this.
std::unique_ptr<TCustomCalibrateTable> TSensor::CreateTable(std::int32_t) const
{
    return std::make_unique<TCalibrateTableInterpolate>();
}

std::unique_ptr<TMeasureDataSeries> TSensor::CreateSeries() const
{
    return seriesConstructor ? seriesConstructor() : nullptr;
}

// --- sensor list ------------------------------------------------------------------------------

TSensor* TSensorList::AddSensor(std::unique_ptr<TSensor> sensor)
{
    // Refusing null lets the searches below dereference each element unchecked.
    if (!sensor) return nullptr;
    m_items.push_back(std::move(sensor));
    return m_items.back().get();
}

TSensor* TSensorList::FindByKind(const TEGUID& kind) const
{
    for (const auto& s : m_items)
        if (!s->excluded && s->info.kind == kind) return s.get();
    return nullptr;
}

// An exact id match anywhere in the list wins over an earlier sensor that merely answers Matches.
TSensor* TSensorList::FindByIds(std::uint32_t kindId, std::uint32_t instanceId) const
{
    for (const auto& s : m_items)
        if (!s->excluded && s->info.KindId() == kindId && s->info.InstanceId() == instanceId) return s.get();
    // This pass does not test the excluded flag, and the base Matches answers false, so only
    // models that override it can be found here.
    for (const auto& s : m_items)
        if (s->Matches(kindId, instanceId)) return s.get();
    return nullptr;
}

TSensor* TSensorList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void TSensorList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}
