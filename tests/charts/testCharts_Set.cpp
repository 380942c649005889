// Chart sets: opening a stored measurement, filling the window's chart sensors with calibrated and
// raw lines, the time filter, the tree items; and the picture of a filled chart.
#include "chartsTestMeasure.h"

#include "unitEmbedded_Sensor_UOM.h"
#include "unitExChart_Set.h"
#include "unitExChart_StoredMeasure.h"
#include "unitExChart_ViewSensors.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

using namespace chartstest;

namespace {

class ChartSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStrings_Sensors();
        RegisterEmbeddedSensorModels();
        dir = testsupport::scratchDir(QStringLiteral("charts-set"));
    }

    // Writes a sample, opens it into a set whose sensors are the window's seven.
    int openSample(const TSampleMeasure& m, TChartSet_MFD_ZORV& set, TChartViewSensors& view, TExChart& chart)
    {
        set.FileName = dir + QStringLiteral("/sample.vl.data");
        if (WriteSampleMeasure(set.FileName, m) != 0) return 1000;
        view.Create(chart);
        set.Opener = OpenStoredMeasurement;
        set.OnSensor = [&view](std::uint32_t master, bool raw, int input) { return view.Request(master, raw, input); };
        const int rc = set.Open();
        return rc != 0 ? rc : set.Fill();
    }

    QString dir;
    const std::uint32_t onTime = 797688000;  // 11/04/2025 12:00:00
};

int countKind(const TExChartSet& set, int kind)
{
    int n = 0;
    for (const auto& item : set.Items) n += item.Kind == kind;
    return n;
}

}  // namespace

TEST_F(ChartSet, CalibratedLinesWithTheirRawSubLines)
{
    TExChart chart;
    TChartViewSensors view;
    TChartSet_MFD_ZORV set;
    TSampleMeasure m;
    m.onTime = onTime;
    ASSERT_EQ(openSample(m, set, view, chart), 0);

    ASSERT_FALSE(set.Items.empty());
    EXPECT_EQ(set.Items[0].Kind, chartitem::Root);
    EXPECT_EQ(set.Items[0].Text[0], QString::fromUtf8("МТ-25 № 1207"));
    EXPECT_EQ(set.Items[0].Text[1], QString::fromUtf8("Время"));
    EXPECT_EQ(countKind(set, chartitem::Sensor), 3);
    // Temperature: one input; pressure: two.
    EXPECT_EQ(countKind(set, chartitem::RawSensor), 3);
    EXPECT_TRUE(view.Temperature->Has(sensorflag::Calibrated));
    EXPECT_TRUE(view.Pressure->Has(sensorflag::Calibrated));
    EXPECT_FALSE(view.Battery->Has(sensorflag::Calibrated));
    EXPECT_EQ(view.Temperature->UOM, QString::fromUtf8("°C"));
    EXPECT_EQ(view.Pressure->UOM, QString::fromUtf8("МПа"));
    EXPECT_EQ(view.Battery->UOM, QString::fromUtf8("В"));

    // The first 24 hours only: one point every 10 s, both ends included.
    const qsizetype expected = 86400 / 10 + 1;
    for (TExChartSensor* s : {view.Temperature, view.Pressure, view.Tadc, view.Padc, view.PTadc, view.Battery})
        EXPECT_EQ(s->PointCount(), expected) << s->Caption.toStdString();
    EXPECT_EQ(view.Resistivity->PointCount(), 0);
    EXPECT_EQ(set.TimeRange.Begin(), std::int64_t(onTime) * 1000);
    EXPECT_EQ(set.TimeRange.End(), (std::int64_t(onTime) + 86400) * 1000);

    // Raw lines carry the stored codes; the physical line goes through the table.
    const TExChartPoint raw = view.Tadc->Point(0);
    const TExChartPoint phys = view.Temperature->Point(0);
    EXPECT_NEAR(phys.Value, -20 + (raw.Value - 1000000) * 120.0 / 4000000, 1e-6);
    EXPECT_GT(view.PTadc->Point(0).Value, 300);
}

