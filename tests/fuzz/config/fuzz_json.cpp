// Feeds arbitrary bytes to the configuration files' JSON parser. Every input must give a tree, no
// tree, or one message; a tree must print and parse back to the same text.
#include "unitConfig_JSONParser.h"
#include "unitConfig_JSONPrinter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TJSONParseResult result = TJSONParser::Parse(text);
    if (!result.ok()) {
        if (result.root) std::abort();
        return 0;
    }
    if (!result.root) return 0;
    const QByteArray printed = TJSONPrinter::Print(*result.root);
    const TJSONParseResult again = TJSONParser::Parse(printed);
    if (!again.ok() || !again.root) std::abort();
    if (TJSONPrinter::Print(*again.root) != printed) std::abort();
    return 0;
}
