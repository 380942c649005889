#pragma once
// The scheme diagram without widgets: one box per task (caption "Задание #N", the task's box summary
// and its two exit labels), placed left to right in rows, then moved to the places the scheme file
// keeps for them; the arrows from an exit label to the task it leads to, and the sides they join.
// The view (TShemeDiagramView) paints what this computes, so the placement is tested without a screen.
#include "unitSchemes_IniLayout.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TEDeviceZORVSheme;
struct TEDeviceZORVQueryRecord;

namespace shemediagram {

constexpr int kTargetGap = 32;  // a target placed after its source keeps this gap

struct TBox {
    int number = 0;       // the task's 1-based number
    QString caption;      // "Задание #N"
    QString summary;      // zorvtask::BoxSummary
    QString stopLabel;    // where the task goes when its stop condition is met
    QString breakLabel;   // where it goes when broken by a sensor; empty: it cannot be broken
    QRect rect;
    bool fromPreview = false;  // the scheme file held its place
    int lineHeight = 14;       // of the box's text lines (places the exit anchors)
};

struct TArrow {
    int from = 0;  // source task number
    int to = 0;    // target task number
    bool breakExit = false;
    QPoint start;  // on the source box's side, at the exit label
    QPoint end;    // on the target box's side
};

struct TDiagram {
    std::vector<TBox> boxes;
    std::vector<TArrow> arrows;
    const TBox* Box(int number) const;
    TBox* Box(int number);
};

// The size a box needs for its texts (the view measures with its font; tests with fixed figures).
using TMeasure = std::function<QSize(const TBox& box)>;

struct TGrid {
    int stepX = 8;
    int stepY = 8;
};

// The exit labels of a task.
QString StopLabel(const TEDeviceZORVQueryRecord& record, int number);
QString BreakLabel(const TEDeviceZORVQueryRecord& record, int number);

// The task an exit leads to, or 0 when it goes nowhere (no kGoto, or a task that is not there, or
// the task itself).
int ExitTarget(std::uint16_t exit, int number, int count);

// The boxes and arrows of a scheme for a panel `panelWidth` pixels wide. `previews` (by task number,
// 1-based; may be shorter) are the places the scheme file keeps; a box with one keeps it.
TDiagram Build(const TEDeviceZORVSheme& sheme, int panelWidth, const TGrid& grid, const TMeasure& measure,
               int lineHeight, const std::vector<std::optional<shemefile::TPreviewBox>>& previews);

// The places kept in the scheme file's preview sections, by task number (index 0 = task 1).
std::vector<std::optional<shemefile::TPreviewBox>> ReadPreviews(const TEDeviceZORVSheme& sheme);
// Writes the boxes' places into the preview sections (only those that changed); false when the file
// could not be written.
bool WritePreviews(TEDeviceZORVSheme& sheme, const TDiagram& diagram);

// A moved or resized box: left and top rounded down to the grid.
QRect Snap(const QRect& rect, const TGrid& grid);
// Chooses the arrows' sides again from the boxes' current places.
void Route(TDiagram& diagram);

// Inner margin of a box; the exit labels are its last lines.
constexpr int kPadding = 4;
// The vertical offsets of the exit labels inside a box (from its top).
int StopAnchor(const TBox& box);
int BreakAnchor(const TBox& box);

}  // namespace shemediagram
