#pragma once
// The six models of the gauge family: three wellhead gauges (ЗВ-Каст 1..3, USB) and three downhole
// gauges (ЗД-Каст 1 behind the 1-Wire converter, ЗД-Каст 2 and 3 behind the Manchester converter).
// Each is the family driver with three constants: its identification record, its channel mask and
// its link timing record.
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Identify.h"

#include <memory>

class TEDeviceZORVQuery;

enum class TZORVModel { ZW1, ZW2, ZW3, ZD1, ZD2, ZD3 };

// The constants of one model.
struct TZORVModelInfo {
    TZORVModel model;
    const char* className;
    const char* shortName;
    const char* longName;
    const char* fullName;
    bool downhole;
    std::uint8_t connectionKind;  // 3 USB, 2 1-Wire converter, 1 Manchester 5 kHz converter
    std::uint32_t channelMask;    // 120 wellhead, 248 downhole (adds the conductivity channel)
    TEGUID subclass;
    std::array<std::uint16_t, 10> timeouts;
};

namespace zorvmodel {
// Identifiers shared by the family.
TEGUID DeviceType();   // the device type identifier (the family's master)
TEGUID WellheadClass();
TEGUID DownholeClass();
// Hook slots of the identification record beyond the measurement object (0) and list (1).
constexpr int kShemeHook = 2;   // a new scheme of the model's kind (TEDeviceZORVSheme*), none unregistered
constexpr int kQueryHook = 3;   // a free-standing task of the kind (TEDeviceZORVQuery*)
constexpr int kStorageHook = 4;  // the measurement storage (filled by the measurement files' area)
constexpr int kViewHook = 5;     // the measurement view (filled by the charts)
constexpr int kDataHook = 6;     // the measurement data object (filled by the measurement files' area)

const std::vector<TZORVModelInfo>& Models();
const TZORVModelInfo* Find(TZORVModel model);
const TZORVModelInfo* FindBySubclass(const TEGUID& subclass);
// The identification record of a model, filled as registered.
std::unique_ptr<TEDeviceIdentifyMFD> MakeIdentify(const TZORVModelInfo& info);
}  // namespace zorvmodel

// A model of the family: the driver with the model's constants.
class TEDeviceZORVModel : public TEDeviceZORV {
    Q_OBJECT
public:
    explicit TEDeviceZORVModel(const TZORVModelInfo& info, QObject* parent = nullptr);
    const char* ClassName() const override { return m_info.className; }
    TDeviceTimeOuts GetTimeOuts() const override;
    const TZORVModelInfo& Model() const { return m_info; }

private:
    const TZORVModelInfo& m_info;
};

#define VORLANE_ZORV_MODEL(NAME, MODEL)                                                      \
    class NAME : public TEDeviceZORVModel {                                                  \
    public:                                                                                  \
        explicit NAME(QObject* parent = nullptr) : TEDeviceZORVModel(*zorvmodel::Find(MODEL), parent) {} \
    };
VORLANE_ZORV_MODEL(TEDeviceZW1, TZORVModel::ZW1)
VORLANE_ZORV_MODEL(TEDeviceZW2, TZORVModel::ZW2)
VORLANE_ZORV_MODEL(TEDeviceZW3, TZORVModel::ZW3)
VORLANE_ZORV_MODEL(TEDeviceZD1, TZORVModel::ZD1)
VORLANE_ZORV_MODEL(TEDeviceZD2, TZORVModel::ZD2)
VORLANE_ZORV_MODEL(TEDeviceZD3, TZORVModel::ZD3)
#undef VORLANE_ZORV_MODEL

// Registers the six models with the device-type registry (and the family's scheme kinds when the
// scheme library has none yet). Calling it twice adds nothing.
void RegisterGaugeModels_ZORV();
