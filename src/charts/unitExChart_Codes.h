#pragma once
// Result codes of the chart sets. Opening gives the measurement-level codes -1..-9; filling adds
// its own below them.
namespace chartsetcode {
constexpr int kOk = 0;
constexpr int kNoStorageClass = -1;    // no storage class for the file's kind
constexpr int kNotLoaded = -2;         // the file could not be loaded for viewing
constexpr int kNoIdentify = -3;
constexpr int kNoInfo = -4;
constexpr int kNoSensorList = -5;
constexpr int kNoScheme = -6;
constexpr int kNoData = -7;
constexpr int kNoSensors = -8;         // the sensor list is empty
constexpr int kNoSeries = -9;          // the data has no series
constexpr int kNotOpened = -10;        // Fill before a successful Open
}  // namespace chartsetcode
