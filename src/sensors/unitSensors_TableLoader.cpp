/*
 * Keeps a two-step state between replies: an accepted header selects a table and a channel key,
 * and later points go there until the next header. The sensor owns the table; the loader only
 * points at it.
 */
#include "unitSensors_TableLoader.h"

bool TCalibrateTableLoader::ApplyHeader(std::span<const std::uint16_t> regs)
{
    // Dropped first, so that points after a rejected header are refused instead of landing in the
    // previous sensor's table.
    m_table = nullptr;
    const std::optional<TCalibrateHeaderReply> reply = ParseCalibrateHeader(regs);
    if (!reply) return false;
    TSensor* sensor = m_sensors.FindByIds(reply->channel.SensorUID, reply->channel.LocaleUID);
    if (!sensor) return false;
    if (!sensor->table) {
        std::unique_ptr<TCustomCalibrateTable> table = sensor->CreateTable(reply->Mode);
        if (!table) return false;
        table->ReadHeader(*reply);
        sensor->table = std::move(table);
    }
    // A channel beyond the eighth is not taken, and neither are its points.
    if (sensor->table->AddChannel(reply->channel) < 0) return false;
    m_table = sensor->table.get();
    m_key = reply->channel.LocaleUID;
    return true;
}

bool TCalibrateTableLoader::ApplyPoints(std::span<const std::uint16_t> regs, int byteCount)
{
    if (!m_table) return false;
    m_table->MergeChannel(m_key, ParseCalibratePoints(regs, byteCount));
    return true;
}
