// Sensor registry, value types, sensor models and their conversions, data series.
#include "unitCore_DeviceTime.h"
#include "unitEmbedded_Calibrate_Vector.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Ids.h"
#include "unitSensors_Pressure.h"
#include "unitSensors_Register.h"
#include "unitSensors_SensorP.h"
#include "unitSensors_SensorPWR.h"
#include "unitSensors_SensorRTC.h"
#include "unitSensors_Series.h"
#include "unitStorage.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Gives the tests the shared registry with the models in it. Each call registers again, which
// works only because repeated registration adds nothing; the count of 10 below depends on that.
IEmbeddedSensors& registry()
{
    RegisterEmbeddedSensorModels();
    return *GetEmbeddedSensors();
}

// A failure is noted with EXPECT, since a function that returns a value cannot use ASSERT. The
// model GUID in the message tells which table row was at fault.
std::unique_ptr<TSensor> sensor(const TEGUID& kind, const TEGUID& model)
{
    auto s = registry().CreateSensor(kind, model);
    EXPECT_TRUE(s) << model.toString().toStdString();
    return s;
}

// Stores the value without marking it as read; setRead does that in addition. A failed ASSERT
// leaves only this helper, not the test that called it.
void set(TSensor& s, const char* name, const QVariant& v)
{
    TSensorValue* value = s.Value(QString::fromLatin1(name));
    ASSERT_TRUE(value) << name;
    value->SetValue(v);
}

// A value as the driver sets one it has read from the gauge.
void setRead(TSensor& s, const char* name, const QVariant& v)
{
    set(s, name, v);
    // Valid has to be set apart from the value: the battery and clock summaries show dashes for a
    // value without it, whatever number it holds.
    s.Value(QString::fromLatin1(name))->Valid = true;
}

// The number returned for a missing value is one that no test expects, so a wrong name fails the
// comparison instead of passing as 0.
double num(const TSensor& s, const char* name)
{
    const TSensorValue* value = s.Value(QString::fromLatin1(name));
    return value ? value->AsDouble() : -12345.0;
}

// Points are given as (result, raw), so raw 150 gives 15. Two points are the least that define a
// line; the summary test removes one to provoke the case without a result. The unit decides the
// text shown: 1 appears as °C and 4 as bar.
std::unique_ptr<TCalibrateTableInterpolate> risingTable(std::int32_t unit = 1)
{
    auto t = std::make_unique<TCalibrateTableInterpolate>();
    t->Mode = kCalibrateModeInterpolate;
    t->OrderMode = kCalibrateOrderRising;
    t->UnitOfTable = unit;
    t->Points.AddPoint(10, 100);
    t->Points.AddPoint(20, 200);
    return t;
}

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// --- registry ---------------------------------------------------------------------------------

TEST(EmbeddedSensors, KindsAreRegisteredInTheirOrder)
{
    // The position in this array is the index expected from KindItem, so a kind inserted in the
    // middle fails from that point on.
    const char* codes[] = {"SYS", "T", "P", "PT", "F", "HR", "HS", "LM", "ENC", "SPD", "LIN", "DPTH",
                           "FLOW", "KBD", "JOY", "LED", "PWR", "RTC", "MPU", "ACC", "GYR", "3D", "IED"};
    // A registry of its own, because the shared one may already hold models from other tests and
    // the count of 0 below would fail.
    TEmbeddedSensors fresh;
    ASSERT_EQ(fresh.KindCount(), 23);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(fresh.KindItem(i)->code, QString::fromLatin1(codes[i])) << i;
    // Index 23 is one past the end and gives an empty optional, which must be checked before it is
    // dereferenced.
    EXPECT_FALSE(fresh.KindItem(23).has_value());
    EXPECT_EQ(fresh.KindItem(3)->caption, u("Давление (Т)"));
    // The 32-bit id is the first field of the kind's GUID, the same number that the tests
    // elsewhere take from data1.
    EXPECT_EQ(fresh.FindKindById(0xA57ECEA2u)->caption, u("Батарея"));
    EXPECT_EQ(fresh.FindKind(sensorkind::kRTC)->code, "RTC");
    EXPECT_EQ(fresh.ModelCount(), 0);

    RegisterSensorModels_Other(fresh);
    RegisterSensorModels_Other(fresh);  // again: nothing doubles
    EXPECT_EQ(fresh.ModelCount(), 9);
    // Reset drops the models but keeps the 23 kinds, so models can be registered again afterwards.
    fresh.Reset();
    EXPECT_EQ(fresh.ModelCount(), 0);
    EXPECT_EQ(fresh.KindCount(), 23);
}

