#pragma once
// TDictItem: one location entry's data (a field, pad or well; a shop or crew) and the letter table
// of the displayed numbers.
//
// The 32-bit ID holds the entry's number in its low 24 bits and the index of its letter in the high
// 8 bits (0 none, 1..33 the Cyrillic capitals А..Я with Ё after Е). The displayed number is the
// number padded with zeros to six digits, followed by the letter where the level shows one ("_" for
// index 0, "?" for an index above 33): a well 123 with letter 1 shows "000123А".
#include "unitCore_GUID.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

namespace locletter {
constexpr int kCount = 33;
constexpr std::uint32_t kMaxNumber = 0xFFFFFF;  // 16 777 215: above it the number reaches the letter byte

// The capital of index 1..33; "_" for 0, "?" otherwise.
QChar Letter(int index);
// The index of a typed key: the Cyrillic letter itself (capital or small) or the key at the same
// place of the Latin layout (capital or small); a blank gives 0. A key outside the table: nullopt.
std::optional<int> IndexOfKey(QChar key);
// The next index stepping up (33 -> ... -> 0 -> 33) or down (0 -> 1 -> ... -> 33 -> 0).
int StepUp(int index);
int StepDown(int index);
}  // namespace locletter

class TDictItem {
public:
    QString LevelName;         // "Area", "Brush", "Pore", "Shop", "Crew"
    TEGUID GUID;               // all zero until assigned
    std::uint32_t ID = 0;      // letter << 24 | number
    QString Caption;
    QString Description;
    int NumberWidth = 6;
    bool ShowLetter = false;   // pads and wells

    std::uint32_t Number() const { return ID & locletter::kMaxNumber; }
    int LetterIndex() const { return int(ID >> 24); }
    QString DisplayNumber() const;

    // letter * 2^24 + number; nullopt when the number is above 16 777 215 or the letter above 33.
    static std::optional<std::uint32_t> MakeID(std::uint64_t number, int letterIndex);
    // The displayed form of an ID at a level that does or does not show its letter.
    static QString FormatID(std::uint32_t id, bool showLetter, int width = 6);
    // Parses a number as the operator types it: digits, optionally followed by one letter (Cyrillic
    // or its Latin-layout key, "_" for none) where the level shows letters. Leading zeros are fine.
    // nullopt (with a reason in *error) for anything else, including a number above 16 777 215.
    static std::optional<std::uint32_t> ParseDisplay(const QString& text, bool showLetter, QString* error = nullptr);
};
