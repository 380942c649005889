// Units of measure and time-interval words.
#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitSensors_Ids.h"
#include "unitSensors_Strings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks the unit table: names looked up by sensor kind and unit number, the quoted name lists,
// and the wording and conversion of time intervals. Most tests take the shared table from
// GetTableSensorUOM(), while the language test builds its own on a fake locale. There the test
// edits the numbered texts and then selects a language, which sends the change event to the
// subscribers and makes the table read its texts again. Until that event arrives the table keeps
// the names it already has.
QString u(const char* text) { return QString::fromUtf8(text); }

// A locale whose numbered texts the test can change, and which announces the change.
class TFakeLocale : public ISystemLocale {
public:
    // Holds only the overrides. A number missing here falls back to the built-in text in
    // GetString(), so a test sets just the strings it wants changed.
    std::map<int, QString> texts;

    int Count() const override { return 1; }
    const TLanguageEntry* Language(int) const override { return &m_entry; }
    const TLanguageEntry& CurrentLanguage() const override { return m_entry; }
    int CurrentIndex() const override { return 0; }
    int CacheHits() const override { return 0; }
    int Lookups() const override { return 0; }
    int HitPercent() const override { return 0; }
    std::shared_ptr<const ILocaleModule> ResourceModule() const override { return nullptr; }
    int ChangedMessage() const override { return m_type; }
    void SelectIndex(int) override
    {
        for (QObject* r : m_receivers) {
            // sendEvent() delivers before it returns and does not take ownership, so the event can
            // live on the stack and the caller sees the effect at once. The index asked for is
            // ignored: the event carries 9 each time. Receivers must not subscribe or unsubscribe
            // while handling it, because the loop is walking that same vector.
            TLocaleChangedEvent e(m_type, 9);
            QCoreApplication::sendEvent(r, &e);
        }
    }
    void SelectLanguage(int) override { SelectIndex(0); }
    QString GetString(int number) override
    {
        const auto it = texts.find(number);
        return it == texts.end() ? BuiltinString(number) : it->second;
    }
    QString Translate(const QString& text) const override { return text; }
    QString Expand(const QString& text) const override { return text; }
    void Subscribe(QObject* receiver, int) override { m_receivers.push_back(receiver); }
    // The list holds plain pointers, so a receiver has to be removed before it is destroyed. A
    // receiver subscribed twice is removed completely by one call.
    void Unsubscribe(QObject* receiver) override { std::erase(m_receivers, receiver); }

private:
    TLanguageEntry m_entry;
    // Each fake locale registers its own event type, so receivers have to compare against
    // ChangedMessage() rather than a fixed number.
    int m_type = QEvent::registerEventType();
    std::vector<QObject*> m_receivers;
};

}  // namespace

TEST(SensorUnits, NamesByKindAndNumber)
{
    const std::shared_ptr<ITableSensorUOM> table = GetTableSensorUOM();
    struct Case {
        TEGUID kind;
        int number;
        const char* name;
        const char* shortName;
        const char* fullName;
    } cases[] = {
        {sensorkind::kT, 1, "°C", "°C", "Градус цельсия"},
        {sensorkind::kP, 1, "МПа", "МПа", "МПаскаль (ньютон на квадратный метр)"},
        {sensorkind::kP, 2, "атм", "атм", "Атмосфера физическая"},
        {sensorkind::kP, 3, "кгс/см2", "кгс/см2", "Килограмм-сила на квадратный сантиметр"},
        {sensorkind::kP, 4, "бар", "бар", "Бар"},
        {sensorkind::kP, 5, "psi", "psi", "Фунт-сила на квадратный дюйм"},
        {sensorkind::kHR, 1, "%", "%", "%"},
        {sensorkind::kRTC, 1, "мсек", "мсек", "мсек"},
        {sensorkind::kRTC, 2, "секунда", "сек", "секунда"},
        {sensorkind::kRTC, 3, "минута", "мин", "минута"},
        {sensorkind::kRTC, 5, "день", "день", "день"},
        {sensorkind::kPWR, 65535, "В", "В", "Вольт"},
        {sensorkind::kP, 6, "", "", ""},
        {sensorkind::kT, 2, "", "", ""},
        {sensorkind::kF, 1, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table->UnitName(c.kind, c.number), u(c.name)) << c.name;
        EXPECT_EQ(table->UnitShortName(c.kind, c.number), u(c.shortName)) << c.name;
        EXPECT_EQ(table->UnitFullName(c.kind, c.number), u(c.fullName)) << c.name;
        // An empty name in the case table marks a unit that must not be found, such as number 6 of
        // kP, which has five units, or number 1 of kF, which has none.
        EXPECT_EQ(table->FindUnit(c.kind, c.number).has_value(), *c.name != 0) << c.name;
    }
    EXPECT_EQ(table->UnitName(sensorkind::kP, 3), BuiltinString(20104));
    // The lists run in unit number order, each name in quotes, with a comma and no space between.
    // A kind without units gives an empty string, not a pair of quotes.
    EXPECT_EQ(table->UnitNames(sensorkind::kP), u("\"МПа\",\"атм\",\"кгс/см2\",\"бар\",\"psi\""));
    EXPECT_EQ(table->UnitShortNames(sensorkind::kRTC), u("\"мсек\",\"сек\",\"мин\",\"час\",\"день\""));
    EXPECT_EQ(table->UnitFullNames(sensorkind::kT), u("\"Градус цельсия\""));
    EXPECT_EQ(table->UnitNames(sensorkind::kF), "");
    EXPECT_EQ(table->Units(sensorkind::kP).size(), 5u);
}

