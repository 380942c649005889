#pragma once
// A virtual bench with all six gauge models on their paths (ZW1-ZW3 direct, ZD1 behind a 1-Wire
// repeater, ZD2 and ZD3 behind Manchester repeaters) and test device types for them.
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_MFD.h"

#include "unitSim_Control.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace benchtest {

struct ModelRow {
    vsim::GaugeModel model;
    std::uint32_t typeCode;
    TEGUID guid;
    const char* shortName;
    std::uint8_t kind;
};
const std::vector<ModelRow>& Models();

// Registers the six test device types (once) and the sensor models.
void RegisterTypes();
const TEDeviceIdentify* TypeOf(vsim::GaugeModel model);

// A device that calls `onStep` before each of its base steps is handled.
class StepDevice : public TEDeviceMFD {
public:
    std::function<void(int step)> onStep;

protected:
    bool HandleStep(int step) override
    {
        if (onStep) onStep(step);
        return TEDeviceMFD::HandleStep(step);
    }
};

struct Bench {
    Bench();
    ~Bench();
    std::shared_ptr<vsim::VirtualUsbBus> bus;
    std::shared_ptr<vsim::SimControl> control;
    std::vector<std::shared_ptr<vsim::GaugeCore>> gauges;  // in model order
    std::vector<QString> paths;                              // each gauge's USB path (upper case)
    std::shared_ptr<vsim::RepeaterCore> emptyRepeater;       // a Manchester repeater with no gauge
    QString emptyRepeaterPath;
};

// A device of the MFD family with its link on `path` (kind 1, 2 or 3), not yet connected.
std::unique_ptr<StepDevice, void (*)(StepDevice*)> MakeDevice(const QString& path, std::uint8_t kind);
// Processes events and deferred deletions.
void Flush();

}  // namespace benchtest