TEST_F(ChartSet, TimeFilterCanLoadTheWholeMeasurement)
{
    TExChart chart;
    TChartViewSensors view;
    TChartSet_MFD_ZORV set;
    set.TimeFilterSeconds = 0;
    TSampleMeasure m;
    m.onTime = onTime;
    ASSERT_EQ(openSample(m, set, view, chart), 0);
    EXPECT_EQ(view.Battery->PointCount(), 2 * 86400 / 10 + 1);
}

// The points of a line as (time, value, tag), in time order; equal times by value and tag, as the
// line may order equal times either way.
std::vector<std::tuple<TChartTime, double, std::int32_t>> linePoints(const TExChartSensor& s, std::int64_t begin = INT64_MIN,
                                                                     std::int64_t end = INT64_MAX)
{
    std::vector<std::tuple<TChartTime, double, std::int32_t>> out;
    for (qsizetype i = 0; i < s.PointCount(); ++i) {
        const TExChartPoint p = s.Point(i);
        if (p.Time >= begin && p.Time <= end) out.emplace_back(p.Time, p.Value, p.Tag);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ChartSet, TheFirstDayHoldsTheSamePointsAsTheWholeMeasurementInThatDay)
{
    struct Case {
        const char* name;
        int seconds;
        int clockSetAt;
        int clockSetBy;
        qsizetype expected;  // points of a line in the first day
    };
    const Case cases[] = {
        {"steady clock", 2 * 86400, -1, 0, 8641},
        // Set back 30 h at 36 h: hours 6..24 come twice, the second time after leaving the day.
        {"set back into the day", 3 * 86400, 36 * 3600, -30 * 3600, 8641 + 6480 + 1},
        // Set back 48 h at 12 h: the recording goes on from before the start and comes back in.
        {"set back before the start", 3 * 86400, 12 * 3600, -48 * 3600, 4320 + 8641},
        // Set forward past the day at 2 h, then nothing more inside it.
        {"set forward out of the day", 2 * 86400, 2 * 3600, 40 * 3600, 720},
        // The last record alone goes back to the start.
        {"last record set back", 2 * 86400, 2 * 86400, -2 * 86400, 8641 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSampleMeasure m;
        m.onTime = onTime;
        m.seconds = c.seconds;
        m.clockSetAt = c.clockSetAt;
        m.clockSetBy = c.clockSetBy;

        TExChart dayChart, wholeChart;
        TChartViewSensors day, whole;
        TChartSet_MFD_ZORV daySet, wholeSet;
        wholeSet.TimeFilterSeconds = 0;
        ASSERT_EQ(openSample(m, daySet, day, dayChart), 0);
        ASSERT_EQ(openSample(m, wholeSet, whole, wholeChart), 0);

        const std::int64_t begin = std::int64_t(onTime) * 1000, end = begin + 86400 * 1000LL;
        const std::vector<std::pair<TExChartSensor*, TExChartSensor*>> lines = {
            {day.Temperature, whole.Temperature}, {day.Pressure, whole.Pressure}, {day.Tadc, whole.Tadc},
            {day.Padc, whole.Padc},               {day.PTadc, whole.PTadc},       {day.Battery, whole.Battery}};
        for (const auto& [d, w] : lines) {
            EXPECT_EQ(d->PointCount(), c.expected) << d->Caption.toStdString();
            EXPECT_EQ(linePoints(*d), linePoints(*w, begin, end)) << d->Caption.toStdString();
        }
        EXPECT_EQ(daySet.TimeRange.Begin(), begin);
        EXPECT_EQ(daySet.TimeRange.End(), linePoints(*day.Battery).empty() ? 0 : std::get<0>(linePoints(*day.Battery).back()));
    }
}

TEST_F(ChartSet, FailedConversionsPlotZeroAndUnknownKindsGiveNoLine)
{
    TExChart chart;
    TChartViewSensors view;
    TChartSet_MFD_ZORV set;
    TSampleMeasure m;
    m.onTime = onTime;
    m.temperatureRows = 1;  // a one-row table cannot convert
    m.unknownKindSeries = true;
    ASSERT_EQ(openSample(m, set, view, chart), 0);
    EXPECT_EQ(countKind(set, chartitem::Sensor), 3);
    ASSERT_GT(view.Temperature->PointCount(), 0);
    EXPECT_EQ(view.Temperature->Limits.ValueMin, 0);
    EXPECT_EQ(view.Temperature->Limits.ValueMax, 0);
    EXPECT_GT(view.Tadc->Limits.ValueMax, 0);
}

TEST_F(ChartSet, OpenCodes)
{
    TChartSet_MFD_ZORV set(dir + QStringLiteral("/missing.vl.data"));
    SetChartMeasurementOpener({});
    EXPECT_EQ(set.Open(), chartsetcode::kNoStorageClass);
    set.Opener = OpenStoredMeasurement;
    EXPECT_EQ(set.Open(), chartsetcode::kNotLoaded);
    EXPECT_EQ(set.Fill(), chartsetcode::kNotOpened);

    // A container without the identification, and one without the info.
    TStorage st;
    st.FileName = dir + QStringLiteral("/bare.vl.data");
    st.Chunks.Add(1004)->SetData(U32(onTime));
    ASSERT_EQ(st.Save(), 0);
    set.FileName = st.FileName;
    EXPECT_EQ(set.Open(), chartsetcode::kNoIdentify);
    st.Chunks.Clear();
    st.Chunks.Add(2004)->SetData(QByteArray("{12345678-0000-0000-0000-000000000000}"));
    ASSERT_EQ(st.Save(), 0);
    EXPECT_EQ(set.Open(), chartsetcode::kNoInfo);
    // Info and identification but no sensors, then sensors but no series.
    st.Chunks.Add(1004)->SetData(U32(onTime));
    ASSERT_EQ(st.Save(), 0);
    EXPECT_EQ(set.Open(), chartsetcode::kNoSensors);
    st.Chunks.Add(5000)->SetData(U32(20) + U32(0) + U32(sensorkind::kPWR.data1) + U32(sensormodel::kBattery.data1) + U32(0) + U32(0));
    ASSERT_EQ(st.Save(), 0);
    EXPECT_EQ(set.Open(), chartsetcode::kNoSeries);
}

// The filled chart drawn as the window and the thumbnail would, both directions. With CHARTS_PNG_DIR
// set the pictures are kept there for a look.
TEST_F(ChartSet, FilledChartRenders)
{
    TExChart chart;
    TChartViewSensors view;
    TChartSet_MFD_ZORV set;
    TSampleMeasure m;
    m.onTime = onTime;
    ASSERT_EQ(openSample(m, set, view, chart), 0);
    chart.RecalcDataRange();
    chart.ResetView();
    EXPECT_EQ(chart.Window.Begin(), std::int64_t(onTime) * 1000);
    EXPECT_EQ(chart.Window.End(), (std::int64_t(onTime) + 86400) * 1000 + 3600000);
    const QString keep = qEnvironmentVariable("CHARTS_PNG_DIR");
    for (int direction : {0, 1}) {
        chart.SetDirection(direction);
        const QImage picture = chart.RenderPicture(1200, 800);
        // The battery's line colour (0x808000) and the temperature's (0x008000) are on it.
        int battery = 0, temperature = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                battery += picture.pixel(x, y) == qRgb(0, 0x80, 0x80);
                temperature += picture.pixel(x, y) == qRgb(0, 0x80, 0);
            }
        EXPECT_GT(battery, 500) << direction;
        EXPECT_GT(temperature, 500) << direction;
        if (!keep.isEmpty()) picture.save(keep + QStringLiteral("/set-%1.png").arg(direction));
    }
}
