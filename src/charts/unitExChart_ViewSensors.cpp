/*
 * Fills a chart with seven preset sensors and answers which of them draws a given series. Create
 * passes one row of defaults per sensor to make and keeps the returned pointers, from which
 * Request then picks. Until Create has run, Request answers nullptr for every kind. A second
 * Create on the same chart adds seven more sensors and points the fields at those.
 */
#include "unitExChart_ViewSensors.h"

#include "unitSensors_Ids.h"

namespace {

// Create fills this by position, so a change in the order of the fields must be repeated in each
// of its rows.
struct TDefault {
    const char* caption;
    int section;
    bool visible;
    bool showUOM;
    TColorRef color;
    double userMin;
    double userMax;
    double divisor;  // 0: none
    bool calibrated;
};

TExChartSensor* make(TExChart& chart, const TDefault& d, std::uint32_t master, std::uint32_t locale)
{
    TExChartSensor* s = chart.Sensors.AddNew();
    s->Caption = QString::fromUtf8(d.caption);
    s->UOM.clear();
    s->SectionID = d.section;
    s->SetVisible(d.visible);
    s->SetFlag(sensorflag::ShowPoint, false);
    s->SetFlag(sensorflag::ShowUOM, d.showUOM);
    s->SetFlag(sensorflag::ShowName, true);
    s->SetFlag(sensorflag::Calibrated, d.calibrated);
    s->Color = s->PointColor = d.color;
    s->Limits.UserMin = d.userMin;
    s->Limits.UserMax = d.userMax;
    s->Limits.UserMode = 0;
    // The display divisor scales the numbers of the scale. The line is drawn in the units of its
    // own range (Low..High), so the divisor is not applied to the drawing as well: that would
    // squeeze the line into a thousandth of its band.
    if (d.divisor != 0) s->ScaleConvert.Divisor = d.divisor;
    // The last part of the key is 0 for a main value and the raw input plus 1 for Tadc, Padc and
    // PTadc: PTadc is raw input 1 and gets 2.
    s->Key = TExChartSensorKey{master, 0, locale};
    return s;
}

}  // namespace

void TChartViewSensors::Create(TExChart& chart)
{
    if (chart.Sections.Count() == 0) {
        chart.Sections.AddNew(50);
        chart.Sections.AddNew(50);
    }
    const std::uint32_t t = sensorkind::kT.data1, p = sensorkind::kP.data1;
    Temperature = make(chart, {"Температура", 1, true, true, 0x008000, -50, 150, 0, true}, t, 0);
    // Colours have red in the low byte, so 0x0000FF is red, not blue.
    Pressure = make(chart, {"Давление", 1, true, true, 0x0000FF, 0, 100000, 1000, true}, p, 0);
    Tadc = make(chart, {"Tadc", 1, true, false, 0xC0C0C0, 0, 8000000, 0, false}, t, 1);
    Padc = make(chart, {"Padc", 1, true, false, 0x800000, 0, 8000000, 0, false}, p, 1);
    PTadc = make(chart, {"PTadc", 1, true, false, 0x008000, 0, 8000000, 0, false}, p, 2);
    Battery = make(chart, {"Батарейка", 2, true, true, 0x808000, 0, 4000, 1000, false}, sensorkind::kPWR.data1, 0);
    Resistivity = make(chart, {"Резистивиметр", 2, false, true, 0x800000, 0, 100, 10, false}, sensorkind::kHR.data1, 0);
}

TExChartSensor* TChartViewSensors::Request(std::uint32_t masterUID, bool raw, int input) const
{
    if (masterUID == sensorkind::kT.data1) return raw ? (input == 0 ? Tadc : nullptr) : Temperature;
    if (masterUID == sensorkind::kP.data1) {
        if (!raw) return Pressure;
        return input == 0 ? Padc : input == 1 ? PTadc : nullptr;
    }
    // Battery and Resistivity have no raw counterpart here, so this test must stay ahead of them.
    if (raw) return nullptr;
    if (masterUID == sensorkind::kPWR.data1) return Battery;
    if (masterUID == sensorkind::kHR.data1) return Resistivity;
    return nullptr;
}
