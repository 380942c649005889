// A standard ModBus RTU master (libmodbus) reads the identity block of a virtual gauge served on a
// pseudo-terminal.
#include "unitSim_PtyServer.h"

#include <modbus.h>

#include <QThread>

#include <gtest/gtest.h>

using namespace vsim;

TEST(SimPty, LibmodbusMasterReadsIdentity)
{
    auto gauge = std::make_shared<GaugeCore>(GaugeModel::ZD3, 4);
    SimClock clock;
    Trace trace;
    PtyServer server(gauge, &clock, &trace);
    QString error;
    ASSERT_TRUE(server.open(&error)) << error.toStdString();
    QThread* t = QThread::create([&] { server.serve(); });
    t->start();

    modbus_t* ctx = modbus_new_rtu(server.slavePath().toLocal8Bit().constData(), 115200, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 2, 0);
    ASSERT_EQ(modbus_connect(ctx), 0);
    std::uint16_t regs[22] = {};
    const int n = modbus_read_registers(ctx, 256, 22, regs);
    EXPECT_EQ(n, 22);
    EXPECT_EQ((std::uint32_t(regs[0]) << 16) | regs[1], 0xE6984FEEu);
    EXPECT_EQ((std::uint32_t(regs[2]) << 16) | regs[3], 21000005u);
    // A register outside the map comes back as a ModBus exception.
    std::uint16_t one = 0;
    EXPECT_EQ(modbus_read_registers(ctx, 300, 1, &one), -1);
    EXPECT_EQ(errno, EMBXILADD);
    // A write of the location registers and a read back.
    const std::uint16_t loc[2] = {0x0001, 0x0002};
    EXPECT_EQ(modbus_write_registers(ctx, 2304, 2, loc), 2);
    std::uint16_t back[2] = {};
    EXPECT_EQ(modbus_read_registers(ctx, 2304, 2, back), 2);
    EXPECT_EQ(back[1], 2);
    modbus_close(ctx);
    modbus_free(ctx);

    server.stop();
    t->wait();
    delete t;
    EXPECT_GE(server.framesServed(), 4);
}