TEST(EmbeddedSensors, CreatesSensorsByIdsAndGuids)
{
    IEmbeddedSensors& r = registry();
    EXPECT_EQ(r.ModelCount(), 10);
    // The first ten rows name each registered model once, matching the count above. The last two
    // must fail: one pairs a known model with the wrong kind, the other uses an unknown kind.
    struct Case {
        std::uint32_t kindId, modelId;
        const char* className;  // nullptr: none
    } cases[] = {
        {0x677BAC2C, 0xB34B6B3C, "TSensorTEpcosB57861S"},
        {0x677BAC2C, 0x61B47198, "TSensorTHonywellHEL700"},
        {0x677BAC2C, 0x74E105B4, "TSensorTTMP61"},
        {0x35254CF8, 0x2FC20832, "TSensorPOrlexMD"},
        {0xF87FFF9F, 0x8E212821, "TSensorHRElectrode"},
        {0x91F1D0B5, 0x6BD59223, "TSensorHSDiel"},
        {0xA57ECEA2, 0xA62B2334, "TSensorPWRBattery"},
        {0xA57ECEA2, 0x6C85F227, "TSensorPWRExternal"},
        {0x2E6FC8F3, 0x57C29F08, "TSensorRTCSTM32L"},
        {0xE4DB218C, 0xE4DB218C, "TSensorSYS"},
        {0x677BAC2C, 0x2FC20832, nullptr},  // a pressure model under the temperature kind
        {0x12345678, 0xB34B6B3C, nullptr},
    };
    for (const Case& c : cases) {
        const auto s = r.CreateSensorByIds(c.kindId, c.modelId);
        // A row without a class name expects no sensor; continue keeps the checks below from using
        // the null pointer.
        if (!c.className) {
            EXPECT_FALSE(s) << std::hex << c.kindId << " " << c.modelId;
            continue;
        }
        ASSERT_TRUE(s) << c.className;
        // STREQ compares the characters. Comparing the two pointers with EXPECT_EQ would depend on
        // where the literals are stored.
        EXPECT_STREQ(s->ClassName(), c.className);
        EXPECT_EQ(s->info.KindId(), c.kindId);
        EXPECT_EQ(s->info.ModelId(), c.modelId);
        // The sensor carries its kind twice, as the registry entry and as the GUID in info, and
        // the two must agree.
        EXPECT_EQ(s->kind.guid, s->info.kind);
        EXPECT_FALSE(s->kind.caption.isEmpty());
    }
    const auto t = r.CreateSensor(sensorkind::kT, sensormodel::kEpcosB57861S);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind.code, "T");
    EXPECT_EQ(t->kind.caption, u("Температура"));
    EXPECT_EQ(t->info.modelName, "Epcos B57861S");
    EXPECT_TRUE(t->info.recorded);
    // A new sensor has no instance id; whoever adds it to a list sets one, as the lookup test
    // does.
    EXPECT_TRUE(t->info.instance.isNull());
    // The model GUID alone is enough here, and the kind follows from the registered model.
    const auto rtc = r.CreateByModelKey(sensormodel::kSTM32L);
    ASSERT_TRUE(rtc);
    EXPECT_EQ(rtc->info.modelName, u("Встроенные"));
    // Creation by GUID refuses a model under a foreign kind just as creation by ids does.
    EXPECT_FALSE(r.CreateSensor(sensorkind::kP, sensormodel::kEpcosB57861S));
}

