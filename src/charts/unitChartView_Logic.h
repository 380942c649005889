#pragma once
// The chart window's rules that need no widgets: mouse modes, the two cursor cursors, which actions
// are enabled, the texts of the cursor grid, the marker grid, the sensor tree and the delete
// question, the settings applied to a chart, the files beside a measurement and the thumbnail.
// The window (ui/charts) binds these to its controls; the tests check them as tables.
#include "unitChartView_Config.h"
#include "unitExChart.h"
#include "unitExChart_Markers.h"
#include "unitExChart_Set.h"
#include "unitExChart_ViewSensors.h"
#include "unitMarkers.h"

#include <QPoint>
#include <QString>

namespace chartview {

// Window state bits.
constexpr std::uint32_t kReady = 0x1;
constexpr std::uint32_t kClosing = 0x80000000u;

// Mouse modes.
enum MouseMode : int { kNone = 0, kPanning = 1, kZoomRect = 2, kPlacing = 3 };

// The mode a button press starts. Left inside the plot with the cursor time inside the data pans;
// right inside the plot draws a zoom rectangle; a press while placing stays in placing (the click
// is taken on release). Nothing happens until the window is Ready.
int PressMode(bool ready, int mode, Qt::MouseButton button, bool insidePlot, bool cursorInData);
// Leaving the paint box (or Esc, for the zoom rectangle) ends panning and the zoom rectangle.
int LeaveMode(int mode);
// A zoom rectangle is applied when it is more than 32 px wide or high.
bool ZoomRectAccepted(const QPoint& a, const QPoint& b);
// The wheel's step: -5 for a turn up, +5 for a turn down, 0 for none.
int WheelStep(int angleDeltaY);

// The two cursor cursors (times, 0 when empty) and which one is being placed (0 none, 1, 2).
struct TCursorSlots {
    TChartTime Slot1 = 0;
    TChartTime Slot2 = 0;
    int Placing = 0;
    TChartTime& operator[](int n) { return n == 1 ? Slot1 : Slot2; }
};
// actMarker1 / actMarker2 pressed: start placing that slot; pressed again while that slot is
// being placed: clear it and stop. Returns the new mouse mode (kPlacing or kNone). Slot 2 is only
// placed while slot 1 is set.
int ToggleSlot(TCursorSlots& cursors, int slot);
// A click while placing: the slot takes the cursor time when it is inside the data, and placing
// ends either way. Returns the new mouse mode (kNone).
int PlaceClick(TCursorSlots& cursors, TChartTime cursorTime, bool cursorInData);

// Enabled actions of the chart window.
struct TActionState {
    bool Navigate = false;   // scrolling, zooming, refresh, rotate, setup, print, whole measurement
    bool Marker1 = true;     // always
    bool Marker2 = false;    // slot 1 set
    bool MarkerAdd = false;  // slot 1 set
    bool MarkerEdit = false; // a marker row selected
    bool MarkerDelete = false;
    bool MarkerShow = false;
    bool operator==(const TActionState&) const = default;
};
TActionState Actions(bool ready, const TCursorSlots& cursors, int markerCount, int selectedRow);

// Texts -----------------------------------------------------------------------------------------
// "dd/mm/yyyy hh:nn:ss.zzz" of the cross-hair time; "---" when there is none.
QString CursorTimeText(TChartTime t, bool valid);
// A slot's time, "---" while empty.
QString SlotText(TChartTime t);
// The marker grid's time column: Begin, and " - " End when End is not 0.
QString MarkerTimeText(const TMarkerData& m);
// The delete question.
QString DeleteQuestion(const TMarkerData& m);
// A sensor node of the tree: caption, and for a visible sensor " : " and its value at the cursor
// (" ---" outside the data, "-/-" without a value, ".000" and the unit, "0" for a raw sub-sensor).
QString SensorNodeText(const TExChartSensor& s, bool cursorInData, bool rawSubSensor);

// Settings and chart -------------------------------------------------------------------------------
// Applies direction, colours, time axis, sections (two of 50 % when the list is empty) and the
// marker bar's settings to the chart.
void ApplyChart(TExChart& chart, const TChartViewSettings& s, TExChartMarkerList* markers);
// Applies each chart sensor's entry (by its key) to it; sensors without an entry keep their
// defaults and get an entry made from them.
void ApplySensors(TExChart& chart, TChartViewSettings& s);
// Writes a sensor's Visible, ShowPoint and colours into its entry (made when missing).
void StoreSensor(TChartViewSettings& s, const TExChartSensor& sensor);
// The settings' sections after `count` was chosen: every section gets 100 div count; a sensor on a
// section beyond the count moves to the last section.
void SetSectionCount(TChartViewSettings& s, int count);
// A section's size limited so that all sizes add up to at most 100.
void SetSectionSize(TChartViewSettings& s, int index, int size);

// Files -------------------------------------------------------------------------------------------
struct TMeasureCompanions {
    QString Picture;  // the thumbnail
    QString Marker;   // the marker file
};
// The thumbnail and marker file of a measurement file (the database's extensions when it is
// installed, else the stored files' own); empty paths when the name carries no data extension.
TMeasureCompanions CompanionsOf(const QString& measurePath);

// Renders the chart with scales on the whole data at 1064 x 800, scales it to 133 x 100 and writes
// it as a JPEG of quality 100; the chart's window, scales and image are as before afterwards.
// Empty string on success, else the reason.
QString WriteThumbnail(TExChart& chart, const QString& path);

}  // namespace chartview
