#pragma once
// A chart with one section and a temperature-like line over a chosen span, for the report tests.
#include "unitCore_DeviceTime.h"
#include "unitExChart.h"

#include <QImage>

#include <cmath>

namespace reportstest {

inline TChartTime At(int year, int month, int day, int hour, int minute = 0)
{
    return devicetime::toMs(TWallTime{year, month, day, hour, minute, 0, 0});
}

struct TChartFixture {
    QImage image{800, 400, QImage::Format_RGB32};
    TExChart chart;

    // `points` points spread evenly over [begin, end] (one point when points is 1).
    TChartFixture(TChartTime begin, TChartTime end, int points, int direction = 0)
    {
        chart.Attach(&image);
        chart.SetDirection(direction);
        chart.Sections.AddNew(100);
        TExChartSensor* s = chart.Sensors.AddNew();
        s->SectionID = 1;
        s->SetColor(0x0000FF);
        s->Caption = QString::fromUtf8("Температура");
        s->UOM = QString::fromUtf8("°C");
        for (int i = 0; i < points; ++i) {
            const TChartTime t = points == 1 ? begin : begin + (end - begin) * i / (points - 1);
            s->AddPoint(40 + 20 * std::sin(i / 30.0), t);
        }
        chart.RecalcDataRange();
        chart.ResetView();
    }
};

}  // namespace reportstest
