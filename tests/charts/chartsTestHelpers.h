#pragma once
// Small builders shared by the chart tests.
#include "unitCore_DeviceTime.h"
#include "unitExChart.h"

#include <QImage>

#include <memory>

namespace chartstest {

// Chart time of a wall-clock moment.
inline TChartTime At(int year, int month, int day, int hour, int minute = 0, int second = 0, int msec = 0)
{
    return devicetime::toMs(TWallTime{year, month, day, hour, minute, second, msec});
}

// A chart drawing into its own image, with one section and no sensors.
struct TChartFixture {
    QImage image;
    TExChart chart;

    explicit TChartFixture(int width = 800, int height = 400, int direction = 0)
        : image(width, height, QImage::Format_RGB32)
    {
        chart.Attach(&image);
        chart.SetDirection(direction);
        chart.Sections.AddNew(100);
    }

    TExChartSensor* AddSensor(int section = 1)
    {
        TExChartSensor* s = chart.Sensors.AddNew();
        s->SectionID = section;
        s->SetColor(0x0000FF);
        s->PointColor = 0x0000FF;
        return s;
    }

    void SetWindow(TChartTime begin, TChartTime end)
    {
        chart.Window.Set(begin, end);
        chart.Layout();
    }
};

}  // namespace chartstest
