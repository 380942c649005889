// The locale service: language list, selection, the string cache and its counters, language files.
#include "unitCore_CP1251.h"
#include "unitCore_LanguageFile.h"
#include "unitCore_SystemLocale.h"

#include "unitTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TSystemLocaleOptions in(const QString& folder, int userPrimary = 9)
{
    TSystemLocaleOptions o;
    o.languageFolders = QStringList{folder};
    o.userPrimary = userPrimary;
    return o;
}

// The doubled backslashes put the escapes themselves into the file: entry 1009 holds a backslash
// and an n, which the locale turns into a line break. Entry 1002 is left out so that a lookup has
// to fall back to the built-in table.
const QByteArray kEnglish =
    "[INFO_ON_LOCALE]\r\n"
    "LOCALE_DATE_CREATE=2024-01-10\r\n"
    "LOCALE_DATE_MODIFIED=2024-02-01\r\n"
    "LOCALE_AUTHOR=Translator\r\n"
    "LOCALE_LANG=9\r\n"
    "LOCALE_SUBLANG=1\r\n"
    "[STRINGTABLE]\r\n"
    "101=Error\r\n"
    "152=Okay\r\n"
    "1009=Sorry\\nNot implemented\r\n"
    "2000=\\x01 item\\\\path\r\n"
    "[RESOURCES]\r\n"
    "LOCALE_FLAG_09=iVBORw0K\r\n";

