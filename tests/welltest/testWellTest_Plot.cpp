// The log-log picture: decades, labels and both curves where the values put them.
#include "welltestCurves.h"

#include "unitWellTest_Plot.h"

#include <gtest/gtest.h>

using namespace welltest;

TEST(WellTestPlot, DecadesCoverTheValues)
{
    const struct {
        double lo, hi;
        int first, last;
    } cases[] = {{0.000278, 100, -4, 2}, {1, 10, 0, 1}, {0.5, 0.5, -1, 0}, {3, 3000, 0, 4}, {0, 1, 0, 1}};
    for (const auto& c : cases) {
        const TDecades d = DecadesOf(c.lo, c.hi);
        EXPECT_EQ(d.first, c.first) << c.lo << ".." << c.hi;
        EXPECT_EQ(d.last, c.last) << c.lo << ".." << c.hi;
    }
}

TEST(WellTestPlot, DecadeLabels)
{
    const struct {
        int k;
        const char* text;
    } cases[] = {{-5, "1e-5"}, {-4, "0.0001"}, {-1, "0.1"}, {0, "1"}, {3, "1000"}, {5, "1e5"}};
    for (const auto& c : cases) EXPECT_EQ(DecadeLabel(c.k), QString::fromLatin1(c.text));
}

TEST(WellTestPlot, BothCurvesAreDrawn)
{
    const welltesttest::TLineSource line;
    const TResult r = Analyse(welltesttest::Sample([&](double h) { return 20 + line(h); }, 10, 5));
    ASSERT_EQ(r.code, 0);
    const QImage image = LogLogImage(r, QStringLiteral("МПа"), 800, 600);
    ASSERT_EQ(image.size(), QSize(800, 600));
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qBlue(c) > qRed(c) + 80 && qBlue(c) > qGreen(c) + 40) ++blue;
            if (qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80) ++red;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 100);
}
