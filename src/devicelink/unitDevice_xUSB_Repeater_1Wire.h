#pragma once
// TDeviceXUSB_Repeater_1Wire: the USB link through a repeater converter. The same link, whose point
// expects the repeater's own device type code at the far end, so that identification can tell the
// repeater's answer from the gauge's.
#include "unitDevice_xUSB.h"

class TDeviceXUSB_Repeater_1Wire : public TDeviceXUSB {
public:
    // First 32 bits of the repeater's model GUID {877AAD14-C281-44CD-8357-3452F6DDE825}.
    static constexpr std::uint32_t kRepeaterTypeCode = 0x877AAD14;
    TDeviceXUSB_Repeater_1Wire();
};
