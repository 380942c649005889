#pragma once
// A sensor of a device and the typed values it carries.
//
// TSensorValue holds one named value in a variant, packed to its type on every SetValue, with a
// transform (multiplier, divisor, format, unit) that AsText applies. TSensorValues is a sensor's
// owning value list; TSensor is the base of every sensor model, with its overridable operations in
// a fixed order; TSensorList owns the sensors of one device.
#include "unitCore_GUID.h"
#include "unitEmbedded_Calibrate.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TMeasureDataSeries;
class TSensor;

// Value type codes (stored in the value).
enum TSensorValueType : int {
    svtSmallint = 0,
    svtLongint = 1,
    svtWord = 2,
    svtLongword = 3,
    svtBoolean = 4,
    svtFloat = 5,
    svtExtended = 6,
    svtStatus = 7,
    svtTime = 8,
    svtUnixTime = 9,
};

struct tagSensorValueTransform {
    double multiplier = 1.0;
    double divisor = 1.0;
    // printf-like with one argument ("%d", "%.2f"), or a picture mask ("#.#0"); empty: the plain
    // value (unitSensors_Format.h)
    QString format;
    QString unit;
};

// One flag of a status value: its mask and its name.
struct TSensorStatusFlag {
    std::uint32_t mask;
    const char* name;
};

class TSensorValue {
public:
    virtual ~TSensorValue() = default;
    TSensorValue(const TSensorValue&) = delete;
    TSensorValue& operator=(const TSensorValue&) = delete;

    int Type() const { return m_type; }
    QVariant GetValue() const { return m_value; }
    // Stores the value packed to the value's type and sets the changed flag.
    void SetValue(const QVariant& value);
    // Value := integer 0.
    void Reset() { m_value = QVariant(0); }
    // The value through the transform and format (see the type classes).
    virtual QString AsText() const;

    // The held value as a number (0 when it is not one).
    std::int64_t AsInt64() const;
    double AsDouble() const;

    QString Name;
    QString Caption;
    bool Changed = false;
    bool Valid = false;
    tagSensorValueTransform Transform;
    // The task channel bit the value is recorded under (set by the gauge driver when it binds the
    // sensors); 0 for none.
    std::uint32_t ChannelBit = 0;

protected:
    explicit TSensorValue(int type) : m_type(type) {}
    // Converts a value to the representation of the type (wrapping integers to its width).
    virtual QVariant Pack(const QVariant& value) const { return value; }

private:
    int m_type;
    QVariant m_value{0};
};

