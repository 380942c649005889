/*
 * Checks how an item ID, with a letter index in its top byte and a number in the lower 24 bits,
 * turns into displayed text and back. The letter table drives the round trip through key lookup,
 * MakeID, DisplayNumber and ParseDisplay. The other tests fix the cyclic stepping, the placeholder
 * characters, the refused inputs and the sort order. Index 0 stands for no letter, and 1 to 33 are
 * the letters.
 */
#include "unitLocation_Item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
struct LetterCase {
    int index;
    char16_t letter;
    char16_t small;
    char latinSmall;
    char latinCapital;
};
// The whole table: every letter typed as itself (capital, small) or its Latin-layout key.
const LetterCase kLetters[] = {
    {1, u'А', u'а', 'f', 'F'},  {2, u'Б', u'б', ',', '<'},  {3, u'В', u'в', 'd', 'D'},  {4, u'Г', u'г', 'u', 'U'},
    {5, u'Д', u'д', 'l', 'L'},  {6, u'Е', u'е', 't', 'T'},  {7, u'Ё', u'ё', '`', '~'},  {8, u'Ж', u'ж', ';', ':'},
    {9, u'З', u'з', 'p', 'P'},  {10, u'И', u'и', 'b', 'B'}, {11, u'Й', u'й', 'q', 'Q'}, {12, u'К', u'к', 'r', 'R'},
    {13, u'Л', u'л', 'k', 'K'}, {14, u'М', u'м', 'v', 'V'}, {15, u'Н', u'н', 'y', 'Y'}, {16, u'О', u'о', 'j', 'J'},
    {17, u'П', u'п', 'g', 'G'}, {18, u'Р', u'р', 'h', 'H'}, {19, u'С', u'с', 'c', 'C'}, {20, u'Т', u'т', 'n', 'N'},
    {21, u'У', u'у', 'e', 'E'}, {22, u'Ф', u'ф', 'a', 'A'}, {23, u'Х', u'х', '[', '{'}, {24, u'Ц', u'ц', 'w', 'W'},
    {25, u'Ч', u'ч', 'x', 'X'}, {26, u'Ш', u'ш', 'i', 'I'}, {27, u'Щ', u'щ', 'o', 'O'}, {28, u'Ъ', u'ъ', ']', '}'},
    {29, u'Ы', u'ы', 's', 'S'}, {30, u'Ь', u'ь', 'm', 'M'}, {31, u'Э', u'э', '\'', '"'}, {32, u'Ю', u'ю', '.', '>'},
    {33, u'Я', u'я', 'z', 'Z'},
};
}  // namespace

TEST(TDictItemLetters, EveryKeyRoundTrips)
{
    for (const LetterCase& c : kLetters) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(locletter::Letter(c.index), QChar(c.letter));
        for (QChar key : {QChar(c.letter), QChar(c.small), QChar(QLatin1Char(c.latinSmall)), QChar(QLatin1Char(c.latinCapital))}) {
            const auto index = locletter::IndexOfKey(key);
            // This has to be an ASSERT: the lines below dereference index, which is undefined for
            // an empty optional.
            ASSERT_TRUE(index.has_value()) << QString(key).toStdString();
            EXPECT_EQ(*index, c.index) << QString(key).toStdString();
            // And back through the displayed number.
            TDictItem item;
            item.ShowLetter = true;
            item.ID = *TDictItem::MakeID(7, *index);
            EXPECT_EQ(item.DisplayNumber(), QStringLiteral("000007") + QChar(c.letter));
            EXPECT_EQ(TDictItem::ParseDisplay(item.DisplayNumber(), true), item.ID);
        }
    }
    // Space is a valid key that selects index 0, which differs from the empty result for unknown
    // keys. The Cyrillic є is refused too, as it is not among the 33 letters.
    EXPECT_EQ(locletter::IndexOfKey(QLatin1Char(' ')), 0);
    for (QChar bad : {QChar('1'), QChar('/'), QChar(u'є'), QChar('_')}) EXPECT_FALSE(locletter::IndexOfKey(bad).has_value());
}

