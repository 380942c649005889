#pragma once
// TMeasureStorageMFD: a gauge measurement file - storing a freshly downloaded image (decode, name,
// save), comparing a stored file with the gauge's directory entry, and reading a file back for
// viewing. TMeasureVideMFD is the bundle of the five objects such a file holds.
#include "unitApplicationDB.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitStorage.h"
#include "unitStorage_MFD_Codes.h"
#include "unitStorage_MeasureInfoMFD.h"
#include "unitStorage_MeasureSensor.h"
#include "unitStorage_ZORV_Convert.h"
#include "unitStorage_ZORV_Data.h"

#include <any>
#include <memory>

class TEDeviceIdentify;
class TMeasureMFD;

// The database's view of a gauge identification (model GUIDs and names, serial number).
TdbIdentity DbIdentityOf(const TEDeviceIdentify& identify);

// The objects of one measurement file, in the order they are written: info, identification (with
// its factory parameters), scheme query, sensors, data series.
class TMeasureVideMFD : public TMeasureChunk {
public:
    TMeasureVideMFD();
    ~TMeasureVideMFD() override;
    QString ClassName() const override { return QStringLiteral("TMeasureVideMFD"); }

    TMeasureInfoMFD Info;
    std::unique_ptr<TEDeviceIdentify> Identify;
    std::unique_ptr<TEDeviceZORVQuery> Query;
    TMeasureSensorList Sensors;
    std::unique_ptr<TMeasureDataZORV> Data;

    // Each object in order (the identification writes its chunks and its factory parameters).
    int SaveToStorage(TStorage& storage) override;
    // Each object in order; the identification reads only its factory parameters.
    int LoadFromStorage(TStorage& storage) override;
    bool Dump(const QString& fileName) override;
};

class TMeasureStorageMFD : public TMeasureStorage {
public:
    // Without a database the process's one (GetApplicationDB) is asked at each call.
    explicit TMeasureStorageMFD(std::shared_ptr<IApplicationDB> db = {});
    ~TMeasureStorageMFD() override;

    // Remembers what the operations need (not owned):
    //   const TEDeviceIdentify*      the gauge's identification                    -> 0
    //   TMeasureMFD*                 a directory entry; 0 when its magic is 0x5F5F, else -3001
    //   const TZORVGaugeSource*      what the decoder needs of the connected gauge -> 0
    // Anything else (or an empty any) -> -3001.
    int Attach(const std::any& object);

    TMeasureMFD* Measure() const { return m_measure; }
    const TEDeviceIdentify* Identify() const { return m_identify; }
    const TZORVGaugeSource* Gauge() const { return m_gauge; }

    // Decodes the attached measurement's raw image and fills the chunk list with the five groups;
    // -3101 without a measurement, -3102 without an identification, else the decoder's code.
    int ConvertRaw();
    // Decoding alone (see unitStorage_ZORV_Convert): 0 when the whole image was read, else the
    // first error; `out` holds what was decoded up to there.
    static int ConvertRaw(TMeasure* measure, const TdbIdentity* identity, const TZORVGaugeSource* gauge,
                          TZORVDecoded& out);

    // Stores the freshly downloaded measurement under the database's name for it, through a
    // temporary file and a rename; a file stored before under that name lends its Name,
    // Description and bindings to the new info, and the cache is rewritten (when it cannot be, it is
    // removed and -3003 returned; the file is stored). Sets Stored when the file is stored.
    int SaveFromRaw();
    // Compares the stored file with the directory entry: 1 when the gauge holds more, 0 when not,
    // negative on failure (-2003: never stored). Sets the entry's Stored/NeedsDownload/Selected
    // flags and StoredSize/Count.
    int CheckStored();
    // The bundle of the file named FileName, for viewing; none when it cannot be read or its model
    // is not registered.
    std::unique_ptr<TMeasureVideMFD> LoadForView();

    // The info the last successful SaveFromRaw wrote.
    const TMeasureInfoMFD& SavedInfo() const { return m_savedInfo; }

private:
    std::shared_ptr<IApplicationDB> db() const;
    int decodeAndSerialize(const TMeasureInfoMFD* carry);

    std::shared_ptr<IApplicationDB> m_db;
    TMeasureMFD* m_measure = nullptr;
    const TEDeviceIdentify* m_identify = nullptr;
    const TZORVGaugeSource* m_gauge = nullptr;
    TMeasureInfoMFD m_savedInfo;
};

// The gauge family's measurement storage: the common one with nothing added.
class TMeasureStorageZORV : public TMeasureStorageMFD {
public:
    using TMeasureStorageMFD::TMeasureStorageMFD;
};

// Fills the measurement-storage and data hooks of the family's registered models: each makes a new
// TMeasureStorageZORV / TMeasureDataZORV the caller owns (as that type). Models registered later
// need another call; calling twice is harmless.
void RegisterMeasureStorage_ZORV();

namespace mfdfile {
// The model GUID of a loaded container (chunk 2004), or nothing when missing or null.
std::optional<TEGUID> ModelOf(const TStorage& storage);
// Reads a whole measurement file into a bundle, whatever is registered: the identification is the
// registry's one when its model is known, else the one written in the file. `code` gets 0 or the
// container's load code (or -3304 when the file names no model).
std::unique_ptr<TMeasureVideMFD> LoadAny(const QString& fileName, int* code = nullptr);
// Writes the info cache of a measurement file. When that fails the cache there is removed (the list
// would trust it; without it the info is read from the file) and the result is false.
bool WriteCache(const QString& cachePath, TMeasureInfoMFD& info);
}  // namespace mfdfile
