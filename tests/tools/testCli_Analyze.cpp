// vorlane-cli analyze on a stored measurement whose pressure is a closed-form build-up: the
// answers, the table and the picture, and one clear line for every wrong command line.
#include "cliTestRun.h"
#include "cliWellTestMeasure.h"

#include "unitMarkers.h"
#include "unitSensors_Register.h"
#include "unitTestSupport.h"

#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using clitest::Cli;

namespace {

// Drives the analyze command over a pressure record whose answers can be worked out by hand. The
// fixture writes a new measurement for each test, LineSource added to 20 MPa, and the tests run
// the command on it through Cli and check the exit code, the JSON or text and the files left
// behind. Expected numbers come from the same formula, so changing its amplitude, its time
// constant or the sampling moves the expectations too. kOnTime and kFrom are the same instant and
// must change together, or Δt no longer starts at zero.
constexpr std::uint32_t kOnTime = 797688000;  // 2025-04-11 12:00:00
const QString kFrom = QStringLiteral("--from=2025-04-11T12:00");

// Δp of a line source, A·E1(c/t), A = 0.05 MPa per ln cycle, c = 0.01 h: radial flow from about
// 0.1 h on, where e^(-c/t) is within 5 % of 1.
double LineSource(double hours) { return hours > 0 ? -0.05 * std::expint(-1e-2 / hours) : 0.0; }

class CliAnalyze : public ::testing::Test {
protected:
    // The ASSERT on the write is fatal, and googletest then skips the test body, so no test
    // analyses a measurement that was not written.
    void SetUp() override
    {
        RegisterEmbeddedSensorModels();
        dir = testsupport::scratchDir(QStringLiteral("cli-analyze"));
        file = dir + QStringLiteral("/m.vl.data");
        // Shut in at the measurement's start, 48 h of build-up sampled every 10 s.
        ASSERT_EQ(clitest::WritePressureMeasure(file, kOnTime, 48 * 3600, 10, [](double h) { return 20 + LineSource(h); }), 0);
    }
    // Filled by SetUp. The pictures, the table and the marker file go into the same scratch folder
    // as the measurement.
    QString dir, file;
};

}  // namespace

TEST_F(CliAnalyze, BuildupFindsRadialFlowWithTheTheoreticalPlateau)
{
    const QString png = dir + QStringLiteral("/bu.png"), csv = dir + QStringLiteral("/bu.csv");
    const clitest::TRun r = Cli({"analyze", file, kFrom, "--to=2025-04-13T12:00", "--png=" + png, "--csv=" + csv, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = r.json();
    EXPECT_EQ(j.value("kind").toString(), "buildup");
    EXPECT_TRUE(j.value("kindDetected").toBool());
    EXPECT_EQ(j.value("pressureUnit").toString(), QStringLiteral("МПа"));
    // LineSource is 0 at Δt = 0, which leaves the bare 20 MPa.
    EXPECT_NEAR(j.value("startPressure").toDouble(), 20.0, 1e-4);
    EXPECT_NEAR(j.value("reachHours").toDouble(), 48.0, 1e-9);
    const QJsonObject radial = j.value("radial").toObject();
    ASSERT_TRUE(radial.value("found").toBool());
    // The derivative of Δp by ln t is 0.05·e^(-0.01/t): about 0.0495 at 1 h and closer to 0.05
    // later. That limit is the plateau; dividing by it makes the tolerance a relative 2 %.
    EXPECT_NEAR(radial.value("plateau").toDouble() / 0.05, 1.0, 0.02);
    // This slope is per tenfold of time, not per ln cycle, hence the factor ln 10: 0.05 · 2.3026 ≈
    // 0.115 MPa.
    EXPECT_NEAR(j.value("semilog").toObject().value("slope").toDouble() / (0.05 * std::log(10.0)), 1.0, 0.02);
    EXPECT_EQ(j.value("semilog").toObject().value("kind").toString(), "mdh");
    EXPECT_TRUE(j.value("texts").toObject().value("radial").toString().startsWith(QStringLiteral("Радиальный режим: с Δt = ")));

    // The table: a row per reduced point, Δp as the curve has it at that Δt (within the bin's spread).
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte order mark. Trimming drops the final line break,
    // which would otherwise add an empty last line and spoil the count.
    const QList<QByteArray> lines = table.readAll().mid(3).trimmed().split('\n');
    ASSERT_EQ(lines.size(), j.value("points").toInt() + 1);
    // Only the later half is compared: the curve bends most at the start, where averaging over a
    // bin strays furthest from the formula. Starting there also steps over the header.
    for (qsizetype i = lines.size() / 2; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].trimmed().split(',');
        ASSERT_EQ(cells.size(), 6);
        // Cell 0 is Δt in hours and cell 3 is Δp. At 48 h the formula gives about 0.395 MPa, so
        // 0.002 is roughly half a percent there.
        EXPECT_NEAR(cells[3].toDouble(), LineSource(cells[0].toDouble()), 0.002) << lines[i].toStdString();
    }
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(900, 650));

    // The same period as text.
    const clitest::TRun text = Cli({"analyze", file, kFrom, "--to=2025-04-13T12:00"});
    ASSERT_EQ(text.code, 0);
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("Радиальный режим: с Δt = "))) << text.out.toStdString();
}