// The cycle has 34 positions, no letter included. StepUp lowers the index and StepDown raises it,
// so up from 0 wraps to 33 and down from 33 wraps to 0.
TEST(TDictItemLetters, StepsAreCyclic)
{
    EXPECT_EQ(locletter::StepUp(0), 33);
    EXPECT_EQ(locletter::StepUp(33), 32);
    EXPECT_EQ(locletter::StepUp(1), 0);
    EXPECT_EQ(locletter::StepDown(33), 0);
    EXPECT_EQ(locletter::StepDown(0), 1);
    EXPECT_EQ(locletter::StepDown(32), 33);
}

TEST(TDictItem, DisplayedNumbers)
{
    // Six digits is a minimum width, not a limit: 0xFFFFFF shows all eight. With the letter on,
    // index 0 shows as '_' and an index past the table, such as 40, as '?'; with it off nothing
    // follows the digits.
    struct Case {
        std::uint32_t id;
        bool letter;
        const char16_t* shown;
    } cases[] = {
        {(1u << 24) + 123, true, u"000123А"},
        {(1u << 24) + 5, true, u"000005А"},
        {10, true, u"000010_"},
        {(40u << 24) + 3, true, u"000003?"},
        {42, false, u"000042"},
        {0xFFFFFF, false, u"16777215"},
    };
    for (const Case& c : cases) {
        TDictItem item;
        item.ID = c.id;
        item.ShowLetter = c.letter;
        EXPECT_EQ(item.DisplayNumber(), QString::fromUtf16(c.shown));
    }
}

TEST(TDictItem, ParseRefusesOverflowAndJunk)
{
    // Leading zeros are optional and the letter may be typed as its Latin key, so "123f" gives the
    // same ID as "000123А". A missing letter and '_' both mean index 0. The number must fit 24
    // bits with or without a letter, and a single letter may only follow the digits.
    struct Case {
        const char16_t* text;
        bool letter;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {u"000123А", true, (1u << 24) + 123},
        {u"123f", true, (1u << 24) + 123},
        {u"5", true, 5u},
        {u"000010_", true, 10u},
        {u"16777215", false, 0xFFFFFFu},
        {u"16777216", false, std::nullopt},      // would run into the letter byte
        {u"16777216А", true, std::nullopt},
        {u"99999999999999999999", false, std::nullopt},
        {u"12А", false, std::nullopt},           // shops and fields have no letter
        {u"12АБ", true, std::nullopt},
        {u"А12", true, std::nullopt},
        {u"", true, std::nullopt},
        {u"12!", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        QString why;
        EXPECT_EQ(TDictItem::ParseDisplay(QString::fromUtf16(c.text), c.letter, &why), c.id);
        // A refusal must also give its reason through the optional third argument.
        if (!c.id) {
            EXPECT_FALSE(why.isEmpty());
        }
    }
    // Both values are the first ones out of range: 0x1000000 needs a 25th bit, and 34 is one past
    // the last letter.
    EXPECT_FALSE(TDictItem::MakeID(0x1000000, 0).has_value());
    EXPECT_FALSE(TDictItem::MakeID(1, 34).has_value());
}

TEST(TDictItem, SortingByIdPutsTheLetterBeforeTheNumber)
{
    // Unsigned comparison of the whole ID: pad 000010_ comes before 000002А.
    std::vector<std::uint32_t> ids = {*TDictItem::MakeID(2, 1), *TDictItem::MakeID(10, 0), *TDictItem::MakeID(1, 33),
                                      *TDictItem::MakeID(16777215, 0), *TDictItem::MakeID(3, 1)};
    // The top byte decides first: 16777215 without a letter stays below 2 with letter 1, which is
    // 16777216 + 2 = 16777218. Number 1 comes last because its letter index is 33.
    std::sort(ids.begin(), ids.end());
    QStringList shown;
    for (std::uint32_t id : ids) shown << TDictItem::FormatID(id, true);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("000010_"), QStringLiteral("16777215_"), QString::fromUtf16(u"000002А"),
                                  QString::fromUtf16(u"000003А"), QString::fromUtf16(u"000001Я")}));
}
