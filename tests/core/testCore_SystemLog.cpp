// The daily log: line layouts, header and footer, midnight rollover, failures that stay silent.
#include "unitCore_CP1251.h"
#include "unitCore_SystemLog.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QFile>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
struct FakeClock {
    // A wall time with its offset from UTC in seconds: 3 * 3600 is printed as UTC+03:00.
    TLogMoment now{{2024, 3, 5, 10, 15, 2, 123}, 3 * 3600};
    // The function reads this object on each call, so the log sees every change of now. The clock
    // must therefore outlive the log and stay where it is.
    std::function<TLogMoment()> fn()
    {
        return [this] { return now; };
    }
};

TSystemLogOptions options(const QString& folder, FakeClock& clock)
{
    TSystemLogOptions o;
    o.folder = folder;
    o.clock = clock.fn();
    o.headerValue = [](int line) -> std::optional<QString> {
        switch (line) {
        case 1: return QStringLiteral("1.2.3.4");
        case 5: return QString::fromUtf8("Дебиан,linux");
        case 6: return QStringLiteral("10.0.0.7");
        case 7: return QStringLiteral("/opt/Vorlane/Vorlane");
        case 8: return QStringLiteral("operator");
        default: return std::nullopt;
        }
    };
    return o;
}

QStringList linesOf(const QString& path)
{
    const QByteArray bytes = testsupport::readAll(path);
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends with CR LF";
    QStringList lines = cp1251::decode(bytes).split("\r\n");
    // The text ends with CR LF, so split leaves one empty piece after it. For an empty file that
    // piece is the whole list, and the result has no lines.
    lines.removeLast();
    return lines;
}

}  // namespace

TEST(SystemLog, LineLayouts)
{
    const TWallTime t{2024, 3, 5, 10, 15, 2, 123};
    // The number is eight lower-case hex digits, followed by one space and then the indent: 2
    // gives three spaces before the text.
    EXPECT_EQ(TSystemLog::EventLine(t, 0x80017650, "abc", 2), "05/03/2024 10:15:02:123 80017650   abc");
    EXPECT_EQ(TSystemLog::EventLine(t, 0x1A, "x", 0), "05/03/2024 10:15:02:123 0000001a x");
    EXPECT_EQ(TSystemLog::LabelLine("Start:", "v"), "Start:               v");
    // Labels are padded or cut to 20 characters and a space follows. The cut here falls just after
    // "than ", hence the two spaces.
    EXPECT_EQ(TSystemLog::LabelLine("A label longer than twenty", "v"), "A label longer than  v");

    struct Offset {
        std::optional<int> seconds;
        const char* text;
    } offsets[] = {{3 * 3600, "UTC+03:00"}, {-5 * 3600, "UTC-05:00"}, {0, "UTC-00:00"},
                   {5 * 3600 + 1800, "UTC+05:30"}, {-(3 * 3600 + 1800), "UTC-03:30"}, {std::nullopt, "time zone error"}};
    // Only offsets above zero get a plus, so 0 reads UTC-00:00. Hours and minutes come from the
    // size of the offset: -12600 seconds is -03:30, not -04:30.
    for (const Offset& o : offsets) EXPECT_EQ(TSystemLog::UtcOffsetText(o.seconds), o.text);
}