TEST(EmbeddedSensors, SensorListLookups)
{
    IEmbeddedSensors& r = registry();
    TSensorList list;
    // AddSensor takes ownership and returns a plain pointer, which stays usable while the sensor
    // is in the list.
    TSensor* t1 = list.AddSensor(r.CreateSensor(sensorkind::kT, sensormodel::kEpcosB57861S));
    TSensor* t2 = list.AddSensor(r.CreateSensor(sensorkind::kT, sensormodel::kEpcosB57861S));
    TSensor* p = list.AddSensor(r.CreateSensor(sensorkind::kP, sensormodel::kOrlexMD));
    t1->info.SetInstanceId(1);
    t2->info.SetInstanceId(2);
    p->info.SetInstanceId(7);

    // Two sensors have this kind; the one added first wins.
    EXPECT_EQ(list.FindByKind(sensorkind::kT), t1);
    EXPECT_EQ(list.FindByIds(sensorkind::kT.data1, 2), t2);
    // An excluded sensor is passed over by both lookups: the search by kind moves on to t2, and
    // the search for instance 1 finds nothing.
    t1->excluded = true;
    EXPECT_EQ(list.FindByKind(sensorkind::kT), t2);
    EXPECT_EQ(list.FindByIds(sensorkind::kT.data1, 1), nullptr);
    // Tables addressed to P or PT reach the Orlex sensor whatever the instance id.
    EXPECT_EQ(list.FindByIds(sensorkind::kP.data1, 99), p);
    EXPECT_EQ(list.FindByIds(sensorkind::kPT.data1, 0), p);
    EXPECT_TRUE(p->Matches(sensorkind::kPT.data1, 12345));
    // The instance id 7 is right, but the kind is neither P nor PT, so the wider matching does not
    // extend to temperature.
    EXPECT_FALSE(p->Matches(sensorkind::kT.data1, 7));
    EXPECT_EQ(list.Item(3), nullptr);
    // The list owned the sensors, so t1, t2 and p must not be used after this.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// --- values -----------------------------------------------------------------------------------

TEST(SensorValue, AsTextThroughTheTransform)
{
    // Integer types take the whole-number path, with a product wider than 32 bits: 4000000000 * 2
    // shows as 8000000000. Device time counts seconds from 1 January 2000, so 86400 + 3661 is 2
    // January at 01:01:01. The date-time type counts days, where 36526 is 1 January 2000 and the
    // half is noon.
    struct Case {
        const char* what;
        int type;
        QVariant value;
        // For integer types both factors are rounded to whole numbers first, halves to even: 2.5
        // becomes 2, so 10 shows as 20 and not 25. A divisor of 0.4 becomes 0, and the raw 42 is
        // shown instead of dividing. The division itself truncates: -7 * 3 / 2 is -10.5 and shows
        // as -10.
        double multiplier, divisor;
        // Either a printf pattern, which may have text around it, or a picture mask such as
        // "#.#0", where 3600 / 1000 shows as 3.60. An empty format shows the plain value. For the
        // time types it is a date pattern in which nn stands for minutes.
        const char* format;
        const char* text;
    } cases[] = {
        {"signed, truncating division", svtLongint, -7, 3, 2, "%d", "-10"},
        {"smallint", svtSmallint, -300, 1, 1, "%d", "-300"},
        {"multiplier rounds half to even", svtLongint, 10, 2.5, 1, "%d", "20"},
        {"divisor rounding to 0 shows the raw value", svtLongint, 42, 1, 0.4, "%d", "42"},
        {"unsigned product", svtLongword, 4000000000u, 2, 1, "%u", "8000000000"},
        {"word with text around", svtWord, 65535, 1, 1, "N=%5d!", "N=65535!"},
        {"hexadecimal", svtLongword, 0xBEEFu, 1, 1, "%x", "BEEF"},
        {"empty format: plain value", svtLongint, 123, 1, 1, "", "123"},
        {"boolean", svtBoolean, true, 1, 1, "%d", "???"},
        {"float", svtFloat, 3.5, 2, 4, "%.3f", "1.750"},
        {"extended", svtExtended, 1234.5678, 1, 1, "%.2f", "1234.57"},
        {"extended, divisor 0 shows the raw value", svtExtended, 2.5, 1, 0, "%.1f", "2.5"},
        {"picture mask", svtLongword, 3600, 1, 1000, "#.#0", "3.60"},
        {"picture mask on a float", svtExtended, 23.5, 1, 1, "#.##0", "23.500"},
        {"device time", svtUnixTime, 86400u + 3661u, 1, 1, "dd/mm/yyyy hh:nn:ss", "02/01/2000 01:01:01"},
        {"device time, clock form", svtUnixTime, 3661u, 1, 1, "hh/nn/ss", "01/01/01"},
        {"date-time", svtTime, 36526.5, 1, 1, "dd/mm/yyyy hh:nn", "01/01/2000 12:00"},
    };
    for (const Case& c : cases) {
        auto v = CreateSensorValue(c.type);
        ASSERT_TRUE(v) << c.what;
        v->SetValue(c.value);
        v->Transform.multiplier = c.multiplier;
        v->Transform.divisor = c.divisor;
        v->Transform.format = QString::fromLatin1(c.format);
        EXPECT_EQ(v->AsText(), QString::fromLatin1(c.text)) << c.what;
    }
}

TEST(SensorValue, PackingListsAndStatusTexts)
{
    // Input is cut to the width of the type instead of being limited to its range: 70000 - 65536 =
    // 4464 for a smallint, and the low 32 bits of 0x1FFFFFFFF are all ones, which is -1 when
    // signed.
    struct Case {
        int type;
        QVariant in;
        QVariant out;
    } packs[] = {
        {svtSmallint, 70000, 4464},
        {svtWord, -1, 65535u},
        {svtLongint, 0x1FFFFFFFFLL, -1},
        {svtLongword, -1, 4294967295u},
        {svtFloat, 0.1, double(0.1f)},
        {svtBoolean, 5, true},
    };
    for (const Case& c : packs) {
        auto v = CreateSensorValue(c.type);
        // A new value holds 0 and counts as unchanged until the first SetValue.
        EXPECT_FALSE(v->Changed);
        EXPECT_EQ(v->GetValue(), QVariant(0));
        v->SetValue(c.in);
        EXPECT_TRUE(v->Changed);
        // Compared as doubles because the variants may hold different types. A double represents
        // every 32-bit integer exactly, so nothing is lost.
        EXPECT_EQ(v->GetValue().toDouble(), c.out.toDouble()) << c.type;
        v->Reset();
        EXPECT_EQ(v->GetValue(), QVariant(0));
    }
    EXPECT_EQ(CreateSensorValue(10), nullptr);

    // A new list already contains one long integer named RAW, so a model that wants other names
    // has to replace it.
    TSensorValues values;
    ASSERT_EQ(values.Count(), 1);
    EXPECT_EQ(values.Item(0)->Type(), svtLongint);
    // The lookup ignores case and outer blanks.
    EXPECT_EQ(values.FindByName(" raw "), values.Item(0));
    // An unknown type gives null and leaves the list as it was, so a caller can test the result
    // alone.
    EXPECT_EQ(values.AddValue(42, "X"), nullptr);
    EXPECT_EQ(values.Count(), 1);
    EXPECT_EQ(values.Item(1), nullptr);

    TStatusSensorValuePWRBattery battery;
    // Each set bit that has a text adds it, joined by a comma and a blank. A lone bit without a
    // text, as in the value 2 below, gives an empty string.
    battery.SetValue(1 | 256);
    EXPECT_EQ(battery.AsText(), "OK, CTRL-Sup");
    battery.SetValue(2);
    EXPECT_EQ(battery.AsText(), "");
    TStatusSensorValueRTCSTM32L clock;
    clock.SetValue(1 | 32 | 16384 | 32768);
    EXPECT_EQ(clock.AsText(), "OK, Sync DateTime, LSE, LSI");
    TStatusSensorValue bare;
    // The base class has no texts of its own, so a model must use a derived status value; calling
    // AsText on the base throws.
    EXPECT_THROW(bare.AsText(), std::logic_error);
}

// --- models -----------------------------------------------------------------------------------

TEST(SensorModels, ValueListsAndTables)
{
    struct Case {
        TEGUID kind, model;
        // Name and type in list order. The order is part of the check because Item addresses
        // values by index.
        std::vector<std::pair<const char*, int>> values;
        std::vector<std::pair<std::int32_t, const char*>> tables;  // mode -> class, nullptr none
    } cases[] = {
        {sensorkind::kSYS, sensormodel::kSYS, {{"RAW", svtLongint}}, {{6, "TCalibrateTableInterpolate"}}},
        {sensorkind::kT, sensormodel::kEpcosB57861S, {{"RAW", svtLongint}, {"Value", svtExtended}},
         {{6, "TCalibrateTableInterpolate"}, {8, "TCalibrateTableInterpolate"}}},
        {sensorkind::kT, sensormodel::kHonywellHEL700, {{"RAW", svtLongint}, {"Value", svtExtended}}, {{6, nullptr}}},
        {sensorkind::kT, sensormodel::kTMP61, {{"RAW", svtLongint}, {"Value", svtExtended}}, {{6, nullptr}}},
        {sensorkind::kP, sensormodel::kOrlexMD, {{"RAWP", svtLongint}, {"RAWPT", svtLongint}, {"Value", svtFloat}},
         {{6, "TCalibrateTableInterpolate"}, {8, "TCalibrateTableVector"}, {7, nullptr}}},
        {sensorkind::kHR, sensormodel::kElectrode, {{"RAW", svtLongword}, {"Value", svtExtended}}, {}},
        {sensorkind::kHS, sensormodel::kDiel,
         {{"PSC", svtLongword}, {"ARR", svtLongword}, {"RAWLo", svtLongword}, {"RAWHi", svtLongword}, {"RAW", svtLongword},
          {"Value", svtLongword}},
         {}},
        {sensorkind::kPWR, sensormodel::kBattery,
         {{"Status", svtStatus}, {"Nominal", svtLongword}, {"Minimum", svtLongword}, {"Maximum", svtLongword},
          {"Present", svtLongword}, {"PresentRAW", svtLongword}, {"PercentRemaining", svtFloat}, {"ValueRemaining", svtFloat}},
         {}},
        {sensorkind::kPWR, sensormodel::kExternal,
         {{"Status", svtLongword}, {"Nominal", svtLongword}, {"Minimum", svtLongword}, {"Maximum", svtLongword},
          {"Present", svtLongword}, {"PresentRAW", svtLongword}},
         {}},
        {sensorkind::kRTC, sensormodel::kSTM32L,
         {{"Status", svtStatus}, {"Counter", svtLongword}, {"AlarmCounter", svtLongword}, {"Date", svtUnixTime}, {"Time", svtUnixTime}},
         {}},
    };
    for (const Case& c : cases) {
        const auto s = sensor(c.kind, c.model);
        ASSERT_TRUE(s);
        // ASSERT, because the loop below uses Item(i) without a check and a short list would give
        // it a null pointer.
        ASSERT_EQ(s->values.Count(), int(c.values.size())) << s->ClassName();
        for (int i = 0; i < int(c.values.size()); ++i) {
            EXPECT_EQ(s->values.Item(i)->Name, QString::fromLatin1(c.values[size_t(i)].first)) << s->ClassName();
            EXPECT_EQ(s->values.Item(i)->Type(), c.values[size_t(i)].second) << s->ClassName() << " " << i;
        }
        // Models with an empty table list skip this loop, so nothing is claimed about the tables
        // they accept.
        for (const auto& [mode, cls] : c.tables) {
            // A mode the model does not support gives null. Where a class is expected, null is
            // compared as "none", so the failure message stays readable.
            const auto t = s->CreateTable(mode);
            if (!cls)
                EXPECT_FALSE(t) << s->ClassName() << " " << mode;
            else
                EXPECT_STREQ(t ? t->ClassName() : "none", cls) << s->ClassName() << " " << mode;
        }
    }
    const auto t = sensor(sensorkind::kT, sensormodel::kEpcosB57861S);
    EXPECT_EQ(t->Value("RAW")->Caption, "ADC");
    EXPECT_EQ(t->Value("Value")->Caption, u("Температура"));
    const auto ext = sensor(sensorkind::kPWR, sensormodel::kExternal);
    EXPECT_EQ(ext->Value("Present")->Caption, u("Текущее"));
    const auto rtc = sensor(sensorkind::kRTC, sensormodel::kSTM32L);
    // Date and Time have the same value type and differ in their format, which decides the part of
    // the moment that is shown.
    EXPECT_EQ(rtc->Value("Date")->Transform.format, "dd/mm/yyyy");
    EXPECT_EQ(rtc->Value("Time")->Transform.format, "hh/nn/ss");
}

TEST(SensorModels, CalibratedConversions)
{
    // Temperature through an interpolation table: rows (100, 10), (200, 20).
    struct TCase {
        // Raw 150 lies halfway between the rows and gives 15. Raw 50 and 250 lie outside them, and
        // the line is extended to 5 and 25 instead of stopping at 10 and 20.
        std::int32_t raw;
        bool haveTable;
        bool valid;
        double value;
    } tcases[] = {{150, true, true, 15.0}, {50, true, true, 5.0}, {250, true, true, 25.0}, {150, false, false, -1.0}};
    // Value starts at -1 in each case, so the row without a table shows that Recalculate left it
    // alone and did not reset it to 0.
    for (const TCase& c : tcases) {
        auto s = sensor(sensorkind::kT, sensormodel::kEpcosB57861S);
        if (c.haveTable) s->table = risingTable();
        set(*s, "Value", -1.0);
        set(*s, "RAW", c.raw);
        s->Recalculate();
        EXPECT_EQ(s->Value("Value")->Valid, c.valid) << c.raw;
        EXPECT_DOUBLE_EQ(num(*s, "Value"), c.value) << c.raw;
    }

    // Pressure: interpolation on RAWP (rows give 123456 at 1234.56), and a vector table.
    auto orlex = sensor(sensorkind::kP, sensormodel::kOrlexMD);
    auto table = std::make_unique<TCalibrateTableInterpolate>();
    table->OrderMode = kCalibrateOrderRising;
    table->Points.AddPoint(0, 0);
    // Raw 1000 is half of 2000 and gives 123456 from the table. The sensor divides by 1000, so
    // Value becomes 123.456.
    table->Points.AddPoint(246912, 2000);
    orlex->table = std::move(table);
    set(*orlex, "RAWP", 1000);
    set(*orlex, "RAWPT", 5);
    orlex->Recalculate();
    EXPECT_TRUE(orlex->Value("Value")->Valid);
    // Value is a 32-bit float in this model, so the comparison is made in that precision.
    EXPECT_FLOAT_EQ(float(num(*orlex, "Value")), 123.456f);

    auto vector = std::make_unique<TCalibrateTableVector>();
    TCalibrateChannel c0, c1;
    c0.LocaleUID = 1;
    c0.Offset = 500;
    c1.LocaleUID = 2;
    vector->AddChannel(c0);
    vector->AddChannel(c1);
    TCalibratePointList pairs;
    // Order matters in this list: the ten whole numbers come first and the twelve doubles follow.
    for (int v : {2, 1, 10, 4, 1, 0, 0, 0, 0, 0}) pairs.AddPoint(v, 0);
    // Lines (1, 0); polynomial 1000 + 2P + 3T as coefficients of P^i T^j, highest power first.
    for (double d : {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 3.0, 1000.0}) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        // Each double travels as one point: its low 32 bits as the integer and its high 32 bits as
        // a number, which a double holds exactly. For 1.0, with the bits 0x3FF0000000000000, that
        // gives 0 and 1072693248. The inner cast to 32 bits drops the high half before the sign is
        // reinterpreted.
        pairs.AddPoint(std::int32_t(std::uint32_t(bits)), double(bits >> 32));
    }
    // The 2 is the LocaleUID of c1, so the channel has to be added before its data is merged.
    vector->MergeChannel(2, pairs);
    // Checked before the table is handed over, since vector is null after the move below.
    ASSERT_TRUE(vector->PrepareError().isEmpty()) << vector->PrepareError().toStdString();
    orlex->table = std::move(vector);
    set(*orlex, "RAWP", 100);
    set(*orlex, "RAWPT", 10);
    orlex->Recalculate();
    EXPECT_TRUE(orlex->Value("Value")->Valid);
    // With P = 100 and T = 10 the polynomial gives 1000 + 200 + 30 = 1230. Less the offset of 500
    // that is 730, and divided by 1000 it is 0.73.
    EXPECT_FLOAT_EQ(float(num(*orlex, "Value")), 0.73f);

    // Without a table nothing changes.
    auto bare = sensor(sensorkind::kP, sensormodel::kOrlexMD);
    set(*bare, "Value", 9.0);
    bare->Recalculate();
    EXPECT_EQ(num(*bare, "Value"), 9.0);
}

