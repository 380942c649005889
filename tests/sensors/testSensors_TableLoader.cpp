// Filling a device's calibration tables from the gauge's header and points replies.
#include "unitEmbedded_Calibrate_Vector.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Ids.h"
#include "unitSensors_Register.h"
#include "unitSensors_TableLoader.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Feeds hand-built register replies to TCalibrateTableLoader and checks the tables that end up on
// the sensors. A header reply comes first and opens a channel on the sensor it names; the points
// reply after it fills that channel, and is refused if the header was refused. The helpers build
// the sixteen header words and the points words, with every 32-bit number split high word first,
// and put a sensor with a chosen instance id on the list.
std::vector<std::uint16_t> header(std::uint16_t mode, std::uint32_t sensorUID, std::uint16_t localeUID, std::uint32_t offset = 0,
                                  std::uint16_t pointCount = 0, std::uint16_t unit = 1)
{
    return {0, mode, unit, 0, 0, 0, pointCount, std::uint16_t(sensorUID >> 16), std::uint16_t(sensorUID),
            localeUID, 1, std::uint16_t(offset >> 16), std::uint16_t(offset), 0, 0, 0};
}

struct Pairs {
    std::vector<std::uint16_t> regs;
    void add(std::int32_t key, std::uint32_t value)
    {
        const auto k = std::uint32_t(key);
        // Each pair takes four words, or eight bytes, so two points make bytes() return 16. A
        // negative key goes out as its two's complement bits.
        regs.insert(regs.end(), {std::uint16_t(k >> 16), std::uint16_t(k), std::uint16_t(value >> 16), std::uint16_t(value)});
    }
    void addDouble(double d)
    {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        // A double fills one pair, with its low 32 bits as the key and its high 32 bits as the
        // value. 1.0 has the bits 0x3FF0000000000000 and becomes the words 0, 0, 0x3FF0, 0.
        add(std::int32_t(std::uint32_t(bits)), std::uint32_t(bits >> 32));
    }
    int bytes() const { return int(regs.size()) * 2; }
};

TSensor* addSensor(TSensorList& list, const TEGUID& kind, const TEGUID& model, std::uint32_t instance)
{
    RegisterEmbeddedSensorModels();
    TSensor* s = list.AddSensor(GetEmbeddedSensors()->CreateSensor(kind, model));
    s->info.SetInstanceId(instance);
    return s;
}

}  // namespace

TEST(CalibrateTableLoader, InterpolationTableForATemperatureSensor)
{
    TSensorList sensors;
    TSensor* t = addSensor(sensors, sensorkind::kT, sensormodel::kEpcosB57861S, 3);
    TCalibrateTableLoader loader(sensors);

    ASSERT_TRUE(loader.ApplyHeader(header(6, sensorkind::kT.data1, 3)));
    ASSERT_TRUE(t->table);
    EXPECT_EQ(t->table->Mode, 6);
    EXPECT_EQ(t->table->UnitOfTable, 1);
    EXPECT_EQ(t->table->OrderMode, 1);
    EXPECT_EQ(t->table->ChannelCount, 1);
    Pairs p;
    p.add(10, 100);
    p.add(20, 200);
    ASSERT_TRUE(loader.ApplyPoints(p.regs, p.bytes()));
    ASSERT_EQ(t->table->Points.Count(), 2);

    // The raw reading is looked up among the pair values and the result comes from the keys: 150
    // lies halfway between 100 and 200, so the answer is halfway between 10 and 20.
    t->Value("RAW")->SetValue(150);
    t->Recalculate();
    EXPECT_TRUE(t->Value("Value")->Valid);
    EXPECT_DOUBLE_EQ(t->Value("Value")->AsDouble(), 15.0);
}

TEST(CalibrateTableLoader, VectorTableReachesThePressureSensorThroughBothKinds)
{
    TSensorList sensors;
    TSensor* p = addSensor(sensors, sensorkind::kP, sensormodel::kOrlexMD, 0);
    TCalibrateTableLoader loader(sensors);

    ASSERT_TRUE(loader.ApplyHeader(header(8, sensorkind::kP.data1, 1, 500, 2)));
    Pairs zero;
    zero.add(5, 0);
    zero.add(6, 0);
    ASSERT_TRUE(loader.ApplyPoints(zero.regs, zero.bytes()));

    // This header names another kind and another locale id than the first, yet it must add a
    // second channel to the same pressure sensor's table.
    ASSERT_TRUE(loader.ApplyHeader(header(8, sensorkind::kPT.data1, 2)));
    Pairs coeffs;
    for (int v : {2, 1, 10, 4, 1, 0, 0, 0, 0, 0}) coeffs.add(v, 0);
    for (double d : {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 3.0, 1000.0}) coeffs.addDouble(d);
    ASSERT_TRUE(loader.ApplyPoints(coeffs.regs, coeffs.bytes()));

    auto* vector = dynamic_cast<TCalibrateTableVector*>(p->table.get());
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->ChannelCount, 2);
    EXPECT_TRUE(vector->PrepareError().isEmpty()) << vector->PrepareError().toStdString();
    p->Value("RAWP")->SetValue(100);
    p->Value("RAWPT")->SetValue(10);
    p->Recalculate();
    EXPECT_TRUE(p->Value("Value")->Valid);
    // The expected number equals (500 + 2 * 100 + 3 * 10) / 1000, where 500 is the offset from the
    // first header and 2, 3 and 1000 are the last three doubles.
    EXPECT_FLOAT_EQ(float(p->Value("Value")->AsDouble()), 0.73f);
}

TEST(CalibrateTableLoader, SkipsWhatNoSensorTakes)
{
    TSensorList sensors;
    TSensor* hel = addSensor(sensors, sensorkind::kT, sensormodel::kHonywellHEL700, 1);
    TSensor* t = addSensor(sensors, sensorkind::kT, sensormodel::kEpcosB57861S, 2);
    TCalibrateTableLoader loader(sensors);
    Pairs p;
    p.add(1, 1);

    struct Case {
        const char* what;
        std::vector<std::uint16_t> regs;
    } cases[] = {
        {"no sensor with these ids", header(6, sensorkind::kHR.data1, 1)},
        {"model makes no table", header(6, sensorkind::kT.data1, 1)},
        {"short reply", std::vector<std::uint16_t>(15, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(loader.ApplyHeader(c.regs)) << c.what;
        // One loader serves all the cases, so a refused header must also leave it with no channel
        // open for these points.
        EXPECT_FALSE(loader.ApplyPoints(p.regs, p.bytes())) << c.what;
    }
    EXPECT_FALSE(hel->table);

    // The ninth channel of a table is ignored with its points.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(loader.ApplyHeader(header(6, sensorkind::kT.data1, 2)));
    EXPECT_FALSE(loader.ApplyHeader(header(6, sensorkind::kT.data1, 2)));
    // The points must not fall through to the eighth channel, which was accepted and has had no
    // points yet.
    EXPECT_FALSE(loader.ApplyPoints(p.regs, p.bytes()));
    EXPECT_EQ(t->table->ChannelCount, 8);
}
