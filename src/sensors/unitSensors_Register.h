#pragma once
// Registration of the sensor models. The start-up list calls these explicitly, in its order: the
// battery models first (with the device registries), the other models later; both may be called
// again harmlessly. RegisterEmbeddedSensorModels does both and also lets stored series be loaded
// as the classes of their models.
class IEmbeddedSensors;

void RegisterSensorModels_Battery(IEmbeddedSensors& registry);
void RegisterSensorModels_Other(IEmbeddedSensors& registry);

// Makes the process's registry the creator of stored data series: a loaded series becomes the
// class of its recorded model, and a series of a pair no recorded model has is left out.
void InstallSensorSeriesCreator();

// Both registrations into the process's registry, then InstallSensorSeriesCreator.
void RegisterEmbeddedSensorModels();