TEST(SensorModels, BatteryRemainingCharge)
{
    struct Case {
        // Bit 0 decides whether there is a charge to work out. When it is clear, both results are
        // set to 0 and the old values do not stay.
        std::uint32_t status;
        // The percentage is (present - minimum) / (nominal - minimum): 300 / 600 gives 50. Below
        // the minimum it stops at 0, but above the nominal it goes on, so 3900 gives 150.
        std::int64_t nominal, minimum, present;
        // The values start at -1 and 7. A 7 in the table therefore means that ValueRemaining was
        // not touched, and a -1 that the percentage was not computed.
        double percent, remaining;
    } cases[] = {
        {1, 3600, 3000, 2900, 0, 7},
        {1, 3600, 3000, 3900, 150, 7},
        {1, 3600, 3000, 3300, 50, 7},
        {1, 3600, 3000, 3003, 0, 7},      // 0.5 rounds to even: 0
        {1, 3600, 3000, 3009, 2, 7},      // 1.5 rounds to even: 2
        {1, 3000, 3600, 3300, -1, 7},     // minimum above nominal: left as it was
        {0x101, 3600, 3000, 3300, 50, 7}, // other bits do not matter
        {0, 3600, 3000, 3300, 0, 0},
    };
    for (const Case& c : cases) {
        auto s = sensor(sensorkind::kPWR, sensormodel::kBattery);
        set(*s, "Status", c.status);
        set(*s, "Nominal", qint64(c.nominal));
        set(*s, "Minimum", qint64(c.minimum));
        set(*s, "Present", qint64(c.present));
        set(*s, "PercentRemaining", -1.0);
        set(*s, "ValueRemaining", 7.0);
        s->Recalculate();
        EXPECT_DOUBLE_EQ(num(*s, "PercentRemaining"), c.percent) << c.present;
        EXPECT_DOUBLE_EQ(num(*s, "ValueRemaining"), c.remaining) << c.present;
    }

    auto s = sensor(sensorkind::kPWR, sensormodel::kBattery);
    auto* pwr = dynamic_cast<TSensorPWR*>(s.get());
    ASSERT_TRUE(pwr);
    set(*s, "Status", 256 | 1024 | 8192);
    // The three bits set above answer three of the six questions, and the other three must stay
    // false. Each bit is read by itself, so DepassOn is true even though DepassSupported is not.
    EXPECT_TRUE(pwr->CtrlSupported());
    EXPECT_TRUE(pwr->ChrgSupported());
    EXPECT_FALSE(pwr->DepassSupported());
    EXPECT_FALSE(pwr->CtrlOn());
    EXPECT_FALSE(pwr->ChrgOn());
    EXPECT_TRUE(pwr->DepassOn());
    auto e = sensor(sensorkind::kPWR, sensormodel::kExternal);
    set(*e, "Status", 0xFFFF);
    // The external supply says no even with all sixteen low bits set, so the class decides here
    // and not the status.
    EXPECT_FALSE(dynamic_cast<TSensorPWR*>(e.get())->CtrlSupported());
}

