/*
 * Describes each sensor model in a record that ties its kind and model identifiers to a function
 * creating the sensor and, for some, one creating its data series. The records go into the
 * registry passed by the caller. A separate callback lets the loading of stored series reach that
 * registry by numeric ids. RegisterEmbeddedSensorModels fills the registry first and installs the
 * callback last.
 */
#include "unitSensors_Register.h"

#include "unitEmbedded_Sensors.h"
#include "unitSensors_Ids.h"
#include "unitSensors_SensorOther.h"
#include "unitSensors_SensorP.h"
#include "unitSensors_SensorPWR.h"
#include "unitSensors_SensorRTC.h"
#include "unitSensors_SensorT.h"
#include "unitSensors_Series.h"

namespace {

// Gives every sensor class a creation function of the same signature, so that its address can be
// stored in the model record.
template <class T>
std::unique_ptr<TSensor> make()
{
    return std::make_unique<T>();
}

// The name is read as UTF-8 because the clock model's name is Cyrillic; kind codes are plain Latin
// letters.
tagApplicationSensor model(const TEGUID& kind, const char* kindCode, const TEGUID& guid, const char* name,
                           TSensorConstructor constructor, bool recorded, TSensorSeriesConstructor series)
{
    tagApplicationSensor m;
    m.kind = kind;
    m.model = guid;
    m.kindCode = QString::fromLatin1(kindCode);
    m.modelName = QString::fromUtf8(name);
    m.constructor = constructor;
    m.recorded = recorded;
    m.series = series;
    return m;
}

}  // namespace

void RegisterSensorModels_Battery(IEmbeddedSensors& r)
{
    r.RegisterModel(model(sensorkind::kPWR, "PWR", sensormodel::kBattery, "Battery", &make<TSensorPWRBattery>, true,
                          &CreateSensorBatteryDataSeries));
}

void RegisterSensorModels_Other(IEmbeddedSensors& r)
{
    // The system sensor is not flagged as recorded, yet it makes the event series.
    r.RegisterModel(model(sensorkind::kSYS, "SYS", sensormodel::kSYS, "SYS", &make<TSensorSYS>, false, &CreateSensorSYSDataSeries));
    // Several models may share a kind, as the three temperature sensors do; the model identifier
    // tells them apart. Those registered without a series creator pass nullptr.
    r.RegisterModel(model(sensorkind::kT, "T", sensormodel::kEpcosB57861S, "Epcos B57861S", &make<TSensorTEpcosB57861S>, true,
                          &CreateSensorTDataSeries));
    r.RegisterModel(model(sensorkind::kT, "T", sensormodel::kHonywellHEL700, "Honywell HEL700", &make<TSensorTHonywellHEL700>,
                          false, nullptr));
    r.RegisterModel(model(sensorkind::kT, "T", sensormodel::kTMP61, "TI TMP61", &make<TSensorTTMP61>, false, nullptr));
    r.RegisterModel(model(sensorkind::kP, "P", sensormodel::kOrlexMD, "Orlex MD", &make<TSensorPOrlexMD>, true,
                          &CreateSensorPDataSeries));
    r.RegisterModel(model(sensorkind::kHR, "HR", sensormodel::kElectrode, "Electrode", &make<TSensorHRElectrode>, true,
                          &CreateSensorHRDataSeries));
    r.RegisterModel(model(sensorkind::kHS, "HS", sensormodel::kDiel, "Diel", &make<TSensorHSDiel>, false, nullptr));
    // Shares its kind with the battery model, which RegisterSensorModels_Battery adds separately.
    r.RegisterModel(model(sensorkind::kPWR, "PWR", sensormodel::kExternal, "External", &make<TSensorPWRExternal>, false, nullptr));
    r.RegisterModel(model(sensorkind::kRTC, "RTC", sensormodel::kSTM32L, "Встроенные", &make<TSensorRTCSTM32L>, false, nullptr));
}

void InstallSensorSeriesCreator()
{
    // The registry is looked up at each call instead of being captured, so the callback does not
    // keep it alive and yields no series when there is none.
    SetDataSeriesCreator([](std::uint32_t masterUID, std::uint32_t modelUID) {
        const std::shared_ptr<IEmbeddedSensors> sensors = GetEmbeddedSensors();
        return sensors ? sensors->CreateSeriesByIds(masterUID, modelUID) : nullptr;
    });
}

void RegisterEmbeddedSensorModels()
{
    const std::shared_ptr<IEmbeddedSensors> registry = GetEmbeddedSensors();
    RegisterSensorModels_Battery(*registry);
    RegisterSensorModels_Other(*registry);
    InstallSensorSeriesCreator();
}
