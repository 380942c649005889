/*
 * Sets up a USB link that expects the repeater's type code.
 */
#include "unitDevice_xUSB_Repeater_1Wire.h"

TDeviceXUSB_Repeater_1Wire::TDeviceXUSB_Repeater_1Wire()
{
    Point().expectedTypeCode = kRepeaterTypeCode;
}