TEST(SensorModels, SummaryTexts)
{
    auto t = sensor(sensorkind::kT, sensormodel::kEpcosB57861S);
    t->table = risingTable();
    set(*t, "RAW", 155);
    t->Recalculate();
    // Raw 155 gives 15.5, shown with three decimals and the unit taken from the table.
    EXPECT_EQ(t->SummaryText(), u("15.500 °C"));
    t->table->Points.Clear();
    // One point defines no line, so there is no result. The table is still there, however, and the
    // unit follows the dashes.
    t->table->Points.AddPoint(10, 100);
    t->Recalculate();
    EXPECT_EQ(t->SummaryText(), u("--- °C"));
    // Without a table the unit is unknown as well, so only the dashes remain.
    t->table.reset();
    EXPECT_EQ(t->SummaryText(), "---");
    // With the value list empty there is nothing to look up, and the text must still come back
    // without a failure.
    t->values.Clear();
    EXPECT_EQ(t->SummaryText(), "0.000?");

    auto p = sensor(sensorkind::kP, sensormodel::kOrlexMD);
    // A pressure sensor without a table gives an empty text, unlike the temperature sensor's
    // dashes.
    EXPECT_EQ(p->SummaryText(), "");
    p->table = risingTable(4);
    set(*p, "RAWP", 150);
    p->Recalculate();  // 15 / 1000
    // This format writes no zero before the decimal point.
    EXPECT_EQ(p->SummaryText(), u(".015 бар"));

    auto b = sensor(sensorkind::kPWR, sensormodel::kBattery);
    set(*b, "Status", 1);
    set(*b, "Nominal", 3600);
    set(*b, "Minimum", 3000);
    // Present must count as read, or the summary would show dashes. (3450 - 3000) / 600 is 75
    // percent, and the divisor of 1000 turns 3450 into 3.45.
    setRead(*b, "Present", 3450);
    b->Value("Present")->Transform.divisor = 1000;
    b->Value("Present")->Transform.format = "#.#0";
    b->Recalculate();
    EXPECT_EQ(b->SummaryText(), u("75% (3.45 В)"));

    auto clock = sensor(sensorkind::kRTC, sensormodel::kSTM32L);
    // A leap day with one-digit minutes, hours past noon and single-digit seconds shows up errors
    // in the calendar and in the zero padding.
    setRead(*clock, "Counter", devicetime::toDevice(TWallTime{2024, 2, 29, 13, 5, 9, 0}));
    EXPECT_EQ(clock->SummaryText(), "29/02/2024 13:05:09");

    // Values never read from a gauge are shown as missing, not as the 0 they start with.
    EXPECT_EQ(sensor(sensorkind::kPWR, sensormodel::kBattery)->SummaryText(), "---/---");
    EXPECT_EQ(sensor(sensorkind::kRTC, sensormodel::kSTM32L)->SummaryText(), "---");

    auto hs = sensor(sensorkind::kHS, sensormodel::kDiel);
    EXPECT_EQ(hs->SummaryText(), "virtual result");
}

