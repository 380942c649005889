#pragma once
// The virtual bench with the six gauge models on their paths and the family driver registered as
// their device types; helpers to connect a gauge and to look at what went over the wire.
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV_Models.h"

#include "unitSim_Control.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace gaugetest {

struct Bench {
    Bench();
    ~Bench();
    std::shared_ptr<vsim::VirtualUsbBus> bus;
    std::shared_ptr<vsim::SimControl> control;
    std::vector<std::shared_ptr<vsim::GaugeCore>> gauges;  // in model order
    std::vector<QString> paths;
    std::shared_ptr<TConnectDevices> manager;

    // Connects the model's gauge and starts its poll cycle; none on failure.
    TEDeviceZORV* Connect(TZORVModel model);
    // Waits until the poll cycle has completed `rounds` more rounds.
    static bool WaitPoll(TEDeviceZORV* device, std::uint32_t rounds = 1);
    // The function 61 requests of a sub-command seen on the wire since the last clearTrace.
    std::vector<QByteArray> Commands(int subCommand) const;
    int Count(int function, int firstRegister = -1) const;
};

void Flush();

}  // namespace gaugetest
