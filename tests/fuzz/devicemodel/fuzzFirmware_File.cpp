// A firmware file as the update reads it: the header check, then the file cut into the loader's
// data chunks at the chunk size the first two bytes ask for. Every byte of the file goes out exactly
// once, in order, two a word with the first one high, and nothing is read past the file.
#include "unitEmbedded_Device_MFD_Firmware.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const int check = firmware::CheckFile(file);
    const bool firm = size >= 4 && data[0] == 'F' && data[1] == 'I' && data[2] == 'R' && data[3] == 'M';
    if ((check == firmware::kOk) != firm || (check != firmware::kOk && check != firmware::kNotFirmware)) std::abort();
    // The loader's chunk size in words, from the bytes after the header (1..4096; 0 and odd sizes too).
    const std::uint32_t words = size >= 6 ? std::uint32_t(data[4] << 8 | data[5]) % 4097 : 7;
    std::uint32_t position = 0;
    for (int chunks = 0;; ++chunks) {
        std::uint32_t bytes = 0;
        const std::vector<std::uint16_t> chunk = firmware::ChunkWords(file, position, words, &bytes);
        if (chunk.size() != (bytes + 1) / 2 || bytes > words * 2) std::abort();
        for (std::uint32_t i = 0; i < bytes; ++i) {
            const std::uint8_t expected = data[position + i];
            const std::uint16_t w = chunk[i / 2];
            if ((i % 2 == 0 ? w >> 8 : w & 0xFF) != expected) std::abort();
        }
        if (bytes % 2 && (chunk.back() & 0xFF) != 0) std::abort();
        position += bytes;
        if (bytes == 0) break;
        if (chunks > int(size) + 1) std::abort();
    }
    if (position != (words ? size : 0)) std::abort();
    return 0;
}