TEST(SystemLog, StartAndStopLeaveHeaderAndFooter)
{
    const QString dir = testsupport::scratchDir("log-header");
    FakeClock clock;
    {
        TSystemLog log(options(dir + "/Log", clock));
        // The constructor has already written the header with second 2; the events carry second 9,
        // and the footer the minute set at the end of the block.
        clock.now.wall.second = 9;
        log.Write(0x80017650, "abc", 2);
        // Number 0 writes the text alone, without time or number, so an empty text makes a blank
        // line.
        log.Write(0, "", 0);
        log.Write(0, QString::fromUtf8("Прибор\r\nподключен"), 0);  // a text cannot break the line
        clock.now.wall.minute = 16;
    }
    // Read only after the block has ended, because the footer is written when the log is
    // destroyed.
    const QStringList lines = linesOf(dir + "/Log/2024-03-05.txt");
    const QStringList expected{
        "",
        "Start:               05/03/2024 10:15:02:123 (UTC+03:00)",
        "Version:             1.2.3.4",
        "ID:                  ---",
        "Loglevel:            100",
        "License:             ---",
        QString::fromUtf8("OS:                  Дебиан,linux"),
        "IP:                  10.0.0.7",
        "AppPath:             /opt/Vorlane/Vorlane",
        "UserAccount:         operator",
        "",
        "05/03/2024 10:15:09:123 80017650   abc",
        "",
        QString::fromUtf8("Прибор  подключен"),
        "",
        "Stop:                05/03/2024 10:16:09:123 (UTC+03:00)",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(testsupport::readAll(dir + "/Log/2024-03-05.txt").contains(cp1251::encode(QString::fromUtf8("Дебиан"))));
}

TEST(SystemLog, HeaderValuesThatCannotBeHadAreUnknown)
{
    const QString dir = testsupport::scratchDir("log-unknown");
    FakeClock clock;
    clock.now.utcOffsetSeconds.reset();
    {
        TSystemLogOptions o = options(dir, clock);
        // An empty value, an exception and no value at all must give the same result, " Unknown"
        // with the line's number, and none of them may stop the header.
        o.headerValue = [](int line) -> std::optional<QString> {
            if (line == 5) return QString();               // empty
            if (line == 6) throw std::runtime_error("no");  // failing
            if (line == 1) return QStringLiteral("N/A");   // a value, even if it says it is missing
            return std::nullopt;
        };
        TSystemLog log(o);
    }
    const QStringList lines = linesOf(dir + "/2024-03-05.txt");
    ASSERT_EQ(lines.size(), 13);
    // Index 0 is the blank line that opens the header, so header line n is found at n + 1.
    EXPECT_EQ(lines[1], "Start:               05/03/2024 10:15:02:123 (time zone error)");
    EXPECT_EQ(lines[2], "Version:             N/A");
    EXPECT_EQ(lines[6], "OS:                   Unknown (5)");
    EXPECT_EQ(lines[7], "IP:                   Unknown (6)");
    EXPECT_EQ(lines[8], "AppPath:              Unknown (7)");
    EXPECT_EQ(lines[9], "UserAccount:          Unknown (8)");
}

TEST(SystemLog, WritesAfterMidnightGoToTheNewDay)
{
    const QString dir = testsupport::scratchDir("log-midnight");
    FakeClock clock;
    clock.now.wall = {2024, 12, 31, 23, 59, 59, 999};
    {
        TSystemLog log(options(dir, clock));
        log.Write(1, "before", 0);
        // Nothing happens at midnight itself; the next write sees the new date and changes files.
        clock.now.wall = {2025, 1, 1, 0, 0, 0, 0};
        log.Write(1, "after", 0);
    }
    const QStringList old = linesOf(dir + "/2024-12-31.txt");
    const QStringList fresh = linesOf(dir + "/2025-01-01.txt");
    // 11 header lines and one event: the old day's file gets no footer.
    ASSERT_EQ(old.size(), 12);
    EXPECT_EQ(old.last(), "31/12/2024 23:59:59:999 00000001 before");
    // The new day's file starts without a header, and the footer goes there because that is the
    // current file when the log closes.
    EXPECT_EQ(fresh, (QStringList{"01/01/2025 00:00:00:000 00000001 after", "",
                                  "Stop:                01/01/2025 00:00:00:000 (UTC+03:00)"}));
}

TEST(SystemLog, NoFolderMeansNothingIsWrittenAndNothingFails)
{
    const QString dir = testsupport::scratchDir("log-nofolder");
    FakeClock clock;
    // A plain file where the folder should be: the folder cannot be made.
    ASSERT_TRUE(testsupport::writeAll(dir + "/blocked", "x"));
    {
        TSystemLog log(options(dir + "/blocked/Log", clock));
        // An empty folder name is how the log shows that it has nowhere to write; later writes are
        // dropped without an error.
        EXPECT_TRUE(log.Folder().isEmpty());
        log.Write(5, "lost", 0);
    }
    {
        TSystemLogOptions o = options(QString(), clock);
        TSystemLog none(o);
        none.Write(5, "lost", 0);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"blocked"});
}

TEST(SystemLog, DefaultFolderIsLogUnderTheProgramsLocalDataFolder)
{
    // The local application-data folder the test main pointed at its private folder.
    const QString base = testsupport::privateLocalAppData();
    ASSERT_FALSE(base.isEmpty()) << "the test main sets the local application-data folder";
    // The slash at the end belongs to the result: file names can be appended to it directly.
    EXPECT_EQ(DefaultLogFolder(), base + "/Vorlane/Log/");
}

TEST(SystemLog, WritersOnSeveralThreadsNeverShareALine)
{
    const QString dir = testsupport::scratchDir("log-threads");
    FakeClock clock;
    {
        TSystemLog log(options(dir, clock));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                // The thread's number is in both the event number and the text, and the text is
                // repeated eight times, so a line mixed from two writers can be recognised.
                for (int i = 0; i < 50; ++i) log.Write(0x100 + t, QString("thread %1 line %2 ").arg(t).arg(i).repeated(8), 1);
            });
        // All writers must be done before the block ends, since they use the log by reference.
        for (auto& th : threads) th.join();
    }
    const QStringList lines = linesOf(dir + "/2024-03-05.txt");
    ASSERT_EQ(lines.size(), 13 + 200);
    for (int i = 11; i < 211; ++i) {
        const QString& l = lines[i];
        // The time and its space take 24 characters, and 7 more lead to the last hex digit, which
        // is the thread's number because the events are 0x100 + t.
        const int t = l.mid(24 + 7, 1).toInt();
        EXPECT_TRUE(l.startsWith(QString("05/03/2024 10:15:02:123 0000010%1  thread %1 line ").arg(t))) << l.toStdString();
        EXPECT_EQ(l.count("thread"), 8);
    }
}