// Counts locale events and keeps the primary of the last one. The test reads the counters straight
// after SelectIndex, with no event loop running in between, so the events have to arrive
// synchronously; a posted event would leave got at 0.
class Receiver : public QObject {
public:
    int got = 0;
    int primary = -1;
    bool event(QEvent* e) override
    {
        if (auto* lc = dynamic_cast<TLocaleChangedEvent*>(e)) {
            ++got;
            primary = lc->primary();
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

TEST(SystemLocale, WithoutLanguageFilesTheBuiltinRussianIsCurrent)
{
    TSystemLocale locale(in(testsupport::scratchDir("lng-none"), /*user: English*/ 9));
    EXPECT_EQ(locale.Count(), 1);
    EXPECT_EQ(locale.CurrentLanguage().primary, 25);
    // The identifier packs the sublanguage above the low ten bits: 1 * 1024 + 25 = 1049.
    EXPECT_EQ(locale.CurrentLanguage().languageId(), 25 + 1024);
    EXPECT_EQ(locale.CurrentLanguage().shortName, "RUS");
    EXPECT_EQ(locale.CurrentLanguage().codePage, 1251);
    EXPECT_TRUE(locale.CurrentLanguage().file.isEmpty());
    EXPECT_TRUE(locale.ResourceModule()->IsBuiltin());
    EXPECT_EQ(locale.Language(1), nullptr);
    EXPECT_EQ(locale.Language(-1), nullptr);
    EXPECT_EQ(StdDialogTexts().error, QString::fromUtf8("Ошибка"));
    EXPECT_EQ(StdDialogTexts().yes, QString::fromUtf8("&Да"));
}

TEST(SystemLocale, CacheCountersAndExpand)
{
    TSystemLocale locale(in(testsupport::scratchDir("lng-cache")));
    EXPECT_EQ(locale.GetString(1001), QString::fromUtf8("Вы действительно желаете закончить работу в программе?"));
    EXPECT_EQ(locale.GetString(1001), QString::fromUtf8("Вы действительно желаете закончить работу в программе?"));
    // Two requests for one string make one miss and one hit, 1 * 100 / 2 = 50. The first request
    // for 1009 below is another miss, so the share falls to 1 * 100 / 3 = 33.
    EXPECT_EQ(locale.Lookups(), 2);
    EXPECT_EQ(locale.CacheHits(), 1);
    EXPECT_EQ(locale.HitPercent(), 50);
    EXPECT_EQ(locale.GetString(1009), QString::fromUtf8("Извините\nРежим пока не реализован"));
    EXPECT_EQ(locale.HitPercent(), 33);  // integer division
    EXPECT_EQ(locale.GetString(34999), QString());  // absent everywhere: empty
    EXPECT_EQ(locale.GetString(34999), QString());  // ...and cached

    const QString raw = QString("a") + QChar(1) + "b" + QChar(2);
    EXPECT_EQ(locale.Expand(raw), QString("a") + QChar(0x2022) + "b" + QChar(0x2026));
    // Codes 1 and 2 become a bullet and an ellipsis, bytes 0x95 and 0x85 in CP1251. The literal is
    // cut in two because b is a hex digit and would otherwise be read as part of the \x95 escape.
    EXPECT_EQ(cp1251::encode(locale.Expand(raw)), QByteArray("a\x95" "b\x85"));
    EXPECT_EQ(locale.Translate(QString::fromUtf8("Любой текст")), QString::fromUtf8("Любой текст"));
}

TEST(SystemLocale, LanguageFilesAreDataAndFallBackToTheBuiltinTable)
{
    const QString dir = testsupport::scratchDir("lng-files");
    ASSERT_TRUE(testsupport::writeAll(dir + "/Vorlane.en.lng", kEnglish));
    // The length is passed because the bytes contain zeros; without it the array would end at the
    // first one.
    ASSERT_TRUE(testsupport::writeAll(dir + "/Vorlane.bad.lng", QByteArray("MZ\x90\0\x03\0\0\0", 8)));  // a DLL
    ASSERT_TRUE(testsupport::writeAll(dir + "/Vorlane.empty.lng", "just text\r\n"));
    ASSERT_TRUE(testsupport::writeAll(dir + "/Other.de.lng", kEnglish));  // another program's name

    TSystemLocale locale(in(dir, /*user: English*/ 9));
    // The built-in language and the English file make two. The two rejected files are reported as
    // problems, while the one with another program's name is skipped without a report.
    ASSERT_EQ(locale.Count(), 2);
    EXPECT_EQ(locale.Problems().size(), 2);
    EXPECT_EQ(locale.CurrentIndex(), 1);
    const TLanguageEntry& en = locale.CurrentLanguage();
    EXPECT_EQ(en.primary, 9);
    EXPECT_EQ(en.sublanguage, 1);
    EXPECT_EQ(en.shortName, "ENU");
    EXPECT_EQ(en.author, "Translator");
    EXPECT_EQ(en.dateCreated, "2024-01-10");
    EXPECT_FALSE(locale.ResourceModule()->IsBuiltin());
    EXPECT_EQ(locale.ResourceModule()->Resource("locale_flag_09"), QByteArray::fromBase64("iVBORw0K"));

    EXPECT_EQ(locale.GetString(101), "Error");
    EXPECT_EQ(locale.GetString(1009), "Sorry\nNot implemented");
    // Two conversions meet here: the escape \x01 becomes character 1, which then expands to a
    // bullet, and the doubled backslash becomes a single one.
    EXPECT_EQ(locale.GetString(2000), QChar(0x2022) + QString(" item\\path"));
    EXPECT_EQ(locale.GetString(1002), QString::fromUtf8("Закончить работу"));  // missing in the file
    EXPECT_EQ(StdDialogTexts().ok, "Okay");

    locale.SelectLanguage(25);
    EXPECT_EQ(locale.CurrentIndex(), 0);
    EXPECT_EQ(locale.Lookups(), 0);  // the cache and its counters start afresh
    EXPECT_EQ(locale.GetString(101), QString::fromUtf8("Ошибка"));
    EXPECT_EQ(StdDialogTexts().ok, "OK");
    locale.SelectLanguage(7);  // no such language: nothing happens
    EXPECT_EQ(locale.CurrentIndex(), 0);
}

TEST(SystemLocale, ChangeNotificationReachesSubscribersOnlyOnAChange)
{
    const QString dir = testsupport::scratchDir("lng-notify");
    ASSERT_TRUE(testsupport::writeAll(dir + "/Vorlane.en.lng", kEnglish));
    TSystemLocale locale(in(dir, 25));
    int broadcasts = 0;
    TSystemLocale::SetBroadcast([&](int type, int) {
        EXPECT_EQ(type, locale.ChangedMessage());
        ++broadcasts;
    });
    Receiver r;
    locale.Subscribe(&r, locale.ChangedMessage());
    // One lookup is made so that a needless reload would show: it would set Lookups back to 0, and
    // the check after SelectIndex(0) expects 1.
    locale.GetString(101);

    locale.SelectIndex(0);  // already current with its module loaded: nothing happens
    EXPECT_EQ(r.got, 0);
    EXPECT_EQ(locale.Lookups(), 1);

    locale.SelectIndex(1);
    EXPECT_EQ(r.got, 1);
    EXPECT_EQ(r.primary, 9);
    EXPECT_EQ(broadcasts, 1);
    locale.SelectIndex(5);  // out of range
    EXPECT_EQ(r.got, 1);
    // From here the receiver's count has to stay at 1 while the broadcast count still rises to 2.
    locale.Unsubscribe(&r);
    locale.SelectIndex(0);
    EXPECT_EQ(r.got, 1);
    EXPECT_EQ(broadcasts, 2);
    // The broadcast hook belongs to the class and not to this locale, and the lambda refers to
    // locals of the test, so it is cleared before they go out of scope.
    TSystemLocale::SetBroadcast({});
}

TEST(LanguageFile, EscapesRoundTrip)
{
    const QString text = QString::fromUtf8("Строка\nвторая\t\\ ") + QChar(1);
    EXPECT_EQ(languagefile::Unescape(languagefile::Escape(text)), text);
    // An \x with a single hex digit and an unknown \q are kept as written, backslash included.
    EXPECT_EQ(languagefile::Unescape("bad \\x4 and \\q"), "bad \\x4 and \\q");
}
