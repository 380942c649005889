// The command line's progress line: what it draws on a terminal as an operation advances, on a
// clock the test moves.
#include "unitCli_Progress.h"

#include <gtest/gtest.h>

namespace {

struct Terminal {
    QByteArray written;
    qint64 nowMs = 0;
    TCliProgressLine line{QStringLiteral("bytes"), [this](const QByteArray& b) { written += b; }, [this] { return nowMs; }};
    QByteArray Take() { return std::exchange(written, {}); }
};

TProcessParams Range(int maximum, int position = 0)
{
    TProcessParams p;
    p.caption = QStringLiteral("Чтение измерения");
    p.maximum = maximum;
    p.position = position;
    p.abortButton = true;
    return p;
}

}  // namespace

TEST(CliProgressLine, RedrawsInPlaceWithPercentRateAndTimeLeft)
{
    Terminal t;
    t.line.ShowWith(Range(1048581));
    EXPECT_EQ(t.Take(), QByteArray("\r0 / 1048581 bytes  0.0%"));

    struct Case {
        qint64 atMs;
        int position;
        const char* drawn;
    };
    // 600 bytes a second, as behind a Manchester repeater; the rate waits for half a second.
    const Case cases[] = {
        {200, 120, "\r120 / 1048581 bytes  0.0%"},
        {10000, 6000, "\r6000 / 1048581 bytes  0.6%  600 B/s  0:28:58 left"},
        {1000000, 600000, "\r600000 / 1048581 bytes  57.2%  600 B/s  0:12:28 left"},
    };
    for (const Case& c : cases) {
        t.nowMs = c.atMs;
        TProcessParams p = t.line.GetParams();
        p.position = c.position;
        t.line.SetParams(p);
        EXPECT_EQ(t.Take(), QByteArray(c.drawn)) << c.atMs;
    }
    // A shorter line covers what the longer one left (a new stage measures its rate anew).
    t.line.ShowWith(Range(10, 1));
    const QByteArray shorter("1 / 10 bytes  10.0%");
    EXPECT_EQ(t.Take(), QByteArray("\r") + shorter + QByteArray(52 - shorter.size(), ' '));
    // Hiding wipes the line.
    t.line.SetCaption(QStringLiteral("Размер измерения : 1`048`581"));
    const qsizetype width = t.line.Line().size();
    t.Take();
    t.line.Hide();
    EXPECT_EQ(t.Take(), QByteArray("\r") + QByteArray(width, ' ') + QByteArray("\r"));
    EXPECT_FALSE(t.line.IsShown());
}

TEST(CliProgressLine, DrawsNothingWithoutARangeOrWhileHidden)
{
    Terminal t;
    TProcessParams p = Range(-1);
    t.line.ShowWith(p);  // "Запрос списка измерений" before the count is known
    EXPECT_TRUE(t.Take().isEmpty());
    t.line.Hide();
    p.maximum = 10;
    t.line.SetParams(p);  // set while hidden: nothing drawn until shown
    EXPECT_TRUE(t.Take().isEmpty());
    t.line.Show();
    EXPECT_EQ(t.Take(), QByteArray("\r0 / 10 bytes  0.0%"));
}
