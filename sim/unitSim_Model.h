#pragma once
// The six gauge models as the bench knows them: identity, channels, memory and line facts.
// These constants are the bench's own copy, independent of the client's model registry.
#include <QString>

#include <cstdint>
#include <optional>

namespace vsim {

enum class GaugeModel { ZW1, ZW2, ZW3, ZD1, ZD2, ZD3 };

// How a gauge of the model reaches the computer.
enum class GaugeVia { Usb, OneWire, Manchester };

struct ModelInfo {
    GaugeModel model;
    const char* name;          // "ZW1" ...
    const char* product;       // USB product string
    std::uint32_t typeCode;    // first 32 bits of the model's subclass GUID
    GaugeVia via;
    std::uint16_t channelMask; // 120 wellhead, 248 downhole
    std::uint32_t memoryBytes;
    std::uint32_t blockBytes;  // largest read-out block
    std::uint32_t loaderChunk; // firmware loader chunk in bytes
    int pressureRangeMPa;
    int byteTimeUs;            // line time per byte in microseconds (ms per 1000 bytes)
    bool downhole() const { return channelMask & 0x80; }
};

const ModelInfo& modelInfo(GaugeModel model);
// By name ("ZW1", case-insensitive) or by type code.
std::optional<GaugeModel> modelByName(const QString& name);
std::optional<GaugeModel> modelByTypeCode(std::uint32_t code);
inline QString modelName(GaugeModel m) { return QString::fromLatin1(modelInfo(m).name); }

// Channel bits.
namespace chan {
constexpr std::uint16_t kBattery = 8;
constexpr std::uint16_t kT = 16;
constexpr std::uint16_t kP = 32;
constexpr std::uint16_t kPT = 64;
constexpr std::uint16_t kHR = 128;
}  // namespace chan

// Sensor kind and model ids (first 32 bits of their GUIDs) and the bench's instance ids.
namespace sensor {
constexpr std::uint32_t kKindPWR = 0xA57ECEA2, kModelPWR = 0xA62B2334;
constexpr std::uint32_t kKindRTC = 0x2E6FC8F3, kModelRTC = 0x57C29F08;
constexpr std::uint32_t kKindT = 0x677BAC2C, kModelT = 0xB34B6B3C;
constexpr std::uint32_t kKindP = 0x35254CF8, kModelP = 0x2FC20832;
constexpr std::uint32_t kKindHR = 0xF87FFF9F, kModelHR = 0x8E212821;
constexpr std::uint32_t kKindPT = 0xD31C6139;
constexpr std::uint8_t kInstPWR = 1, kInstRTC = 2, kInstT = 3, kInstP = 4, kInstHR = 5;
}  // namespace sensor

// The repeater converter's own type code.
constexpr std::uint32_t kRepeaterTypeCode = 0x877AAD14;

}  // namespace vsim
