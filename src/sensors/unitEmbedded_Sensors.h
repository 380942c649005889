#pragma once
// The sensor registry: the 23 sensor kinds (registered in their fixed order when the registry is
// created) and the sensor models, which the start-up list registers explicitly
// (RegisterEmbeddedSensorModels, unitSensors_Register.h). Code that needs a sensor asks the
// registry by kind and model; it never names a model class.
#include "unitEmbedded_Sensor.h"

#include <QMutex>

#include <memory>
#include <optional>
#include <vector>

class IEmbeddedSensors {
public:
    virtual ~IEmbeddedSensors() = default;

    virtual void RegisterBuiltInKinds() = 0;
    virtual void ClearAll() = 0;
    // Clears, then registers the built-in kinds again (models must be registered anew).
    virtual void Reset() = 0;
    // A kind or model already registered (same GUIDs) is not added twice.
    virtual void RegisterKind(const tagItemEmbeddedMaster& kind) = 0;
    virtual void RegisterModel(const tagApplicationSensor& model) = 0;
    virtual std::optional<TMasterInfo> FindKind(const TEGUID& kind) const = 0;
    virtual std::optional<TMasterInfo> FindKindById(std::uint32_t kindId) const = 0;
    virtual std::optional<tagApplicationSensor> FindModel(const TEGUID& kind, const TEGUID& model) const = 0;
    // A sensor of the first model registered under that model GUID.
    virtual std::unique_ptr<TSensor> CreateByModelKey(const TEGUID& model) const = 0;
    virtual std::unique_ptr<TSensor> CreateSensor(const TEGUID& kind, const TEGUID& model) const = 0;
    // The first model whose kind GUID starts with the kind id and whose model GUID starts with the
    // model id makes the sensor; none when no model matches.
    virtual std::unique_ptr<TSensor> CreateSensorByIds(std::uint32_t kindId, std::uint32_t modelId) const = 0;
    virtual int ModelCount() const = 0;
    virtual std::optional<tagApplicationSensor> ModelItem(int index) const = 0;

    // The kinds in registration order (for listings).
    virtual int KindCount() const = 0;
    virtual std::optional<TMasterInfo> KindItem(int index) const = 0;
    // The data-series object of the model stored as (kind id, model id); none for a pair no
    // recorded model has. The system series is stored with model id 0 or with its own id.
    virtual std::unique_ptr<TMeasureDataSeries> CreateSeriesByIds(std::uint32_t kindId, std::uint32_t modelId) const = 0;
};

class TEmbeddedSensors : public IEmbeddedSensors {
public:
    TEmbeddedSensors();  // registers the built-in kinds

    void RegisterBuiltInKinds() override;
    void ClearAll() override;
    void Reset() override;
    void RegisterKind(const tagItemEmbeddedMaster& kind) override;
    void RegisterModel(const tagApplicationSensor& model) override;
    std::optional<TMasterInfo> FindKind(const TEGUID& kind) const override;
    std::optional<TMasterInfo> FindKindById(std::uint32_t kindId) const override;
    std::optional<tagApplicationSensor> FindModel(const TEGUID& kind, const TEGUID& model) const override;
    std::unique_ptr<TSensor> CreateByModelKey(const TEGUID& model) const override;
    std::unique_ptr<TSensor> CreateSensor(const TEGUID& kind, const TEGUID& model) const override;
    std::unique_ptr<TSensor> CreateSensorByIds(std::uint32_t kindId, std::uint32_t modelId) const override;
    int ModelCount() const override;
    std::optional<tagApplicationSensor> ModelItem(int index) const override;
    int KindCount() const override;
    std::optional<TMasterInfo> KindItem(int index) const override;
    std::unique_ptr<TMeasureDataSeries> CreateSeriesByIds(std::uint32_t kindId, std::uint32_t modelId) const override;

private:
    // Makes the sensor of a model record: constructor, information, kind, values.
    std::unique_ptr<TSensor> make(const std::optional<tagApplicationSensor>& model) const;

    mutable QMutex m_lock;
    std::vector<TMasterInfo> m_kinds;
    std::vector<tagApplicationSensor> m_models;
};

// The built-in kinds in their registration order.
const std::vector<tagItemEmbeddedMaster>& BuiltInSensorKinds();

// The channel bit a gauge uses for a sensor kind: 8 battery, 16 temperature, 32 pressure,
// 128 conductivity; 0 for other kinds.
std::uint32_t SensorChannelBit(const TEGUID& kind);

std::shared_ptr<IEmbeddedSensors> GetEmbeddedSensors();

namespace services {
void InstallEmbeddedSensors(std::shared_ptr<IEmbeddedSensors> instance);
void ReleaseEmbeddedSensors();
}  // namespace services
