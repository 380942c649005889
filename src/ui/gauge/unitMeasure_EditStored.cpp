#include "unitMeasure_EditStored.h"

#include "unitStorage.h"
#include "unitStorage_MFD_Codes.h"
#include "unitStorage_MeasureDataMFD.h"
#include "unitStorage_MeasureInfoMFD.h"

#include <QFileInfo>

#include <exception>

namespace measureedit {

int EditMeasureFile(const QString& fileName, const TInfoEditor& edit)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return mfdcode::kNoFile;
    TMeasureStorage file;
    file.FileName = fileName;
    try {
        if (file.Load() != 0) return mfdcode::kLoadFailed;
    } catch (const std::exception&) {
        return mfdcode::kLoadFailed;
    }
    TMeasureInfoMFD info;
    info.LoadFromStorage(file);
    if (!edit || !edit(info)) return kCancelled;

    info.UpdateStorage(file);
    // A file written without some of the info chunks would drop those edits silently: the missing
    // ones are added after the others.
    for (std::int32_t id = TMeasureInfoMFD::kFirstChunk; id <= TMeasureInfoMFD::kLastChunk; ++id)
        if (!file.Chunks.Find(id)) file.Chunks.Add(id)->SetData(info.ChunkBytes(id));
    return file.Save();
}

int EditStoredMeasure(TMeasureData_MFD_ZORV& item, const TInfoEditor& edit)
{
    if (const int rc = item.LoadInfo(); rc != 0) return rc;
    TMeasureInfoMFD before;
    before.Assign(item.Info);
    TMeasureInfoMFD work;
    work.Assign(item.Info);
    if (!edit || !edit(work)) return kCancelled;
    item.Info.Assign(work);
    const int rc = item.SaveInfo();
    // -3003: the file holds the edits, only its cache could not be written (and was removed).
    if (rc != 0 && rc != mfdcode::kCacheWrite) item.Info.Assign(before);
    return rc;
}

}  // namespace measureedit
