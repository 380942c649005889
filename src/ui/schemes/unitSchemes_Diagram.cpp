/*
 * Turns a scheme's tasks into boxes and arrows. Build first lays the boxes out in rows, letting a
 * place from ReadPreviews override the flow, then adds an arrow for each exit that leads to
 * another task and may shift the target box. Route runs last because it takes the arrow ends from
 * the final rectangles. WritePreviews stores those rectangles under the task numbers ReadPreviews
 * looks up, so a saved box returns as fixed on the next Build.
 */
#include "unitSchemes_Diagram.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Texts.h"

#include "unitCore_IniFile.h"
#include "unitCore_SystemLocale.h"

#include <QFileInfo>

#include <algorithm>

namespace shemediagram {

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    // The literal serves as both the lookup text and the fallback when there is no locale object.
    return locale ? locale->Translate(t) : t;
}

// "к заданию № N" / "конец работы" for an exit word.
QString exitText(std::uint16_t exit, int number)
{
    if (!(exit & zorvexit::kGoto)) return tr8("конец работы");
    // kNext wins over the target bits. The number is not checked against the task count here;
    // ExitTarget does that for the arrows.
    const int target = (exit & zorvexit::kNext) ? number + 1 : int(exit & zorvexit::kTargetMask);
    return tr8("к заданию № ") + QString::number(target);
}

int floorTo(int value, int step)
{
    // A step of 0 never reaches the division below, and a step of 1 has nothing to round.
    if (step <= 1) return value;
    const int q = value / step;
    // Integer division truncates toward zero, so a negative value with a remainder needs one step
    // less: with step 8, 13 gives 8, while -3 has quotient 0 and gives -8.
    return (value % step < 0 ? q - 1 : q) * step;
}

}  // namespace

const TBox* TDiagram::Box(int number) const
{
    for (const TBox& b : boxes)
        if (b.number == number) return &b;
    return nullptr;
}

TBox* TDiagram::Box(int number)
{
    // The pointer refers into the boxes vector, so adding a box may invalidate it.
    for (TBox& b : boxes)
        if (b.number == number) return &b;
    return nullptr;
}

QString StopLabel(const TEDeviceZORVQueryRecord& r, int number)
{
    // A task that runs forever has no stop exit, so QueryE is ignored; Build leaves out its stop
    // arrow by the same test.
    if (r.End.Condition & zorvend::kForever) return tr8("Завершение: ") + tr8("по кругу");
    return tr8("Завершение: ") + exitText(r.End.QueryE, number);
}

QString BreakLabel(const TEDeviceZORVQueryRecord& r, int number)
{
    const std::uint16_t sensors = zorvsensor::kTAbove | zorvsensor::kTBelow | zorvsensor::kPAbove | zorvsensor::kPBelow;
    // The empty result doubles as a flag: Build then adds no break arrow, and StopAnchor treats
    // the stop label as the last line.
    if (!(r.End.Sensor & sensors)) return QString();
    return tr8("Прерывание: ") + exitText(r.End.QueryB, number);
}

int ExitTarget(std::uint16_t exit, int number, int count)
{
    if (!(exit & zorvexit::kGoto)) return 0;
    const int target = (exit & zorvexit::kNext) ? number + 1 : int(exit & zorvexit::kTargetMask);
    // With 3 tasks, kNext on task 3 gives 4, which is out of range and becomes 0.
    return (target >= 1 && target <= count && target != number) ? target : 0;
}

int StopAnchor(const TBox& box)
{
    // Gives the middle of the stop label's line, counted from the bottom. With height 100, line
    // height 14 and padding 4 it is 100-4-14+7 = 89, or 75 when a break label takes the last line.
    const int fromBottom = box.breakLabel.isEmpty() ? 1 : 2;
    return box.rect.height() - kPadding - fromBottom * box.lineHeight + box.lineHeight / 2;
}

int BreakAnchor(const TBox& box) { return box.rect.height() - kPadding - box.lineHeight / 2; }

QRect Snap(const QRect& rect, const TGrid& grid)
{
    // Only the corner is rounded; the size is kept.
    return QRect(floorTo(rect.left(), grid.stepX), floorTo(rect.top(), grid.stepY), rect.width(), rect.height());
}

void Route(TDiagram& d)
{
    for (TArrow& a : d.arrows) {
        const TBox* s = d.Box(a.from);
        const TBox* t = d.Box(a.to);
        // An arrow with a missing end keeps the points it had.
        if (!s || !t) continue;
        const int y = s->rect.top() + (a.breakExit ? BreakAnchor(*s) : StopAnchor(*s));
        const int ty = t->rect.top() + t->rect.height() / 2;
        // A target that starts left of the source's right edge is reached from the source's left
        // side into the target's right side; otherwise right into left.
        if (t->rect.left() < s->rect.right()) {
            a.start = QPoint(s->rect.left(), y);
            a.end = QPoint(t->rect.right(), ty);
        } else {
            a.start = QPoint(s->rect.right(), y);
            a.end = QPoint(t->rect.left(), ty);
        }
    }
}

