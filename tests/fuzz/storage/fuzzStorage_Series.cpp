// Fuzzes series loading. The input is a chunk sequence (as TStorageBuffer packs it); its chunks go
// into a container whose series list is then loaded with a creator that knows every sensor. Every
// input must give one of the list's codes; loaded series must read, recalculate, and survive a save
// and a second load unchanged.
#include "unitStorage.h"
#include "unitStorage_DataSeries.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TStorageBuffer buffer;
    buffer.ReadFrom(stream);
    TStorage storage;
    for (int i = 0; i < buffer.Chunks.Count(); ++i)
        storage.Chunks.Add(buffer.Chunks.Get(i)->Id)->SetData(buffer.Chunks.Get(i)->Bytes());

    TMeasureDataSeriesList list;
    list.SetSeriesCreator(PlainDataSeriesCreator());
    const int rc = list.LoadFromStorage(storage);
    if (rc != 0) {
        if (rc < storagecode::kSeriesDataShort || rc > storagecode::kSeriesNoHeaderSize || list.Count() != 0)
            std::abort();
        return 0;
    }

    TStorage saved;
    for (int i = 0; i < list.Count(); ++i) {
        TMeasureDataSeries* s = list.Get(i);
        const qsizetype records = s->Points.Size() / TMeasureDataSeries::RecordSize(s->DataType);
        qsizetype read = 0;
        s->Rewind();
        while (s->ReadNext()) ++read;
        if (read != records) std::abort();
        s->RecalcTimeRange();
        s->RecalcValueRange();
    }
    if (list.SaveToStorage(saved) != 0) std::abort();

    TMeasureDataSeriesList again;
    again.SetSeriesCreator(PlainDataSeriesCreator());
    if (again.LoadFromStorage(saved) != 0 || again.Count() != list.Count()) std::abort();
    for (int i = 0; i < list.Count(); ++i)
        if (again.Get(i)->HeadBytes() != list.Get(i)->HeadBytes() ||
            again.Get(i)->Points.Bytes() != list.Get(i)->Points.Bytes())
            std::abort();
    return 0;
}
