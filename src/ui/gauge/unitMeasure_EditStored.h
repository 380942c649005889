#pragma once
// Editing the descriptive fields of a stored gauge measurement: read its info, let an editor change
// it (the measurement edit dialog, or anything else that edits an info), and on acceptance write it
// back. The file is replaced whole (temporary file, then rename), so a failed save leaves the old
// file as it was and is reported, never a half-written file.
#include <QString>

#include <functional>

class TMeasureInfoMFD;
class TMeasureData_MFD_ZORV;

namespace measureedit {
// Results besides the storage codes (negative).
constexpr int kSaved = 0;
constexpr int kCancelled = 1;  // the editor declined; nothing was written

// Changes the info in place; true to keep the changes.
using TInfoEditor = std::function<bool(TMeasureInfoMFD& info)>;

// A measurement file by path: its info chunks are rewritten in place, every other chunk keeps its
// order and content. kSaved, kCancelled, or the code of the failed load or save (-3302 for a
// missing file).
int EditMeasureFile(const QString& fileName, const TInfoEditor& edit);

// A measurement of the database's list: the info as the list reads it (cache or file), saved
// through the item (file, then cache). On a failed save the item's info is put back as it was, so
// the list never shows what the file does not hold.
int EditStoredMeasure(TMeasureData_MFD_ZORV& item, const TInfoEditor& edit);
}  // namespace measureedit