TDiagram Build(const TEDeviceZORVSheme& sheme, int panelWidth, const TGrid& grid, const TMeasure& measure,
               int lineHeight, const std::vector<std::optional<shemefile::TPreviewBox>>& previews)
{
    TDiagram d;
    const int count = sheme.Queries().Count();
    // Steps serve as both margin and gap, so a grid step of 0 or less still yields at least one
    // pixel.
    const int stepX = std::max(1, grid.stepX);
    const int stepY = std::max(1, grid.stepY);
    int x = stepX;
    int y = stepY;
    int rowHeight = 0;
    for (int i = 0; i < count; ++i) {
        const TEDeviceZORVQuery* task = sheme.Task(i);
        // A missing task gets no box, but the others keep the number of their index.
        if (!task) continue;
        TBox box;
        box.number = i + 1;
        box.caption = tr8("Задание #") + QString::number(box.number);
        box.summary = zorvtask::BoxSummary(task->Record, box.number);
        box.stopLabel = StopLabel(task->Record, box.number);
        box.breakLabel = BreakLabel(task->Record, box.number);
        box.lineHeight = lineHeight;
        // Measured only now because the measuring function reads the texts set above.
        const QSize size = measure ? measure(box) : QSize(160, 120);
        // A box that would pass the panel's right edge starts a new row, one step below the row's
        // tallest box.
        if (x > stepX && x + size.width() > panelWidth) {
            // The x > stepX test keeps a box wider than the panel from wrapping out of an empty
            // row. With step 8, panel 400 and boxes 160 wide, x runs 8, 176, 344; the third would
            // end at 504, so it wraps.
            x = stepX;
            y += rowHeight + stepY;
            rowHeight = 0;
        }
        box.rect = QRect(QPoint(x, y), size);
        // The flow advances by the measured size even when a preview then moves the box, so its
        // slot in the row stays empty.
        x += size.width() + stepX;
        rowHeight = std::max(rowHeight, size.height());
        if (i < int(previews.size()) && previews[std::size_t(i)]) {
            const shemefile::TPreviewBox& p = *previews[std::size_t(i)];
            // A stored place without a positive size is ignored and the box stays in the flow.
            if (p.W > 0 && p.H > 0) {
                box.rect = QRect(p.L, p.T, p.W, p.H);
                box.fromPreview = true;
            }
        }
        d.boxes.push_back(box);
    }
    // A separate pass, since an exit may lead to a later task and the Box pointers below need a
    // vector that no longer grows.
    for (int i = 0; i < count; ++i) {
        const TEDeviceZORVQuery* task = sheme.Task(i);
        if (!task) continue;
        const int number = i + 1;
        for (const bool breakExit : {false, true}) {
            if (breakExit && BreakLabel(task->Record, number).isEmpty()) continue;
            const std::uint16_t exit = breakExit ? task->Record.End.QueryB : task->Record.End.QueryE;
            if (!breakExit && (task->Record.End.Condition & zorvend::kForever)) continue;
            const int target = ExitTarget(exit, number, count);
            if (target == 0) continue;
            // The end points stay blank until Route fills them.
            d.arrows.push_back({number, target, breakExit, {}, {}});
            // A later task is first brought to the right of its source (below the break label for
            // a break exit), unless the scheme file keeps its place.
            TBox* s = d.Box(number);
            TBox* t = d.Box(target);
            if (s && t && target > number && !t->fromPreview) {
                // For a source at top 8 with break anchor 89 and line height 14, a break target
                // lands at 8+89+7+32 = 136.
                const int top = breakExit ? s->rect.top() + BreakAnchor(*s) + lineHeight / 2 + kTargetGap : s->rect.top();
                // Tasks are handled in order, so a target moved here is already in place when its
                // own exits are handled. When several exits lead to one target, the last one
                // handled decides.
                t->rect.moveTopLeft(QPoint(s->rect.right() + 1 + kTargetGap, top));
            }
        }
    }
    Route(d);
    return d;
}

std::vector<std::optional<shemefile::TPreviewBox>> ReadPreviews(const TEDeviceZORVSheme& sheme)
{
    std::vector<std::optional<shemefile::TPreviewBox>> out(std::size_t(sheme.Queries().Count()));
    const QString path = sheme.FullPath();
    // Without a readable file every entry stays empty and Build places all boxes itself.
    if (!QFileInfo(path).isFile()) return out;
    TIniFile ini;
    if (!ini.Load(path)) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        shemefile::TPreviewBox box;
        if (shemefile::ReadPreview(ini, int(i) + 1, &box)) out[i] = box;
    }
    return out;
}

bool WritePreviews(TEDeviceZORVSheme& sheme, const TDiagram& diagram)
{
    const QString path = sheme.FullPath();
    // Places go only into an existing file; none is created here.
    if (sheme.Folder.isEmpty() || sheme.FileName.isEmpty() || !QFileInfo(path).isFile()) return false;
    TIniFile ini;
    if (!ini.Load(path)) return false;
    ini.SetFileName(path);
    bool changed = false;
    for (const TBox& b : diagram.boxes) {
        const shemefile::TPreviewBox box{b.rect.left(), b.rect.top(), b.rect.width(), b.rect.height()};
        shemefile::TPreviewBox stored;
        if (shemefile::ReadPreview(ini, b.number, &stored) && stored == box) continue;
        shemefile::WritePreview(ini, b.number, box);
        changed = true;
    }
    // Nothing to change counts as success and leaves the file untouched.
    return !changed || ini.UpdateFile();
}

}  // namespace shemediagram
