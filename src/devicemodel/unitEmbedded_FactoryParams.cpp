/*
 * Turns the instrument's identity record into display text and into storage chunks of one
 * little-endian 32-bit word each. Words and Field list the same 17 members in the same order, one
 * for saving and one for loading, and a member's position plus kFirstChunk is its chunk id. The
 * two lists must change together, and reordering them would misread data already stored.
 */
#include "unitEmbedded_FactoryParams.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"
#include "unitStorage.h"

#include <QtEndian>

QString HexWordText(std::uint32_t word)
{
    // Padding to eight digits keeps the split after four right: 0x12ABCD becomes "0012ABCD", then
    // "0012.ABCD".
    const QString hex = QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
    return hex.left(4) + QLatin1Char('.') + hex.mid(4);
}

QString TFactoryParams::McuText() const
{
    return HexWordText(mcu[0]) + QLatin1Char('.') + HexWordText(mcu[1]) + QLatin1Char('.') + HexWordText(mcu[2]);
}

QString TFactoryParams::SoftwareDateText() const
{
    const TWallTime t = devicetime::fromDevice(softwareDate);
    QString text = FormatDateTime(QString::fromLatin1(dateformat::kLongDate), t);
    if (t.hour != 0 || t.minute != 0 || t.second != 0)
        text += QLatin1Char(' ') + FormatDateTime(QString::fromLatin1(dateformat::kLongTime), t);
    return text;
}

namespace {
std::array<std::uint32_t, 17> Words(const TFactoryParams& p)
{
    return {p.mcu[0], p.mcu[1], p.mcu[2], p.mcu[3], p.typeCode,
            p.board.n[0], p.board.n[1], p.board.n[2], p.board.n[3], p.reserved,
            p.software.n[0], p.software.n[1], p.software.n[2], p.software.n[3],
            p.softwareDate, p.serial, p.address};
}
// The index must be 0 to 16; LoadFromStorage ensures this by its id test.
std::uint32_t* Field(TFactoryParams& p, int index)
{
    std::uint32_t* fields[17] = {&p.mcu[0], &p.mcu[1], &p.mcu[2], &p.mcu[3], &p.typeCode,
                                 &p.board.n[0], &p.board.n[1], &p.board.n[2], &p.board.n[3], &p.reserved,
                                 &p.software.n[0], &p.software.n[1], &p.software.n[2], &p.software.n[3],
                                 &p.softwareDate, &p.serial, &p.address};
    return fields[index];
}
}  // namespace

void TFactoryParams::SaveToStorage(TStorage& storage) const
{
    const auto words = Words(*this);
    for (int i = 0; i < 17; ++i) {
        std::uint8_t bytes[4];
        qToLittleEndian(words[i], bytes);
        storage.Chunks.Add(kFirstChunk + i)->SetData(bytes, 4);
    }
}

int TFactoryParams::LoadFromStorage(const TStorage& storage)
{
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* c = storage.Chunks.Get(i);
        // The id alone picks the field, so chunk order is free: 3015 - 3001 = 14 is softwareDate.
        // A field whose chunk is absent or short keeps its former value.
        if (c->Id < kFirstChunk || c->Id > kLastChunk || c->Bytes().size() < 4) continue;
        *Field(*this, c->Id - kFirstChunk) = qFromLittleEndian<std::uint32_t>(c->Bytes().constData());
    }
    return 0;
}
