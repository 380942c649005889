// The log-log picture: decades, labels and both curves where the values put them.
#include "welltestCurves.h"

#include "unitWellTest_Plot.h"

#include <gtest/gtest.h>

using namespace welltest;

TEST(WellTestPlot, DecadesCoverTheValues)
{
    // The bounds are powers of ten rounded outward: 0.000278 lies between 1e-4 and 1e-3, so the
    // axis begins at -4, and 3000 needs 10^4 above it. The range is at least one decade wide even
    // for equal values or for 0..1, and a zero low bound, which has no logarithm, still gives
    // 0..1.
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
    // Decades from -4 to 3 are tested as plain numbers, while -5 and 5 must switch to the exponent
    // form.
    const struct {
        int k;
        const char* text;
    } cases[] = {{-5, "1e-5"}, {-4, "0.0001"}, {-1, "0.1"}, {0, "1"}, {3, "1000"}, {5, "1e5"}};
    for (const auto& c : cases) EXPECT_EQ(DecadeLabel(c.k), QString::fromLatin1(c.text));
}

TEST(WellTestPlot, BothCurvesAreDrawn)
{
    // With the default A and c the pressure climbs from 20 to about 20.55 MPa in 10 h, so both Δp
    // and its derivative are positive and have a place on logarithmic axes.
    const welltesttest::TLineSource line;
    const TResult r = Analyse(welltesttest::Sample([&](double h) { return 20 + line(h); }, 10, 5));
    ASSERT_EQ(r.code, 0);
    const QImage image = LogLogImage(r, QStringLiteral("МПа"), 800, 600);
    ASSERT_EQ(image.size(), QSize(800, 600));
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // A channel must dominate the other two, so white, black and grey pixels, whose
            // channels are equal, count for neither curve.
            if (qBlue(c) > qRed(c) + 80 && qBlue(c) > qGreen(c) + 40) ++blue;
            if (qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80) ++red;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 100);
}

TEST(WellTestPlot, PressureTicksAreRoundAndCoverTheRange)
{
    // The ends are multiples of the step, rounded outward: 20..20.37 at step 0.1 ends at 20.4, and
    // -3.2..1.1 at step 1 becomes -4..2. A zero range such as 5..5 still gets one step of 0.001,
    // so the axis has a length.
    const struct {
        double lo, hi;
        double first, last, step;
        int decimals;
    } cases[] = {{20.0, 20.37, 20.0, 20.4, 0.1, 1}, {0, 97, 0, 100, 20, 0}, {-3.2, 1.1, -4, 2, 1, 0}, {5, 5, 5.0, 5.005, 0.001, 3}};
    for (const auto& c : cases) {
        const TLinearTicks t = LinearTicksOf(c.lo, c.hi);
        EXPECT_NEAR(t.step, c.step, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(t.first, c.first, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(t.last, c.last, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_EQ(t.decimals, c.decimals) << c.lo << ".." << c.hi;
        // The slack absorbs binary rounding, since a multiple of 0.1 may land just inside the
        // value it has to cover.
        EXPECT_LE(t.first, c.lo + 1e-12);
        EXPECT_GE(t.last, c.hi - 1e-12);
    }
}

namespace {
// Pixels of the image near an 0xRRGGBB colour.
int PixelsOf(const QImage& image, unsigned rgb)
{
    int n = 0;
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The three channel differences are summed: a pixel off by 10 in each gives 30 and
            // counts, one off by 14 gives 42 and does not.
            if (std::abs(qRed(c) - r) + std::abs(qGreen(c) - g) + std::abs(qBlue(c) - b) < 40) ++n;
        }
    return n;
}
}  // namespace

// The semi-log plot of a build-up after tp, as Horner (with tp) and as MDH (without): the data
// and the straight line are drawn.
TEST(WellTestPlot, SemiLogDrawsTheDataAndTheLine)
{
    const welltesttest::TLineSource line;
    const double tp = 50;
    // Superposition: the build-up after tp hours of production.
    auto buildup = [&](double h) { return 20 + line(tp) - line(tp + h) + line(h); };
    // Only tpHours differs between the two analyses; it is what makes the extrapolated pressure
    // pStar available.
    TOptions o;
    o.tpHours = tp;
    const TResult horner = Analyse(welltesttest::Sample(buildup, 20, 5), o);
    ASSERT_EQ(horner.code, 0);
    ASSERT_TRUE(horner.pStar.has_value());
    const TResult mdh = Analyse(welltesttest::Sample(buildup, 20, 5));
    ASSERT_EQ(mdh.code, 0);
    ASSERT_FALSE(mdh.pStar.has_value());
    // Both results pass the same checks, so the plot must also work when pStar is empty.
    for (const TResult* r : {&horner, &mdh}) {
        const QImage image = SemiLogImage(*r, QStringLiteral("МПа"), 800, 600);
        ASSERT_EQ(image.size(), QSize(800, 600));
        EXPECT_GT(PixelsOf(image, kPressureColor), 100);
        EXPECT_GT(PixelsOf(image, kLineColor), 100);
    }
    // Both plots and the answers on one page.
    const QImage page = AnalysisPageImage(horner, QStringLiteral("МПа"), QStringLiteral("КВД"), 1600, 900);
    EXPECT_EQ(page.size(), QSize(1600, 900));
    EXPECT_GT(PixelsOf(page, kDerivativeColor), 100);
    EXPECT_GT(PixelsOf(page, kLineColor), 100);
}

TEST(WellTestPlot, AnswerLinesHoldEveryAnswer)
{
    const welltesttest::TLineSource line;
    TOptions o;
    o.tpHours = 50;
    const TResult r = Analyse(welltesttest::Sample([&](double h) { return 20 + line(50) - line(50 + h) + line(h); }, 20, 5), o);
    const QStringList lines = AnswerLines(r, QStringLiteral("МПа"));
    // Joining with a newline keeps a part from matching across the end of one answer and the start
    // of the next.
    const QString all = lines.join(QLatin1Char('\n'));
    // Most parts come from the same text functions, so this checks their presence rather than
    // their wording; only the tp text is fixed here, with one decimal.
    for (const QString& part : {KindText(TTestKind::Buildup), RadialText(r), UnitSlopeText(r), SemilogText(r, QStringLiteral("МПа")),
                                PlateauText(r, QStringLiteral("МПа")), QStringLiteral("tp = 50.0 ч")})
        EXPECT_TRUE(all.contains(part)) << part.toStdString() << "\n" << all.toStdString();
}
