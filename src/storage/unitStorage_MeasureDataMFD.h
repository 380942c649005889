#pragma once
// TMeasureData_MFD_ZORV: what a measurement listing loads for one stored measurement - its info
// (from the INI cache when there is one), and on demand the identification, the scheme and the
// picture. The database record owns it (TdbMeasure::loaded) and names the file.
#include "unitApplicationDB.h"
#include "unitCore_Status.h"
#include "unitStorage_MFD_Codes.h"
#include "unitStorage_MeasureInfoMFD.h"

#include <QByteArray>

#include <memory>

class TEDeviceIdentify;
class TEDeviceZORVQuery;

class TMeasureData_MFD_ZORV : public TdbLoaded {
public:
    static constexpr std::uint32_t kLoaded = 0x1;
    static constexpr std::uint32_t kPictureLoaded = 0x2;

    // `record` is not owned; without a database the process's one is asked.
    explicit TMeasureData_MFD_ZORV(TdbRecord* record, std::shared_ptr<IApplicationDB> db = {});
    ~TMeasureData_MFD_ZORV() override;

    TdbRecord* Record = nullptr;
    TEStatus Status;
    std::unique_ptr<TEDeviceIdentify> Identify;
    TMeasureInfoMFD Info;
    std::unique_ptr<TEDeviceZORVQuery> Query;
    QByteArray Picture;  // the JPEG thumbnail's bytes (the chart window draws it)

    // The info alone: from the cache when it exists and reads, else from the file. 0, -3301, -3302,
    // -3303.
    int LoadInfo();
    // Identification (registry), factory parameters, info and scheme from the file; writes the
    // cache when there is none. 0, -3301..-3305.
    int LoadFull();
    // Writes the editable fields of Info into the file (in place, through a temporary file and a
    // rename), then the cache. A failed save returns its code and leaves the cache alone; a cache
    // that cannot be written is removed and -3003 returned (the file holds the new info).
    int SaveInfo();
    // The picture file of the measurement, when Loaded; 0 when a JPEG was read.
    int LoadPicture();

    // The measurement file's path, or empty when the record is not a measurement.
    QString FileName() const;

private:
    std::shared_ptr<IApplicationDB> db() const;
    // The checks shared by the loaders and the container load; 0 or the code.
    int openFile(TStorage& file) const;
    // true when the cache now describes `info` or there is no cache name; false (the cache removed)
    // when it could not be written.
    bool writeCache(TMeasureInfoMFD& info) const;

    std::shared_ptr<IApplicationDB> m_db;
};