TEST_F(CliAnalyze, AShortPeriodHasNotReachedRadialFlow)
{
    // The first 40 s: the line source is still far from its logarithm.
    const clitest::TRun r = Cli({"analyze", file, kFrom, "--to=2025-04-11T12:00:40", "--json"});
    // Not reaching radial flow is an answer, not an error, so the exit code stays 0.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.json().value("radial").toObject().value("found").toBool());
    // 40 s / 3600 = 0.0111 h. There e^(-0.01/t) is about 0.41, so the derivative has reached less
    // than half of its plateau.
    EXPECT_EQ(r.json().value("texts").toObject().value("radial").toString().toStdString(),
              "Радиальный режим: не достигнут (данные до Δt = 0.0111 ч)");
}

// --mark keeps the period as the measurement's marker, once however often the period is analysed;
// and the two more pictures, each of its size.
TEST_F(CliAnalyze, MarkKeepsThePeriodAsAMarkerAndThePlotsAreFiles)
{
    const QString semilog = dir + QStringLiteral("/semi.png"), page = dir + QStringLiteral("/page.png");
    // Both runs take identical arguments; the second must find the marker of the first and not
    // append another.
    for (int run = 0; run < 2; ++run) {
        const clitest::TRun r = Cli({"analyze", file, kFrom, "--to=2025-04-13T12:00", "--mark=КВД", "--semilog-png=" + semilog,
                                     "--page-png=" + page, "--json"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().value("markerFile").toString(), dir + QStringLiteral("/m.vl.marker"));
    }
    TStorageMarkerList markers;
    markers.Load(dir + QStringLiteral("/m.vl.marker"));
    ASSERT_EQ(markers.Count(), 1);
    const TMarkerData& m = markers.Get(0)->Data;
    EXPECT_EQ(m.Name, QStringLiteral("КВД"));
    // Marker times are in milliseconds. The cast comes before the multiplication because 797688000
    // · 1000 does not fit in 32 bits.
    EXPECT_EQ(m.Begin, std::int64_t(kOnTime) * 1000);
    EXPECT_EQ(m.End, (std::int64_t(kOnTime) + 48 * 3600) * 1000);
    EXPECT_TRUE(m.Shown());
    EXPECT_TRUE(m.Description.startsWith(QStringLiteral("Радиальный режим: с "))) << m.Description.toStdString();
    // An image that fails to load has size 0 x 0, so the size check also proves that the file
    // exists and can be read.
    EXPECT_EQ(QImage(semilog).size(), QSize(900, 650));
    EXPECT_EQ(QImage(page).size(), QSize(1600, 900));
    const clitest::TRun empty = Cli({"analyze", file, kFrom, "--to=2025-04-13T12:00", "--mark="});
    EXPECT_NE(empty.code, 0);
    EXPECT_TRUE(empty.oneErrorLine()) << empty.err.toStdString();
}

TEST_F(CliAnalyze, TheKindAndTpAreTheOperators)
{
    // The kind given here is the one the command detects by itself, so kindDetected alone tells
    // that the operator's choice was used. Giving --tp turns the semilog answer from mdh to
    // horner.
    const clitest::TRun r = Cli({"analyze", file, kFrom, "--to=2025-04-13T12:00", "--kind=buildup", "--tp=1000", "--smooth=0.2", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = r.json();
    EXPECT_FALSE(j.value("kindDetected").toBool());
    EXPECT_TRUE(j.value("agarwal").toBool());
    EXPECT_DOUBLE_EQ(j.value("smoothing").toDouble(), 0.2);
    EXPECT_EQ(j.value("semilog").toObject().value("kind").toString(), "horner");
    // Only the presence of a number is checked; a missing or null pStar fails, its value is not
    // pinned.
    EXPECT_TRUE(j.value("semilog").toObject().value("pStar").isDouble());
}

TEST_F(CliAnalyze, WrongCommandLinesSayWhyInOneLine)
{
    const QString to = QStringLiteral("--to=2025-04-13T12:00");
    const struct {
        QStringList args;
        // A fragment of the expected message, so the rest of the wording may change freely.
        const char* says;
    } cases[] = {
        {{"analyze", file, to}, "--from=TIME is required"},
        {{"analyze", file, kFrom}, "--to=TIME is required"},
        {{"analyze", file, "--from=yesterday", to}, "--from must be a time"},
        {{"analyze", file, "--from=2025-04-13T12:00", "--to=2025-04-11T12:00"}, "--to must be after --from"},
        {{"analyze", file, kFrom, to, "--kind=falloff"}, "--kind must be buildup or drawdown"},
        {{"analyze", file, kFrom, to, "--smooth=0"}, "--smooth must be"},
        {{"analyze", file, kFrom, to, "--smooth=x"}, "--smooth must be"},
        {{"analyze", file, kFrom, to, "--tp=-3"}, "--tp must be"},
        {{"analyze", file, "--from=2026-01-01T00:00", "--to=2026-01-02T00:00"}, "no pressure sample from"},
        {{"analyze", dir + "/none.vl.data", kFrom, to}, "none.vl.data"},
        {{"analyze", file, kFrom, to, "--png=" + file}, ""},
    };
    // The checks are EXPECTs, so one failing command line does not hide the results of those after
    // it.
    for (const auto& c : cases) {
        const clitest::TRun r = Cli(c.args);
        EXPECT_NE(r.code, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
}