// --- data series ------------------------------------------------------------------------------

TEST(SensorSeries, RecordedModelsMakeTheirSeries)
{
    IEmbeddedSensors& r = registry();
    struct Case {
        std::uint32_t kindId, modelId;
        // The null rows include two models that can be created as sensors but have no series, so a
        // null result does not mean that the ids are unknown.
        const char* className;
        int dataType;
        // The SYS series reports model 0 even when the SYS model id was asked for, and model 0 is
        // accepted in the request as well.
        std::uint32_t seriesModel;
    } cases[] = {
        {sensorkind::kSYS.data1, sensormodel::kSYS.data1, "TSensorSYSDataSeries", 0, 0},
        {sensorkind::kSYS.data1, 0, "TSensorSYSDataSeries", 0, 0},
        {sensorkind::kT.data1, sensormodel::kEpcosB57861S.data1, "TSensorTDataSeries", 1, sensormodel::kEpcosB57861S.data1},
        {sensorkind::kP.data1, sensormodel::kOrlexMD.data1, "TSensorPDataSeries", 3, sensormodel::kOrlexMD.data1},
        {sensorkind::kHR.data1, sensormodel::kElectrode.data1, "TSensorHRDataSeries", 1, sensormodel::kElectrode.data1},
        {sensorkind::kPWR.data1, sensormodel::kBattery.data1, "TSensorBatteryDataSeries", 1, sensormodel::kBattery.data1},
        {sensorkind::kT.data1, sensormodel::kTMP61.data1, nullptr, 0, 0},
        {sensorkind::kPWR.data1, sensormodel::kExternal.data1, nullptr, 0, 0},
        {0xDEADBEEF, 1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const auto s = r.CreateSeriesByIds(c.kindId, c.modelId);
        if (!c.className) {
            EXPECT_FALSE(s) << std::hex << c.kindId << " " << c.modelId;
            continue;
        }
        ASSERT_TRUE(s) << c.className;
        EXPECT_EQ(s->ClassName(), QString::fromLatin1(c.className));
        EXPECT_EQ(s->DataType, c.dataType);
        EXPECT_EQ(s->MasterUID, c.kindId);
        EXPECT_EQ(s->ModelUID, c.seriesModel);
    }
    const auto t = sensor(sensorkind::kT, sensormodel::kEpcosB57861S);
    EXPECT_EQ(t->CreateSeries()->ClassName(), "TSensorTDataSeries");
    // The sensor object agrees with the registry: a model without a series gives null here too.
    EXPECT_FALSE(sensor(sensorkind::kT, sensormodel::kTMP61)->CreateSeries());
}

TEST(SensorSeries, StoredSeriesLoadAsTheirModelsClasses)
{
    // Called for its effect only. The models must be registered before loading, because the stored
    // ids are turned into classes through them.
    registry();
    TMeasureDataSeriesList list;
    TMeasureDataSeries* p = list.Add(CreateSensorPDataSeries());
    // The last argument is the second value of the point, the 88 looked for after loading.
    p->AddPoint(1000, 0, 77, 88);
    list.Add(CreateSensorSYSDataSeries())->AddPoint(2000, 0x1002, 5);
    auto unknown = std::make_unique<TMeasureDataSeries>(1);
    // No model is registered for this id. The series is added last, so leaving it out does not
    // shift the indexes of the other two.
    unknown->MasterUID = 0xDEADBEEF;
    list.Add(std::move(unknown));

    TStorage storage;
    ASSERT_EQ(list.SaveToStorage(storage), 0);
    TMeasureDataSeriesList back;
    ASSERT_EQ(back.LoadFromStorage(storage), 0);
    ASSERT_EQ(back.Count(), 2);  // the unknown kind is left out
    EXPECT_EQ(back.Get(0)->ClassName(), "TSensorPDataSeries");
    // Reading goes through a cursor: Rewind sets it to the start, and ReadNext copies a point into
    // Current and returns false when there is none.
    back.Get(0)->Rewind();
    ASSERT_TRUE(back.Get(0)->ReadNext());
    EXPECT_EQ(back.Get(0)->Current.Value2, 88);
    EXPECT_EQ(back.Get(1)->ClassName(), "TSensorSYSDataSeries");
}

// --- pressure units ---------------------------------------------------------------------------

TEST(PressureUnits, ConvertsBetweenTheTableUnits)
{
    // The factors come from the definitions: 1 atm is 101325 Pa and 1 kgf/cm2 is 98066.5 Pa. Going
    // back from MPa to atm divides 1e6 by 101325, which checks the inverse direction.
    struct Case {
        double value;
        int from, to;
        double expected;
    } cases[] = {
        {1, pressureunit::kMPa, pressureunit::kBar, 10},
        {1, pressureunit::kAtm, pressureunit::kMPa, 0.101325},
        {1, pressureunit::kKgfCm2, pressureunit::kMPa, 0.0980665},
        {100, pressureunit::kPsi, pressureunit::kMPa, 0.6894757293168361},
        {25, pressureunit::kBar, pressureunit::kBar, 25},
        {1, pressureunit::kMPa, pressureunit::kAtm, 1e6 / 101325},
    };
    // The result is an optional. It may be dereferenced at once here because every row uses known
    // units.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(*ConvertPressure(c.value, c.from, c.to), c.expected) << c.from << "->" << c.to;
    // Unit codes 0 and 6 lie just outside the known range. Either end of the conversion being
    // unknown gives an empty result and not a number.
    EXPECT_FALSE(ConvertPressure(1, 0, 1).has_value());
    EXPECT_FALSE(ConvertPressure(1, 1, 6).has_value());
}
