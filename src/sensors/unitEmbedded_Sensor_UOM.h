#pragma once
// Units of measure: (sensor kind, unit number) -> name, short name and full name, and the time
// interval units with their Russian words. The texts come from the locale service; the table is
// built when it is created and rebuilt whenever the language changes.
#include "unitCore_GUID.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ISystemLocale;

struct tagSensorUOM {
    TEGUID kind;
    std::int32_t number = 0;
    QString name;
    QString shortName;
    QString fullName;
};

// Time units (also the RTC entries of the table).
namespace timeunit {
constexpr int kMillisecond = 1;
constexpr int kSecond = 2;
constexpr int kMinute = 3;
constexpr int kHour = 4;
constexpr int kDay = 5;
}  // namespace timeunit

class ITableSensorUOM {
public:
    virtual ~ITableSensorUOM() = default;

    virtual std::optional<tagSensorUOM> FindUnit(const TEGUID& kind, std::int32_t number) const = 0;
    virtual QString UnitName(const TEGUID& kind, std::int32_t number) const = 0;
    virtual QString UnitShortName(const TEGUID& kind, std::int32_t number) const = 0;
    virtual QString UnitFullName(const TEGUID& kind, std::int32_t number) const = 0;
    // Every entry of the kind, each in double quotes, joined by commas: "МПа","атм",...
    virtual QString UnitNames(const TEGUID& kind) const = 0;
    virtual QString UnitShortNames(const TEGUID& kind) const = 0;
    virtual QString UnitFullNames(const TEGUID& kind) const = 0;

    // Count units as milliseconds; 0 for a unit outside 1..5.
    virtual std::int64_t IntervalToMs(std::int64_t count, int unit) const = 0;
    // The Russian word for `count` units in form 1 (nominative: "1 минута") or form 0 (accusative:
    // "1 минуту"); empty for a unit outside 1..5.
    virtual QString IntervalWord(std::int64_t count, int form, int unit) const = 0;
    // "1 час 30 минут"; "Error of unit" for a unit outside 1..5.
    virtual QString FormatInterval(std::int64_t count, int unit) const = 0;

    // The entries of a kind in table order (listings).
    virtual std::vector<tagSensorUOM> Units(const TEGUID& kind) const = 0;
    // Builds the table again from the current language's texts.
    virtual void Rebuild() = 0;
};

class iTTableSensorOUM;

// Hears the locale's change notification and rebuilds its table.
class TLTableSensorOUM : public QObject {
public:
    explicit TLTableSensorOUM(iTTableSensorOUM* table) : m_table(table) {}
    bool event(QEvent* e) override;
    void Listen(ISystemLocale& locale);

private:
    iTTableSensorOUM* m_table;
    int m_eventType = -1;
};

class iTTableSensorOUM : public ITableSensorUOM {
public:
    // Texts by number and translations come from `locale` (none given: the process's locale
    // service), whose change notification rebuilds the table.
    explicit iTTableSensorOUM(std::shared_ptr<ISystemLocale> locale = {});
    ~iTTableSensorOUM() override;

    std::optional<tagSensorUOM> FindUnit(const TEGUID& kind, std::int32_t number) const override;
    QString UnitName(const TEGUID& kind, std::int32_t number) const override;
    QString UnitShortName(const TEGUID& kind, std::int32_t number) const override;
    QString UnitFullName(const TEGUID& kind, std::int32_t number) const override;
    QString UnitNames(const TEGUID& kind) const override;
    QString UnitShortNames(const TEGUID& kind) const override;
    QString UnitFullNames(const TEGUID& kind) const override;
    std::int64_t IntervalToMs(std::int64_t count, int unit) const override;
    QString IntervalWord(std::int64_t count, int form, int unit) const override;
    QString FormatInterval(std::int64_t count, int unit) const override;
    std::vector<tagSensorUOM> Units(const TEGUID& kind) const override;
    void Rebuild() override;

private:
    QString joined(const TEGUID& kind, QString tagSensorUOM::*field) const;

    std::shared_ptr<ISystemLocale> m_locale;
    std::unique_ptr<TLTableSensorOUM> m_listener;
    mutable QMutex m_lock;
    std::vector<tagSensorUOM> m_units;
};

std::shared_ptr<ITableSensorUOM> GetTableSensorUOM();

namespace services {
void InstallTableSensorUOM(std::shared_ptr<ITableSensorUOM> instance);
void ReleaseTableSensorUOM();
}  // namespace services
