/*
 * Turns a gauge's directory entry into an item of the measurement list, with a record count
 * estimated from the image size.
 */
#include "unitStorage_MeasureMFD.h"

TMeasureMFD_SearchRec TMeasureMFD_SearchRec::FromGauge(std::uint16_t magic, std::uint32_t onTime,
                                                       std::uint32_t address, std::uint32_t size)
{
    TMeasureMFD_SearchRec r;
    r.Magic = magic;
    r.OnTime = onTime;
    r.Address = address;
    r.Size = size;
    r.StoredSize = 0;
    // Integer division drops an incomplete last record: 115 bytes give 10.
    r.Count = std::int32_t(size / kRecordSize);
    return r;
}

TMeasureMFD* TMeasureListMFD::AddEntry(const TMeasureMFD_SearchRec& entry)
{
    auto item = std::make_unique<TMeasureMFD>();
    item->Entry = entry;
    auto* added = static_cast<TMeasureMFD*>(Add(std::move(item)));
    // The list owns the item by now; the event gets a borrowed pointer.
    if (added && OnEntryAdded) OnEntryAdded(added);
    return added;
}
