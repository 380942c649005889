/*
 * Keeps a table of measuring units in memory and turns time intervals into Russian text. Rebuild
 * fills the table from locale texts, and the lookups scan it in order under m_lock and copy out
 * what they find. A listener links the locale to the table: the constructor subscribes it, its
 * event handler calls Rebuild, and the destructor unsubscribes it. The interval methods read no
 * table entries; they work from constant arrays, and FormatInterval builds on IntervalToMs and
 * IntervalWord. Callers reach the shared instance through one service slot.
 */
#include "unitEmbedded_Sensor_UOM.h"

#include "unitCore_Service.h"
#include "unitCore_SystemLocale.h"
#include "unitSensors_Ids.h"
#include "unitSensors_Strings.h"

#include <QMutexLocker>

#include <cstdlib>

namespace {

TServiceSlot<ITableSensorUOM>& slot()
{
    // The factory passes no locale, so a table made here falls back on GetSystemLocale in its
    // constructor.
    static TServiceSlot<ITableSensorUOM> s([] { return std::make_shared<iTTableSensorOUM>(); });
    return s;
}

// Indexed directly by the timeunit constants, so index 0 is only a filler: kHour is 4 and finds
// 3600000. Check validUnit before indexing.
constexpr std::int64_t kMsPerUnit[] = {0, 1, 1000, 60000, 3600000, 86400000};

bool validUnit(int unit) { return unit >= timeunit::kMillisecond && unit <= timeunit::kDay; }

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// --- language change listener -----------------------------------------------------------------

void TLTableSensorOUM::Listen(ISystemLocale& locale)
{
    // The event number is stored before subscribing because event() compares against it; until
    // then, -1 sends every event to QObject.
    m_eventType = locale.ChangedMessage();
    locale.Subscribe(this, m_eventType);
}

bool TLTableSensorOUM::event(QEvent* e)
{
    if (m_eventType >= 0 && int(e->type()) == m_eventType) {
        m_table->Rebuild();
        return true;
    }
    return QObject::event(e);
}

// --- table ------------------------------------------------------------------------------------

iTTableSensorOUM::iTTableSensorOUM(std::shared_ptr<ISystemLocale> locale) : m_locale(std::move(locale))
{
    RegisterStrings_Sensors();  // the numbered unit names must be there before the first build
    // With no locale at all the table is still built: there is no listener, numbered texts are
    // empty and plain ones keep their source wording.
    if (!m_locale) m_locale = GetSystemLocale();
    if (m_locale) {
        m_listener = std::make_unique<TLTableSensorOUM>(this);
        m_listener->Listen(*m_locale);
    }
    Rebuild();
}

iTTableSensorOUM::~iTTableSensorOUM()
{
    // The listener holds a bare pointer to this table, so it is unsubscribed before the members
    // are destroyed.
    if (m_listener && m_locale) m_locale->Unsubscribe(m_listener.get());
}

void iTTableSensorOUM::Rebuild()
{
    auto number = [this](int n) { return m_locale ? m_locale->GetString(n) : QString(); };
    auto tr = [this](const char* text) { return m_locale ? m_locale->Translate(u(text)) : u(text); };
    // Numbered texts have no separate short form, so the name fills both fields.
    auto numbered = [&](const TEGUID& kind, int unit, int nameNo, int fullNo) {
        const QString name = number(nameNo);
        return tagSensorUOM{kind, unit, name, name, number(fullNo)};
    };
    // Plain entries use the source text itself as the translation key.
    auto plain = [&](const TEGUID& kind, int unit, const char* name, const char* shortName, const char* full) {
        return tagSensorUOM{kind, unit, tr(name), tr(shortName), tr(full)};
    };

    std::vector<tagSensorUOM> units;
    // This order is the one joined and Units return. Numbers are compared, not used as positions,
    // so they may have gaps, as 65535 below does.
    units.push_back(numbered(sensorkind::kT, 1, sensorstring::kCelsius, sensorstring::kCelsiusFull));
    units.push_back(numbered(sensorkind::kP, 1, sensorstring::kMPa, sensorstring::kMPaFull));
    units.push_back(numbered(sensorkind::kP, 2, sensorstring::kAtm, sensorstring::kAtmFull));
    units.push_back(numbered(sensorkind::kP, 3, sensorstring::kKgfCm2, sensorstring::kKgfCm2Full));
    units.push_back(numbered(sensorkind::kP, 4, sensorstring::kBar, sensorstring::kBarFull));
    units.push_back(numbered(sensorkind::kP, 5, sensorstring::kPsi, sensorstring::kPsiFull));
    units.push_back(plain(sensorkind::kHR, 1, "%", "%", "%"));
    units.push_back(plain(sensorkind::kRTC, 1, "мсек", "мсек", "мсек"));
    units.push_back(plain(sensorkind::kRTC, 2, "секунда", "сек", "секунда"));
    units.push_back(plain(sensorkind::kRTC, 3, "минута", "мин", "минута"));
    units.push_back(plain(sensorkind::kRTC, 4, "час", "час", "час"));
    units.push_back(plain(sensorkind::kRTC, 5, "день", "день", "день"));
    units.push_back(plain(sensorkind::kPWR, 65535, "В", "В", "Вольт"));

    // Only the replacement needs the lock: readers see the whole old table or the whole new one,
    // and no locale call runs while m_lock is held.
    QMutexLocker guard(&m_lock);
    m_units = std::move(units);
}

// Returns a copy, which stays valid after the lock is released and Rebuild has replaced the table.
std::optional<tagSensorUOM> iTTableSensorOUM::FindUnit(const TEGUID& kind, std::int32_t number) const
{
    QMutexLocker guard(&m_lock);
    for (const tagSensorUOM& e : m_units)
        if (e.kind == kind && e.number == number) return e;
    return std::nullopt;
}

// An unknown pair gives an empty string, the same result as an entry whose text is empty.
QString iTTableSensorOUM::UnitName(const TEGUID& kind, std::int32_t number) const
{
    const auto e = FindUnit(kind, number);
    return e ? e->name : QString();
}

QString iTTableSensorOUM::UnitShortName(const TEGUID& kind, std::int32_t number) const
{
    const auto e = FindUnit(kind, number);
    return e ? e->shortName : QString();
}

QString iTTableSensorOUM::UnitFullName(const TEGUID& kind, std::int32_t number) const
{
    const auto e = FindUnit(kind, number);
    return e ? e->fullName : QString();
}

// The member pointer selects the column, so the three list methods share one loop. An unknown kind
// gives an empty string.
QString iTTableSensorOUM::joined(const TEGUID& kind, QString tagSensorUOM::*field) const
{
    QStringList parts;
    QMutexLocker guard(&m_lock);
    for (const tagSensorUOM& e : m_units)
        if (e.kind == kind) parts << '"' + e.*field + '"';
    return parts.join(',');
}

QString iTTableSensorOUM::UnitNames(const TEGUID& kind) const { return joined(kind, &tagSensorUOM::name); }
QString iTTableSensorOUM::UnitShortNames(const TEGUID& kind) const { return joined(kind, &tagSensorUOM::shortName); }
QString iTTableSensorOUM::UnitFullNames(const TEGUID& kind) const { return joined(kind, &tagSensorUOM::fullName); }

std::vector<tagSensorUOM> iTTableSensorOUM::Units(const TEGUID& kind) const
{
    std::vector<tagSensorUOM> out;
    QMutexLocker guard(&m_lock);
    for (const tagSensorUOM& e : m_units)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::int64_t iTTableSensorOUM::IntervalToMs(std::int64_t count, int unit) const
{
    // For example, 90 minutes is 90 * 60000 = 5400000.
    return validUnit(unit) ? count * kMsPerUnit[unit] : 0;
}

QString iTTableSensorOUM::IntervalWord(std::int64_t count, int form, int unit) const
{
    if (!validUnit(unit)) return {};
    // Milliseconds leave here because the word arrays start at seconds; w below runs from 0 for
    // seconds to 3 for days.
    if (unit == timeunit::kMillisecond) return u("Мсек");

    static const char* const kOne[2][4] = {{"секунду", "минуту", "час", "день"}, {"секунда", "минута", "час", "день"}};
    static const char* const kFew[4] = {"секунды", "минуты", "часа", "дня"};
    static const char* const kMany[4] = {"секунд", "минут", "часов", "дней"};
    const int w = unit - timeunit::kSecond;

    // The sign does not affect the word: -3 is treated as 3.
    std::int64_t n = count < 0 ? -count : count;
    // 11..14 (and 111, 212, ...) take the genitive plural, unlike 1..4 and 21..24.
    const std::int64_t lastTwo = n % 100;
    // 112 ends in 12 and takes its kMany word here; 21 goes on, is cut to 1 and takes the kOne
    // word.
    if (lastTwo >= 11 && lastTwo <= 14) return u(kMany[w]);
    while (n > 10) n %= 10;
    // Only the singular depends on form: 0 picks the first row, any other value the second.
    if (n == 1) return u(kOne[form == 0 ? 0 : 1][w]);
    if (n >= 2 && n <= 4) return u(kFew[w]);
    if (n == 0 && form == 0) return {};
    return u(kMany[w]);
}

QString iTTableSensorOUM::FormatInterval(std::int64_t count, int unit) const
{
    if (!validUnit(unit)) return QStringLiteral("Error of unit");
    // The interval is reduced to milliseconds, then split from the largest unit down: 100000
    // seconds becomes 100000000 ms and gives "1 день 3 часа 46 минут 40 секунд".
    std::int64_t t = IntervalToMs(count, unit);
    QString text;
    auto append = [&text](const QString& part) {
        if (!text.isEmpty() && !text.endsWith(' ')) text += ' ';
        text += part;
    };

    std::int64_t d = t / 86400000;
    t -= d * 86400000;
    if (d > 0) {
        // A year counts as 365 days, without leap years or months: 400 days gives "1 год 35 дней".
        const std::int64_t y = d / 365;
        if (y > 0) {
            const char* word = y == 1 ? "год" : (y >= 2 && y <= 4 ? "года" : "лет");
            text = QString::number(y) + ' ' + u(word) + ' ';
            d %= 365;
        }
        text += QString::number(d) + ' ' + IntervalWord(d, 1, timeunit::kDay);
    }
    const struct {
        std::int64_t ms;
        int unit;
    } parts[] = {{3600000, timeunit::kHour}, {60000, timeunit::kMinute}, {1000, timeunit::kSecond}};
    // The parts must run from large to small, as each pass leaves its remainder to the next. Zero
    // parts are skipped: 3605 seconds gives "1 час 5 секунд".
    for (const auto& p : parts) {
        const std::int64_t n = t / p.ms;
        t -= n * p.ms;
        if (n > 0) append(QString::number(n) + ' ' + IntervalWord(n, 1, p.unit));
    }
    if (t > 0) append(QString::number(t) + ' ' + u("Мсек"));
    return text;
}

std::shared_ptr<ITableSensorUOM> GetTableSensorUOM() { return slot().Get(); }

namespace services {
void InstallTableSensorUOM(std::shared_ptr<ITableSensorUOM> instance) { slot().Install(std::move(instance)); }
void ReleaseTableSensorUOM() { slot().Release(); }
}  // namespace services
