/*
 * Holds the constant facts of the gauge models in one table and finds a row by enum value, by name
 * or by type code. The searches by name and code return nullopt when no row matches.
 */
#include "unitSim_Model.h"

#include <array>

namespace vsim {

namespace {
constexpr std::uint32_t MiB = 1024 * 1024;
const std::array<ModelInfo, 6> kModels = {{
    {GaugeModel::ZW1, "ZW1", "ZV-Kast 1 (virtual)", 0xBE526075, GaugeVia::Usb, 120, 4 * MiB, 4096, 2048, 25, 1},
    {GaugeModel::ZW2, "ZW2", "ZV-Kast 2 (virtual)", 0x774901F2, GaugeVia::Usb, 120, 4 * MiB, 2048, 1024, 25, 25},
    {GaugeModel::ZW3, "ZW3", "ZV-Kast 3 (virtual)", 0x127C6AD5, GaugeVia::Usb, 120, 8 * MiB, 4096, 2048, 40, 1},
    {GaugeModel::ZD1, "ZD1", "ZD-Kast 1 (virtual)", 0x90B7F236, GaugeVia::OneWire, 248, 8 * MiB, 1024, 512, 60, 200},
    {GaugeModel::ZD2, "ZD2", "ZD-Kast 2 (virtual)", 0x0D066D4A, GaugeVia::Manchester, 248, 8 * MiB, 512, 256, 60, 1700},
    {GaugeModel::ZD3, "ZD3", "ZD-Kast 3 (virtual)", 0xE6984FEE, GaugeVia::Manchester, 248, 16 * MiB, 512, 256, 100, 1700},
}};
}  // namespace

// The enum value is used as the row index without a check, so the table rows must stay in the
// order of GaugeModel, and a new enumerator needs its row at the same place.
const ModelInfo& modelInfo(GaugeModel model) { return kModels[std::size_t(model)]; }

std::optional<GaugeModel> modelByName(const QString& name)
{
    for (const auto& m : kModels)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return m.model;
    return std::nullopt;
}

std::optional<GaugeModel> modelByTypeCode(std::uint32_t code)
{
    for (const auto& m : kModels)
        if (m.typeCode == code) return m.model;
    return std::nullopt;
}

}  // namespace vsim
