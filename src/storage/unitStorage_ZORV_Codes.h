#pragma once
// Result codes of decoding a gauge's raw memory image.
namespace rawcode {
constexpr int kOk = 0;
constexpr int kNoMeasure = -3101;         // no measurement attached
constexpr int kNoIdentification = -3102;  // no identification attached
constexpr int kNoDevice = -3103;          // no gauge attached, or the 32-byte header is short
constexpr int kBadMagic = -3104;          // the header magic is not 0x5F5F
constexpr int kShortRecordHead = -3106;   // a record head could not be read in full
constexpr int kShortRecord = -3107;       // a record is shorter than its Length (or Length < -1)
constexpr int kShortCalibration = -3108;  // a calibration head could not be read in full
constexpr int kNoGaugeSensor = -3109;     // the gauge has no sensor with the head's ids
constexpr int kNoMeasureSensor = -3110;   // the measurement has no sensor with that LocaleUID
constexpr int kNoTable = -3111;           // the sensor class made no table of the head's kind
}  // namespace rawcode