TEST(SensorUnits, RebuiltWhenTheLanguageChanges)
{
    auto locale = std::make_shared<TFakeLocale>();
    iTTableSensorOUM table(locale);
    EXPECT_EQ(table.UnitName(sensorkind::kP, 1), u("МПа"));
    locale->texts[sensorstring::kMPa] = "MPa";
    locale->texts[sensorstring::kMPaFull] = "Megapascal";
    EXPECT_EQ(table.UnitName(sensorkind::kP, 1), u("МПа"));  // not before the change
    // No event loop has to run here, since the fake locale sends the event directly. The new texts
    // must be in place on the next line.
    locale->SelectLanguage(9);
    EXPECT_EQ(table.UnitName(sensorkind::kP, 1), "MPa");
    EXPECT_EQ(table.UnitFullName(sensorkind::kP, 1), "Megapascal");
    EXPECT_EQ(table.Units(sensorkind::kP).size(), 5u);  // rebuilt, not appended
}

TEST(SensorUnits, IntervalWords)
{
    const std::shared_ptr<ITableSensorUOM> table = GetTableSensorUOM();
    struct Case {
        std::int64_t count;
        int form, unit;
        const char* word;
    } cases[] = {
        {1, 1, 2, "секунда"}, {1, 0, 2, "секунду"}, {3, 1, 2, "секунды"},  {5, 0, 2, "секунд"},
        {1, 1, 3, "минута"},  {1, 0, 3, "минуту"},  {2, 1, 3, "минуты"},   {21, 1, 3, "минута"},
        {22, 0, 3, "минуты"}, {25, 1, 3, "минут"},  {10, 1, 3, "минут"},   {0, 1, 3, "минут"},
        {0, 0, 3, ""},        {11, 1, 3, "минут"},  {12, 1, 3, "минут"},   {14, 0, 3, "минут"},
        {111, 1, 3, "минут"}, {112, 1, 4, "часов"}, {101, 1, 4, "час"},    {1, 0, 4, "час"},
        {4, 1, 4, "часа"},    {1, 1, 5, "день"},    {3, 1, 5, "дня"},      {11, 0, 5, "дней"},
        {7, 1, 1, "Мсек"},    {7, 1, 0, ""},        {7, 1, 6, ""},
    };
    // The word follows the Russian plural rules on the last two digits: 21 and 101 take the
    // singular, 22 the form for two to four, and 11, 12, 14, 111 and 112 the form for many. Form 0
    // differs from form 1 for a single second or minute, "минуту" against "минута", and gives no
    // word for a zero count. Units 0 and 6 give an empty word.
    for (const Case& c : cases) EXPECT_EQ(table->IntervalWord(c.count, c.form, c.unit), u(c.word)) << c.count << " " << c.unit;

    struct Ms {
        std::int64_t count;
        int unit;
        std::int64_t ms;
    } ms[] = {{5, 1, 5}, {5, 2, 5000}, {5, 3, 300000}, {5, 4, 18000000}, {5, 5, 432000000}, {5, 6, 0}, {5, 0, 0}};
    // Units 1 to 5 run from milliseconds to days, so 5 days are 5 * 86400000 = 432000000. A unit
    // outside that range gives 0.
    for (const Ms& c : ms) EXPECT_EQ(table->IntervalToMs(c.count, c.unit), c.ms) << c.unit;
}

TEST(SensorUnits, FormatInterval)
{
    const std::shared_ptr<ITableSensorUOM> table = GetTableSensorUOM();
    struct Case {
        std::int64_t count;
        int unit;
        const char* text;
    } cases[] = {
        {90, 3, "1 час 30 минут"},
        {1, 6, "Error of unit"},
        {0, 7, "Error of unit"},
        {1, 5, "1 день"},
        {2, 5, "2 дня"},
        {400, 5, "1 год 35 дней"},
        {365, 5, "1 год 0 дней"},
        {3 * 365 + 1, 5, "3 года 1 день"},
        {90061001, 1, "1 день 1 час 1 минута 1 секунда 1 Мсек"},
        {1500, 1, "1 секунда 500 Мсек"},
        {12, 2, "12 секунд"},
        {0, 3, ""},
    };
    // The count is split into larger units and zero parts are normally left out, so 2 days has no
    // hours after it. Years are 365 days: 400 days give 1 year and 35 days, and exactly 365 still
    // show "0 дней". The unit is checked before the count, so zero of unit 7 is an error while
    // zero minutes is an empty text.
    for (const Case& c : cases) EXPECT_EQ(table->FormatInterval(c.count, c.unit), u(c.text)) << c.count << " " << c.unit;
}
