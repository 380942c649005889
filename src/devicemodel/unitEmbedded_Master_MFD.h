#pragma once
// TEDeviceMasterMFD: the master of the multifunctional devices ("MultiFunctional Device"). It finds
// the devices on USB connection points by probing each with a temporary device and its locate
// script, and makes the link a device of the family works through.
#include "unitEmbedded_Master.h"

class TEDeviceMasterMFD : public TEMaster {
public:
    TEDeviceMasterMFD();

    void LocateOnKind(const TEDeviceIdentify& type, TEDeviceLocateList& list) override;
    void LocateOnPoints(const TEDeviceIdentify& type, TDeviceSocketParamList& points, TEDeviceLocateList& list) override;
    void ProbePoint(const TEDeviceIdentify& type, const TDeviceSocketParam& point, TEDeviceLocateList& list) override;
    // 0, -1 without a device, -2 when it is no TEDevice or no link fits its identity.
    int CreateLinkFor(TEDevice* device) override;
};