class TSmallintSensorValue : public TSensorValue {
public:
    TSmallintSensorValue() : TSensorValue(svtSmallint) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TLongintSensorValue : public TSensorValue {
public:
    TLongintSensorValue() : TSensorValue(svtLongint) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TWordSensorValue : public TSensorValue {
public:
    TWordSensorValue() : TSensorValue(svtWord) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TLongwordSensorValue : public TSensorValue {
public:
    TLongwordSensorValue() : TSensorValue(svtLongword) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TBooleanSensorValue : public TSensorValue {
public:
    TBooleanSensorValue() : TSensorValue(svtBoolean) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TFloatSensorValue : public TSensorValue {
public:
    TFloatSensorValue() : TSensorValue(svtFloat) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
class TExtendedSensorValue : public TSensorValue {
public:
    TExtendedSensorValue() : TSensorValue(svtExtended) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
// A date-time held as days since 1899-12-30 with the time of day as the fraction.
class TTimeSensorValue : public TSensorValue {
public:
    TTimeSensorValue() : TSensorValue(svtTime) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};
// Device time: seconds since 2000-01-01 local wall time.
class TUnixTimeSensorValue : public TSensorValue {
public:
    TUnixTimeSensorValue() : TSensorValue(svtUnixTime) {}
protected:
    QVariant Pack(const QVariant& v) const override;
};

// A 32-bit flag set shown as the names of the set flags. The base class knows no flags: its
// AsText throws std::logic_error("TSensorValue.UnPack") (a sensor model must use a subclass).
class TStatusSensorValue : public TSensorValue {
public:
    TStatusSensorValue() : TSensorValue(svtStatus) {}
    // The class's flags in their order; none for the base class.
    virtual std::span<const TSensorStatusFlag> Flags() const { return {}; }
    // The names of the set flags joined by ", "; empty when none is set.
    QString StatusText() const;
    QString AsText() const override;
    bool Has(std::uint32_t mask) const { return (std::uint32_t(AsInt64()) & mask) != 0; }

protected:
    QVariant Pack(const QVariant& v) const override;
};

// Creates a value of a type code; none for an unknown code.
std::unique_ptr<TSensorValue> CreateSensorValue(int type);

// A sensor's named values, owning. A new list holds one Longint value "RAW".
class TSensorValues {
public:
    TSensorValues();
    TSensorValues(const TSensorValues&) = delete;
    TSensorValues& operator=(const TSensorValues&) = delete;

    // A new value of the type appended; none (and nothing added) for an unknown type code.
    TSensorValue* AddValue(int type, const QString& name, const QString& caption = {});
    TSensorValue* AddExisting(std::unique_ptr<TSensorValue> value);
    int Count() const { return int(m_items.size()); }
    TSensorValue* Item(int index) const;
    // The first value whose trimmed, upper-cased name equals the trimmed, upper-cased argument.
    TSensorValue* FindByName(const QString& name) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TSensorValue>> m_items;
};

// A sensor kind as the registry knows it.
struct TMasterInfo {
    TEGUID guid;
    QString code;
    QString caption;
};
// The registration record of a kind.
using tagItemEmbeddedMaster = TMasterInfo;

using TSensorConstructor = std::unique_ptr<TSensor> (*)();
// Makes the data-series object of a recorded model (the object carries its DataType).
using TSensorSeriesConstructor = std::unique_ptr<TMeasureDataSeries> (*)();

// The registration record of a sensor model.
struct tagApplicationSensor {
    TEGUID kind;
    TEGUID model;
    TEGUID instance;  // null at registration
    QString kindCode;
    QString modelName;
    TSensorConstructor constructor = nullptr;
    bool recorded = false;
    TSensorSeriesConstructor series = nullptr;
};

// What the program knows of one sensor.
struct TSensorInfo {
    TEGUID kind;
    TEGUID model;
    TEGUID instance;  // only its first 32 bits are used: the instance id
    QString kindCode;
    QString modelName;
    bool recorded = false;
    TSensorConstructor constructor = nullptr;
    // The description values the device gives: four 16-bit words, then five signed 32-bit values,
    // of which the first three are the nominal, the minimum and the maximum.
    std::array<std::uint16_t, 4> words{};
    std::array<std::int32_t, 5> values{};

    std::uint32_t KindId() const { return kind.data1; }
    std::uint32_t ModelId() const { return model.data1; }
    std::uint32_t InstanceId() const { return instance.data1; }
    void SetInstanceId(std::uint32_t id) { instance = TEGUID(id, 0, 0, {}); }
    std::int32_t Nominal() const { return values[0]; }
    std::int32_t Minimum() const { return values[1]; }
    std::int32_t Maximum() const { return values[2]; }
};

class TSensor {
public:
    virtual ~TSensor();
    TSensor(const TSensor&) = delete;
    TSensor& operator=(const TSensor&) = delete;

    virtual const char* ClassName() const { return "TSensor"; }

    TMasterInfo kind;
    TSensorInfo info;
    TSensorValues values;
    bool excluded = false;
    std::unique_ptr<TCustomCalibrateTable> table;
    TSensorSeriesConstructor seriesConstructor = nullptr;
    // The gauge channel bit of the sensor (8 battery, 16 temperature, 32 pressure, 128
    // conductivity), set by the gauge driver when it binds the sensors; 0 for none.
    std::uint32_t channelBit = 0;

    // Overridable operations, in their fixed order.
    // Builds the value list (the registry calls it once the sensor is made); base: the default list.
    virtual void CreateValues() {}
    virtual void Hook() {}
    // A new calibration table for a table type; base: an interpolation table whatever the type.
    virtual std::unique_ptr<TCustomCalibrateTable> CreateTable(std::int32_t mode) const;
    // Derives the physical values from the raw ones; base: nothing.
    virtual void Recalculate() {}
    virtual QString SummaryText() const { return QStringLiteral("virtual result"); }
    virtual bool Matches(std::uint32_t kindId, std::uint32_t instanceId) const { return false; }

    // The model's data-series object, or none for a model that is not recorded.
    std::unique_ptr<TMeasureDataSeries> CreateSeries() const;
    TSensorValue* Value(const QString& name) const { return values.FindByName(name); }

protected:
    TSensor() = default;
};

// The sensors of one device, owning.
class TSensorList {
public:
    TSensorList() = default;
    TSensorList(const TSensorList&) = delete;
    TSensorList& operator=(const TSensorList&) = delete;

    TSensor* AddSensor(std::unique_ptr<TSensor> sensor);
    // The first sensor not excluded of that kind.
    TSensor* FindByKind(const TEGUID& kind) const;
    // The first sensor not excluded with that kind id and instance id; failing that, the first
    // sensor whose Matches answers true.
    TSensor* FindByIds(std::uint32_t kindId, std::uint32_t instanceId) const;
    int Count() const { return int(m_items.size()); }
    TSensor* Item(int index) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TSensor>> m_items;
};
