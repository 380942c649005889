// The gauge measurement file reader over arbitrary containers: the chunks of info, identification,
// scheme, sensors (calibration tables included) and series are read from whatever the input holds;
// nothing may crash, hang or allocate beyond the input.
#include "unitSensors_Register.h"
#include "unitStorage.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        RegisterEmbeddedSensorModels();
        SetDataSeriesCreator(PlainDataSeriesCreator());
        return true;
    }();
    (void)ready;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TMeasureStorage file;
    if (file.ReadFrom(buffer) != 0) return 0;
    (void)mfdfile::ModelOf(file);
    TMeasureVideMFD vide;
    vide.LoadFromStorage(file);
    for (int i = 0; i < vide.Data->Series.Count(); ++i) {
        TMeasureDataSeries* s = vide.Data->Series.Get(i);
        s->RecalcTimeRange();
        s->RecalcValueRange();
    }
    return 0;
}
