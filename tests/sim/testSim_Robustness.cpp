// Malformed and random frames: a gauge and a repeater answer like devices do (silence or a
// well-formed reply) and never fail.
#include "testSim_Frames.h"

#include "unitSim_RepeaterCore.h"

#include <gtest/gtest.h>

#include <random>

using namespace vsim;
using namespace simtest;

TEST(SimRobustness, RandomFramesGetSilenceOrWellFormedReplies)
{
    auto gauge = std::make_shared<GaugeCore>(GaugeModel::ZD2, 0);
    gauge->edit([](GaugeState& s) { s.knobs.instantBusy = true; });
    RepeaterCore repeater(RepeaterMode::Manchester);
    repeater.attachGauge(gauge);
    std::mt19937 rng(20261213);
    std::int64_t now = benchStart();
    const std::uint8_t functions[] = {0, 1, 3, 4, 5, 6, 15, 16, 60, 61, 62, 0x83, 200};
    int replies = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray body;
        body.append(char(rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 247 : 1));
        body.append(char(functions[rng() % std::size(functions)]));
        const int len = int(rng() % 24);
        for (int k = 0; k < len; ++k) {
            // Mostly small numbers, so that register and sub-command fields hit the map now and then.
            const int r = int(rng() % 4);
            body.append(char(r == 0 ? rng() % 256 : r == 1 ? 0 : r == 2 ? rng() % 8 : (0x10 + rng() % 0x20)));
        }
        QByteArray req = rng() % 10 == 0 ? body : frame(body);
        now += rng() % 300;
        for (const QByteArray& reply : {gauge->handleFrame(req, now), repeater.handleFrame(req, now)}) {
            if (reply.isEmpty()) continue;
            ++replies;
            ASSERT_GE(reply.size(), 5);
            const bool status61 = std::uint8_t(reply[1]) == 61 && be16(reply, 2) != 0;
            ASSERT_TRUE(status61 ? crcOk(reply.left(6)) : crcOk(reply)) << req.toHex().constData();
        }
    }
    EXPECT_GT(replies, 1000);
}
