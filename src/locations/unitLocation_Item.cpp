/*
 * Converts location numbers between the packed 32-bit ID and the form the operator sees and types.
 * One letter table serves both directions: FormatID splits an ID and looks its letter up, while
 * ParseDisplay checks typed text, finds the letter's index and packs the result with MakeID. The
 * letter's index, not the character, is what an ID carries.
 */
#include "unitLocation_Item.h"

#include <array>

namespace {
// Index 1..33: the capitals in alphabetical order (Ё after Е) and the two Latin-layout keys on the
// same place of the keyboard (small, capital).
struct LetterRow {
    char16_t letter;
    char latinSmall;
    char latinCapital;
};
// A row's position plus one is the index stored in the high byte of an ID, so reordering the rows
// would change the letter of existing IDs.
constexpr std::array<LetterRow, locletter::kCount> kRows = {{
    {u'А', 'f', 'F'}, {u'Б', ',', '<'}, {u'В', 'd', 'D'}, {u'Г', 'u', 'U'}, {u'Д', 'l', 'L'},
    {u'Е', 't', 'T'}, {u'Ё', '`', '~'}, {u'Ж', ';', ':'}, {u'З', 'p', 'P'}, {u'И', 'b', 'B'},
    {u'Й', 'q', 'Q'}, {u'К', 'r', 'R'}, {u'Л', 'k', 'K'}, {u'М', 'v', 'V'}, {u'Н', 'y', 'Y'},
    {u'О', 'j', 'J'}, {u'П', 'g', 'G'}, {u'Р', 'h', 'H'}, {u'С', 'c', 'C'}, {u'Т', 'n', 'N'},
    {u'У', 'e', 'E'}, {u'Ф', 'a', 'A'}, {u'Х', '[', '{'}, {u'Ц', 'w', 'W'}, {u'Ч', 'x', 'X'},
    {u'Ш', 'i', 'I'}, {u'Щ', 'o', 'O'}, {u'Ъ', ']', '}'}, {u'Ы', 's', 'S'}, {u'Ь', 'm', 'M'},
    {u'Э', '\'', '"'}, {u'Ю', '.', '>'}, {u'Я', 'z', 'Z'},
}};
}  // namespace

QChar locletter::Letter(int index)
{
    if (index == 0) return QLatin1Char('_');
    if (index < 0 || index > kCount) return QLatin1Char('?');
    return QChar(kRows[size_t(index - 1)].letter);
}

std::optional<int> locletter::IndexOfKey(QChar key)
{
    if (key == QLatin1Char(' ')) return 0;
    // Capitalising serves the Cyrillic comparison. The Latin columns are compared with the key as
    // typed, because pairs such as "," and "<" are not related by case.
    const QChar upper = key.toUpper();
    for (int i = 0; i < kCount; ++i) {
        const LetterRow& row = kRows[size_t(i)];
        if (upper == QChar(row.letter) || key == QLatin1Char(row.latinSmall) || key == QLatin1Char(row.latinCapital))
            return i + 1;
    }
    return std::nullopt;
}

// An index outside 0 to 33 is brought back into the ring: up goes to 33, down goes to 0.
int locletter::StepUp(int index) { return index <= 0 || index > kCount ? kCount : index - 1; }
int locletter::StepDown(int index) { return index < 0 || index >= kCount ? 0 : index + 1; }

QString TDictItem::DisplayNumber() const { return FormatID(ID, ShowLetter, NumberWidth); }

std::optional<std::uint32_t> TDictItem::MakeID(std::uint64_t number, int letterIndex)
{
    // The number arrives as 64 bits so that an oversized one is refused before it is narrowed and
    // could spill into the letter byte. Number 45 with letter 3 gives 3 * 16777216 + 45 =
    // 50331693.
    if (number > locletter::kMaxNumber || letterIndex < 0 || letterIndex > locletter::kCount) return std::nullopt;
    return (std::uint32_t(letterIndex) << 24) | std::uint32_t(number);
}

QString TDictItem::FormatID(std::uint32_t id, bool showLetter, int width)
{
    // The width is a minimum: 45 becomes "000045", but 16777215 keeps all its eight digits.
    QString text = QStringLiteral("%1").arg(id & locletter::kMaxNumber, width, 10, QLatin1Char('0'));
    if (showLetter) text += locletter::Letter(int(id >> 24));
    return text;
}

std::optional<std::uint32_t> TDictItem::ParseDisplay(const QString& text, bool showLetter, QString* error)
{
    const QString t = text.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits].isDigit() && t[digits].unicode() < 128) ++digits;
    // Blanks were trimmed at the ends only, so "45 d" leaves a two-character rest and is refused.
    const QString rest = t.mid(digits);
    auto fail = [&](const QString& why) -> std::optional<std::uint32_t> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (digits == 0) return fail(QStringLiteral("номер должен начинаться с цифр: \"%1\"").arg(text));
    // More than 8 significant digits is above the limit whatever they are; avoid overflow first.
    QString number = t.left(digits);
    while (number.size() > 1 && number.front() == QLatin1Char('0')) number.remove(0, 1);
    bool ok = false;
    // Leading zeros are gone by now, so "0000000000123" is still accepted as 123. Longer numbers
    // skip the conversion; up to nine digits fit easily and are then compared with the limit.
    const std::uint64_t value = number.size() > 9 ? std::uint64_t(-1) : number.toULongLong(&ok);
    if (number.size() > 9 || !ok || value > locletter::kMaxNumber)
        return fail(QStringLiteral("номер больше %1: \"%2\"").arg(locletter::kMaxNumber).arg(text));
    int letter = 0;
    if (!rest.isEmpty()) {
        // At a level without letters even "_" is refused.
        if (!showLetter) return fail(QStringLiteral("у этого уровня нет буквы: \"%1\"").arg(text));
        if (rest.size() != 1) return fail(QStringLiteral("после номера ожидается одна буква: \"%1\"").arg(text));
        if (rest[0] == QLatin1Char('_')) letter = 0;
        else if (const auto index = locletter::IndexOfKey(rest[0]); index && *index > 0) letter = *index;
        else return fail(QStringLiteral("неизвестная буква: \"%1\"").arg(text));
    }
    // Both parts are already within range here, so MakeID yields a value: "45d" has letter index 3
    // and gives 50331693.
    return MakeID(value, letter);
}
