#pragma once
// A generated measurement store: models, their devices and stored measurements written the way a
// download writes them (a container with the info chunks and a series chunk, the INI cache, and a
// picture file for some), for the benchmarks, the tests and the screens tour.
#include "unitApplicationDB.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

struct TStoreShape {
    QList<TdbIdentity> devices;          // one entry per device (model GUID, names, serial)
    int measuresPerDevice = 10;
    int seriesBytes = 0;                 // size of the stand-in series chunk of each file
    int pictureEvery = 2;                // every n-th measurement has a picture file (0: none)
    bool caches = true;                  // write each measurement's INI cache
    std::uint32_t firstStart = 0;        // device time of the first measurement (0: 2026-12-01 08:00)
    int stepSeconds = 5 * 3600;          // between two measurements of a device
    QByteArray picture;                  // the picture file's bytes (empty: a minimal JPEG)
};

namespace storegen {
// The device entries of `models` × `devicesPerModel` (serials 1000, 1001, … per model).
QList<TdbIdentity> Devices(const QList<TEGUID>& models, int devicesPerModel);
// Writes the store through `db` (its data directory must exist). The number of measurement files
// written, or -1 when a device could not be registered or a file not written.
int Generate(TApplicationDB& db, const TStoreShape& shape);
// The Name the generator gives measurement `index` of a device.
QString MeasureName(int index);
}  // namespace storegen
