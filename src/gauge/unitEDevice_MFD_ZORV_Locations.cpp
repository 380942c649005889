#include "unitEDevice_MFD_ZORV_Locations.h"

namespace {
zorvlocation::Namer& namer()
{
    static zorvlocation::Namer n;
    return n;
}
}  // namespace

void zorvlocation::SetNamer(Namer n) { namer() = std::move(n); }

QString zorvlocation::Name(Item item, std::uint32_t id)
{
    if (namer()) return namer()(item, id);
    return QString::number(id);
}
