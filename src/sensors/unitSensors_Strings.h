#pragma once
// The sensors area's numbered texts (unit names) in the built-in string table.
namespace sensorstring {
constexpr int kCelsius = 20002;
constexpr int kMPa = 20101;
constexpr int kAtm = 20102;
constexpr int kBar = 20103;
constexpr int kKgfCm2 = 20104;
constexpr int kPsi = 20105;
constexpr int kCelsiusFull = 21002;
constexpr int kMPaFull = 21101;
constexpr int kAtmFull = 21102;
constexpr int kBarFull = 21103;
constexpr int kKgfCm2Full = 21104;
constexpr int kPsiFull = 21105;
}  // namespace sensorstring

// Adds the texts above to the built-in string table; the start-up list calls it before the unit
// table is created. Harmless to call twice.
void RegisterStrings_Sensors();
