#pragma once
// TEDeviceLocate: one device that answered on a connection point; TEDeviceLocateList: what one
// search found (owning), with the choice flag and the wanted model of the device choice.
#include "unitEmbedded_Device_Identify.h"

#include "unitDevice_Helper.h"

#include <memory>
#include <vector>

class TEDeviceLocate {
public:
    TEDeviceLocate() : identity(std::make_unique<TEDeviceIdentify>()) {}
    std::unique_ptr<TEDeviceIdentify> identity;
    std::unique_ptr<TDeviceSocketParam> point;  // a clone, owned
    bool resolved = false;
};

class TEDeviceLocateList {
public:
    TEDeviceLocateList() = default;
    TEDeviceLocateList(const TEDeviceLocateList&) = delete;
    TEDeviceLocateList& operator=(const TEDeviceLocateList&) = delete;

    bool choice = false;
    TEGUID wantedModel;

    TEDeviceLocate* Add(std::unique_ptr<TEDeviceLocate> entry);
    int Count() const { return int(m_items.size()); }
    TEDeviceLocate* Item(int index) const;  // none when out of range
    void Clear() { while (!m_items.empty()) m_items.pop_back(); }

private:
    std::vector<std::unique_ptr<TEDeviceLocate>> m_items;
};
