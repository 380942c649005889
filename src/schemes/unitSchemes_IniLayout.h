#pragma once
// The sections of a gauge-family scheme file that hold one task: "query.N.params",
// "query.N.begin", "query.N.end" (N 1-based) with decimal integer keys, and "query.N.preview"
// with the task box of the diagram. Reading never fails: a missing key or a value that is no
// number or does not fit its field reads 0, and a note says so.
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"

#include <QString>
#include <QStringList>

class TIniFile;

namespace shemefile {

QString SectionCommon();
QString SectionParams(int number);
QString SectionBegin(int number);
QString SectionEnd(int number);
QString SectionPreview(int number);

// Writes the three task sections of task `number`.
void WriteTask(TIniFile& ini, int number, const TEDeviceZORVQueryRecord& record);
// Reads them into `record` (copies untouched); one note per key read as 0 for want of a value.
void ReadTask(const TIniFile& ini, int number, TEDeviceZORVQueryRecord& record, QStringList* notes);
// Erases the three task sections of task `number` (the preview stays).
void EraseTask(TIniFile& ini, int number);

// The diagram box of a task (left, top, width, height).
struct TPreviewBox {
    int L = 0;
    int T = 0;
    int W = 0;
    int H = 0;
    bool operator==(const TPreviewBox&) const = default;
};
// False when the file has no preview section for the task.
bool ReadPreview(const TIniFile& ini, int number, TPreviewBox* box);
void WritePreview(TIniFile& ini, int number, const TPreviewBox& box);

}  // namespace shemefile
