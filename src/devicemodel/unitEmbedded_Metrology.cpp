/*
 * Formats the checksum words and the memory size for display.
 */
#include "unitEmbedded_Metrology.h"

#include "unitCore_DateFormat.h"
#include "unitEmbedded_FactoryParams.h"

#include <QStringList>

QString TMetrologyParams::ChecksumText() const
{
    QStringList parts;
    for (std::uint32_t w : checksum) parts << HexWordText(w);
    return parts.join(QStringLiteral(" - "));
}

QString TEmbeddedStorage::MemorySizeText() const
{
    // The shift drops any part of a MiB: 8,388,608 gives 8, anything below 1,048,576 gives 0.
    return GroupDigitsU(memorySize >> 20, QLatin1Char('`')) + QStringLiteral("Mb (") +
           GroupDigitsU(memorySize, QLatin1Char(',')) + QLatin1Char(')');
}
