/*
 * Decides how the chart window reacts, formats its texts and carries settings to and from the
 * chart, without touching a widget. The functions keep no state between calls: mouse mode, cursor
 * slots, settings and chart belong to the caller and are passed in. ToggleSlot starts placing a
 * cursor, PressMode holds that mode while the button goes down, and PlaceClick ends it. ApplyChart
 * rebuilds the sections and should run before ApplySensors, whose limits depend on each sensor's
 * section. StoreSensor carries later changes on the chart back into the settings.
 */
#include "unitChartView_Logic.h"

#include "unitChartView_Texts.h"

#include "unitApplicationDB.h"
#include "unitCore_SafeFile.h"
#include "unitCore_Strings.h"

#include <QImageWriter>
#include <QLocale>

namespace chartview {

int PressMode(bool ready, int mode, Qt::MouseButton button, bool insidePlot, bool cursorInData)
{
    // Before the window is ready the current mode is handed back unchanged, not reset to kNone.
    if (!ready) return mode;
    // Tested before the plot check, so a press outside the plot does not abandon a cursor that is
    // being placed.
    if (mode == kPlacing) return kPlacing;
    if (!insidePlot) return kNone;
    if (button == Qt::LeftButton) return cursorInData ? kPanning : kNone;
    if (button == Qt::RightButton) return kZoomRect;
    return kNone;
}

// Placing survives leaving the paint box; only the two drag modes end.
int LeaveMode(int mode) { return mode == kPanning || mode == kZoomRect ? kNone : mode; }

bool ZoomRectAccepted(const QPoint& a, const QPoint& b)
{
    // One direction is enough and the limit is strict: a drag of 33 by 0 px zooms, one of 32 by 32
    // does not.
    return std::abs(a.x() - b.x()) > 32 || std::abs(a.y() - b.y()) > 32;
}

// Only the sign counts, so a fast turn of 240 gives the same -5 as a single notch of 120.
int WheelStep(int angleDeltaY) { return angleDeltaY > 0 ? -5 : angleDeltaY < 0 ? 5 : 0; }

int ToggleSlot(TCursorSlots& cursors, int slot)
{
    // An unknown slot number changes nothing and reports the mode that is already in force.
    if (slot != 1 && slot != 2) return cursors.Placing ? kPlacing : kNone;
    if (cursors.Placing == slot) {
        cursors[slot] = 0;
        cursors.Placing = 0;
        return kNone;
    }
    // A refused request for slot 2 leaves a running placement of slot 1 alone, so the mode
    // returned must still be kPlacing in that case.
    if (slot == 2 && cursors.Slot1 == 0) return cursors.Placing ? kPlacing : kNone;
    cursors.Placing = slot;
    return kPlacing;
}

int PlaceClick(TCursorSlots& cursors, TChartTime cursorTime, bool cursorInData)
{
    // Placing must be tested first: the slots' index operator maps every number except 1 to Slot2,
    // so an index of 0 would overwrite the second cursor.
    if (cursors.Placing && cursorInData) cursors[cursors.Placing] = cursorTime;
    cursors.Placing = 0;
    return kNone;
}

TActionState Actions(bool ready, const TCursorSlots& cursors, int markerCount, int selectedRow)
{
    TActionState a;
    a.Navigate = ready;
    a.Marker1 = true;
    a.Marker2 = cursors.Slot1 != 0;
    a.MarkerAdd = cursors.Slot1 != 0;
    const bool row = markerCount > 0 && selectedRow >= 0;
    a.MarkerEdit = a.MarkerDelete = a.MarkerShow = row;
    return a;
}

QString CursorTimeText(TChartTime t, bool valid)
{
    if (!valid) return QStringLiteral("---");
    const QString text = charttime::Format(QStringLiteral("dd/mm/yyyy"), t) + QLatin1Char(' ') +
                         charttime::Format(QStringLiteral("hh:nn:ss.zzz"), t);
    // The joined text holds at least the separating space, so it is trimmed before the test for
    // emptiness.
    return text.trimmed().isEmpty() ? QStringLiteral("---") : text;
}

QString SlotText(TChartTime t)
{
    return t == 0 ? QStringLiteral("---") : charttime::Format(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"), t);
}

QString MarkerTimeText(const TMarkerData& m)
{
    // The short date format, the long time format and the milliseconds.
    const QString mask = QStringLiteral("dd/mm/yy hh:nn:ss.zzz");
    QString text = charttime::Format(mask, m.Begin);
    if (m.End != 0) text += QStringLiteral(" - ") + charttime::Format(mask, m.End);
    return text;
}

QString DeleteQuestion(const TMarkerData& m)
{
    // The short date and long time formats; the question is the program's numbered one.
    const QString mask = QStringLiteral("dd/mm/yy hh:nn:ss");
    return ChartViewText("Диапазон с кодом работ") + QLatin1Char('\n') + m.Name + QLatin1Char('\n') +
           ChartViewText("Интервал : ") + charttime::Format(mask, m.Begin) + QStringLiteral(" - ") +
           charttime::Format(mask, m.End) + QLatin1Char('\n') + CoreString(corestrings::kConfirmDelete);
}

QString SensorNodeText(const TExChartSensor& s, bool cursorInData, bool rawSubSensor)
{
    QString text = s.Caption;
    if (!s.Visible()) return text;
    text += QStringLiteral(" : ");
    if (!cursorInData) return text + QStringLiteral(" ---");
    // The no-value mark is compared before ScaleConvert is applied, since a converted mark would
    // no longer match and would be shown as a reading.
    if (s.CursorValue == kChartNoValue) return text + QStringLiteral("-/-");
    const double v = s.ScaleConvert.Apply(s.CursorValue);
    if (rawSubSensor) return text + QString::number(v, 'f', 0);
    // No space is put before the unit: 12.5 with the unit "X" becomes "12.500X".
    return text + QString::number(v, 'f', 3) + s.UOM;
}

void ApplyChart(TExChart& chart, const TChartViewSettings& s, TExChartMarkerList* markers)
{
    chart.SetDirection(s.Direction);
    for (const TChartViewColor& c : s.Colors) chart.Colors.SetValue(c.Name, TColorRef(c.Value));
    TExChartAxisTime& a = chart.AxisTime;
    a.ShowDate = s.AxisTime.ShowDate;
    a.ShowTime = s.AxisTime.ShowTime;
    a.MaskDate = s.AxisTime.MaskDate;
    a.MaskTime = s.AxisTime.MaskTime;
    a.AlignTime = s.AxisTime.AlignTime;
    a.MainTicks = {s.AxisTime.MainTicks.Step, s.AxisTime.MainTicks.Size, s.AxisTime.MainTicks.Visible,
                   TColorRef(s.AxisTime.MainTicks.Color)};
    a.SubTicks = {s.AxisTime.SubTicks.Step, s.AxisTime.SubTicks.Size, s.AxisTime.SubTicks.Visible,
                  TColorRef(s.AxisTime.SubTicks.Color)};
    // Sections are rebuilt from nothing, so applying the settings again does not add to those
    // already there.
    chart.Sections.Clear();
    if (s.Sections.empty()) {
        chart.Sections.AddNew(50);
        chart.Sections.AddNew(50);
    }
    for (const TChartViewSection& v : s.Sections) {
        TExChartSection* sec = chart.Sections.AddNew(0);
        chart.Sections.SetSize(sec, v.Size);
        sec->ShowUOM = v.ShowUOM;
        sec->ShowName = v.ShowName;
        sec->ShowGrid = v.ShowGrid;
        sec->StepGrid = v.StepGrid;
    }
    if (markers) {
        markers->Visible = s.Markers.Visible;
        markers->Size = s.Markers.Size;
        for (int i = 0; i < markers->Colors.Count(); ++i) {
            TExChartInteriorColor* c = markers->Colors.Item(i);
            // A marker colour the settings do not name keeps its present value, which is passed as
            // the fallback.
            markers->Colors.SetValue(c->Name, TColorRef(s.ColorValue(c->Name, int(c->Value))));
        }
    }
}

namespace {

TChartViewSensor entryOf(const TExChartSensor& x)
{
    TChartViewSensor e;
    e.MasterUID = x.Key.MasterUID;
    e.SensorUID = x.Key.SensorUID;
    e.LocaleUID = x.Key.LocaleUID;
    e.Visible = x.Visible();
    e.ShowPoint = x.Has(sensorflag::ShowPoint);
    e.ShowUOM = x.Has(sensorflag::ShowUOM);
    e.ShowName = x.Has(sensorflag::ShowName);
    e.Color = int(x.Color);
    e.PointColor = int(x.PointColor);
    e.SectionID = x.SectionID;
    e.SectionIndex = x.IndexInSection;
    e.UserMin = x.Limits.UserMin;
    e.UserMax = x.Limits.UserMax;
    e.UserMode = int(x.Limits.UserMode);
    return e;
}

}  // namespace

void ApplySensors(TExChart& chart, TChartViewSettings& s)
{
    for (int i = 0; i < chart.Sensors.Count(); ++i) {
        TExChartSensor* x = chart.Sensors.Item(i);
        // Looked up afresh for each sensor, because the push_back below may move the entries and
        // leave an older pointer dangling.
        const TChartViewSensor* e = s.FindSensor(x->Key.MasterUID, x->Key.SensorUID, x->Key.LocaleUID);
        if (!e) {
            s.Sensors.push_back(entryOf(*x));
            continue;
        }
        x->SetVisible(e->Visible);
        x->SetFlag(sensorflag::ShowPoint, e->ShowPoint);
        x->SetFlag(sensorflag::ShowUOM, e->ShowUOM);
        x->SetFlag(sensorflag::ShowName, e->ShowName);
        x->Color = TColorRef(e->Color);
        x->PointColor = TColorRef(e->PointColor);
        // A section number of 0 or less in the entry means none was chosen, and the chart's own
        // assignment stays.
        x->SectionID = e->SectionID > 0 ? e->SectionID : x->SectionID;
        // Settings from an older file may name a section the chart does not have.
        if (!s.Sections.empty() && x->SectionID > int(s.Sections.size())) x->SectionID = int(s.Sections.size());
        x->Limits.UserMin = e->UserMin;
        x->Limits.UserMax = e->UserMax;
        x->Limits.UserMode = std::uint32_t(e->UserMode);
        // Comes last because the automatic range is widened to the minimum span of the sensor's
        // section, so SectionID must be settled by now.
        chart.ResetSensorLimits(*x);
    }
}

void StoreSensor(TChartViewSettings& s, const TExChartSensor& sensor)
{
    TChartViewSensor* e = s.FindSensor(sensor.Key.MasterUID, sensor.Key.SensorUID, sensor.Key.LocaleUID);
    if (!e) {
        s.Sensors.push_back(entryOf(sensor));
        return;
    }
    // An existing entry takes just these four values; its section, user limits, ShowUOM and
    // ShowName stay as stored. A new entry is a full copy of the sensor's state.
    e->Visible = sensor.Visible();
    e->ShowPoint = sensor.Has(sensorflag::ShowPoint);
    e->Color = int(sensor.Color);
    e->PointColor = int(sensor.PointColor);
}

void SetSectionCount(TChartViewSettings& s, int count)
{
    // The lower bound of 1 also keeps the division below from dividing by zero.
    count = std::clamp(count, 1, 10);
    s.Sections.resize(size_t(count));
    // Whole-number division, replacing sizes set earlier: 3 sections get 33 each, 99 in total.
    for (TChartViewSection& v : s.Sections) v.Size = 100 / count;
    // A sensor on a section that is gone would be neither drawn nor told: it goes to the last one.
    for (TChartViewSensor& e : s.Sensors)
        if (e.SectionID > count) e.SectionID = count;
}

void SetSectionSize(TChartViewSettings& s, int index, int size)
{
    if (index < 0 || index >= int(s.Sections.size())) return;
    int others = 0;
    for (int i = 0; i < int(s.Sections.size()); ++i)
        if (i != index) others += s.Sections[size_t(i)].Size;
    // With the others at 70, a request for 50 yields 30. If the others already exceed 100, or the
    // request is negative, the result is 0.
    s.Sections[size_t(index)].Size = std::max(0, std::min(100 - others, size));
}

TMeasureCompanions CompanionsOf(const QString& measurePath)
{
    QString dataExt = QStringLiteral("vl.data"), pictureExt = QStringLiteral("vl.img"),
            markerExt = QStringLiteral("vl.marker");
    // Without a database, or with one of another class, the cast gives null and the extensions
    // above stay in use.
    if (auto db = std::dynamic_pointer_cast<TApplicationDB>(GetApplicationDB())) {
        dataExt = db->DataExtension();
        pictureExt = db->PictureExtension();
        markerExt = db->MarkerExtension();
    }
    if (!measurePath.endsWith(QLatin1Char('.') + dataExt)) return {};
    // The stem keeps its final dot: "a.vl.data" gives "a.", and from it "a.vl.img" and
    // "a.vl.marker".
    const QString stem = measurePath.left(measurePath.size() - dataExt.size());
    return {stem + pictureExt, stem + markerExt};
}

QString WriteThumbnail(TExChart& chart, const QString& path)
{
    if (path.isEmpty()) return QStringLiteral("no picture file name for this measurement");
    const TExChartInterval window = chart.Window;
    const bool scales = chart.ShowScales();
    chart.SetShowScales(true);
    chart.ResetView();
    const QImage big = chart.RenderPicture(1064, 800);
    // Window and scales are put back before the image is checked, so a failed drawing leaves the
    // caller's view intact too.
    chart.Window = window;
    chart.SetShowScales(scales);
    if (big.isNull()) return QStringLiteral("the chart could not be drawn");
    // Exactly one eighth in both directions (1064 / 8 = 133, 800 / 8 = 100), so ignoring the
    // aspect ratio distorts nothing.
    const QImage small = big.scaled(133, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TSafeFile file(path);
    if (!file.Open()) return file.ErrorString();
    QImageWriter writer(&file.Device(), "jpeg");
    writer.setQuality(100);
    if (!writer.write(small)) {
        // A picture that failed to encode is cancelled and never reaches Commit.
        file.Cancel();
        return writer.errorString();
    }
    if (!file.Commit()) return file.ErrorString();
    return {};
}

}  // namespace chartview
