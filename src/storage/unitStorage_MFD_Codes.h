#pragma once
// Result codes of the gauge measurement files (storing a download, checking it, reading it back).
// Container codes (storagecode::) and decoding codes (rawcode::) pass through unchanged.
namespace mfdcode {
constexpr int kOk = 0;
constexpr int kNeedsDownload = 1;        // CheckStored: the gauge holds more than the stored file
constexpr int kMissing = -3001;          // no measurement or identification; wrong object or entry
constexpr int kNoFileName = -3002;       // the database gave no file name
constexpr int kCacheWrite = -3003;       // the file was written but its cache was not (the stale cache is removed)
constexpr int kNotMeasureRecord = -3301; // the item's record is not a measurement record
constexpr int kNoFile = -3302;           // no file name, or the file does not exist
constexpr int kLoadFailed = -3303;       // the container failed to load
constexpr int kNoModelGuid = -3304;      // the file has no (or a null) model GUID
constexpr int kModelUnknown = -3305;     // no gauge model is registered for the file's model GUID
}  // namespace mfdcode
