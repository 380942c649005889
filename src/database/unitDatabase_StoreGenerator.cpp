/*
 * Fills a measurement store with made-up devices and files, taking every path from the database
 * object so that its queries find the result. Each device is registered first, then each of its
 * measurements gets a container file and, depending on the shape, a cache and a picture. A failure
 * that ends the run leaves the files already written in place.
 */
#include "unitDatabase_StoreGenerator.h"

#include "unitCore_DeviceTime.h"
#include "unitStorage.h"
#include "unitStorage_MeasureInfoMFD.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The smallest byte run the list takes for a JPEG: SOI, then EOI.
QByteArray minimalJpeg() { return QByteArray::fromHex("FFD8FFD9"); }

constexpr std::int32_t kSeriesChunk = 100001;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as a failure too.
    return file.write(bytes) == bytes.size();
}
}  // namespace

namespace storegen {

QString MeasureName(int index) { return QStringLiteral("Замер %1").arg(index + 1); }

// Serials restart for each model: two models with three devices each give six entries, serials
// 1000 to 1002 twice. The model GUID is what tells equal serials apart.
QList<TdbIdentity> Devices(const QList<TEGUID>& models, int devicesPerModel)
{
    QList<TdbIdentity> out;
    for (const TEGUID& model : models) {
        for (int d = 0; d < devicesPerModel; ++d) {
            TdbIdentity id;
            id.model = model;
            id.serial = std::uint32_t(1000 + d);
            id.name.Name = QStringLiteral("Манометр");
            out.append(id);
        }
    }
    return out;
}

int Generate(TApplicationDB& db, const TStoreShape& shape)
{
    std::uint32_t first = shape.firstStart;
    // Zero means "not set", so it can't be asked for as a real start time.
    if (first == 0) {
        TWallTime start;
        start.year = 2026;
        start.month = 12;
        start.day = 1;
        start.hour = 8;
        first = std::uint32_t(devicetime::toSeconds(start));
    }
    const QByteArray picture = shape.picture.isEmpty() ? minimalJpeg() : shape.picture;
    const QByteArray series(shape.seriesBytes, '\x5A');
    int written = 0;
    for (const TdbIdentity& device : shape.devices) {
        if (!db.RegisterDevice(&device)) return -1;
        for (int m = 0; m < shape.measuresPerDevice; ++m) {
            // With the default step of 18000 seconds, measurement 2 starts 36000 seconds, or ten
            // hours, after the first. The start also determines the file names, so a step of 0
            // would give a device's measurements the same start.
            const std::uint32_t start = first + std::uint32_t(m) * std::uint32_t(shape.stepSeconds);
            const TdbFileName name = db.MeasureFileName(&device, start);
            if (name.status != 0 || name.path.isEmpty()) return -1;
            TMeasureInfoMFD info;
            info.Name = MeasureName(m);
            info.Description = QStringLiteral("Скважина %1, спуск %2").arg(device.serial).arg(m + 1);
            info.Status = TMeasureInfoMFD::kStatusNew;
            info.OnTime = start;
            info.Size = shape.seriesBytes;
            info.DataSize = shape.seriesBytes;
            // Four bytes per measurement, rounded down: 4000 bytes give 1000.
            info.MeasureCount = shape.seriesBytes / 4;
            TStorage file;
            file.FileName = name.path;
            file.Kind = device.model.data1;
            info.SaveToStorage(file);
            // With a size of 0 the container holds the info alone.
            if (shape.seriesBytes > 0) file.Chunks.Add(kSeriesChunk)->SetData(series);
            // Written straight, without the download's flush and sync: a store of ten thousand
            // files is made in seconds.
            if (!QDir().mkpath(QFileInfo(name.path).path())) return -1;
            QFile out(name.path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.WriteTo(out, start) != 0) return -1;
            out.close();
            if (shape.caches) {
                const TdbFileName cache = db.CacheFileOf(name.path);
                // The same info went into the container, so cache and file agree.
                if (cache.status == 0) mfdfile::WriteCache(cache.path, info);
            }
            // Measurement 0 always gets a picture when pictures are on; with 2, ten measurements
            // get five, at 0, 2, 4, 6 and 8. The zero test must come first, as it guards the
            // modulo.
            if (shape.pictureEvery > 0 && m % shape.pictureEvery == 0) {
                const TdbFileName pic = db.PictureFileName(&device, start);
                if (pic.status != 0 || !writeFile(pic.path, picture)) return -1;
            }
            ++written;
        }
    }
    return written;
}

}  // namespace storegen
