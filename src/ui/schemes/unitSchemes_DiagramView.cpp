/*
 * Shows one scheme as a widget and lets the mouse select and move its boxes. SetSheme tears down
 * the old scheme, then Rebuild reads the stored places and has shemediagram build the boxes with
 * this widget's font. A press selects a box and starts a drag, moves shift it freely, and the
 * release goes through MoveBox, which snaps it. Moved places live in m_diagram until TearDown
 * writes them.
 */
#include "unitSchemes_DiagramView.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"

#include "unitCore_SystemLocale.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

// The summary's lines as the box shows them: tabs become an indent.
QStringList summaryLines(const QString& summary)
{
    QStringList lines = summary.split(QLatin1Char('\n'));
    // The summary's first line repeats the number the caption already shows.
    if (!lines.isEmpty()) lines.removeFirst();
    // measure and paintEvent both take their summary lines from here, so the width reserved
    // matches the text drawn.
    for (QString& l : lines) l.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return lines;
}

QStringList boxLines(const shemediagram::TBox& box)
{
    // Used for measuring only; paintEvent draws the two exit labels separately, at their anchors.
    QStringList lines = summaryLines(box.summary);
    lines << box.stopLabel;
    if (!box.breakLabel.isEmpty()) lines << box.breakLabel;
    return lines;
}

const QColor kBoxFill(255, 255, 255);
const QColor kBoxBorder(110, 110, 110);
const QColor kCaptionFill(214, 222, 232);
const QColor kSelectedFill(255, 247, 214);
const QColor kSelectedBorder(0, 84, 166);
// Each of these two colours is shared by an arrow and the label it starts from.
const QColor kStopArrow(40, 120, 40);
const QColor kBreakArrow(190, 90, 20);

}  // namespace

TShemeDiagramView::TShemeDiagramView(QWidget* parent) : QWidget(parent)
{
    // The background is filled from the palette's Window role before paintEvent, which therefore
    // does not clear the widget itself.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(pal);
    setMinimumSize(200, 120);
}

TShemeDiagramView::~TShemeDiagramView() { TearDown(); }

QSize TShemeDiagramView::measure(const shemediagram::TBox& box) const
{
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bm(bold);
    // Measured in bold, because the caption turns bold on selection and the box is not resized
    // then.
    int width = bm.horizontalAdvance(box.caption);
    const QStringList lines = boxLines(box);
    for (const QString& l : lines) width = std::max(width, fm.horizontalAdvance(l));
    // Caption band, one line per text, then padding above and below them. With both fonts 14 high
    // and 5 lines: 14+4+70+8 = 96.
    const int height = bm.height() + shemediagram::kPadding + int(lines.size()) * fm.height() + 2 * shemediagram::kPadding;
    return QSize(width + 2 * shemediagram::kPadding + 4, height);
}

void TShemeDiagramView::SetSheme(TEDeviceZORVSheme* sheme, int panelWidth)
{
    // Must come before m_sheme is replaced, or the old scheme's places would not be written.
    TearDown();
    m_sheme = sheme;
    // Reset directly rather than through SetSelected, so the new scheme's SelectedQuery is not
    // overwritten.
    m_selected = 0;
    m_panelWidth = panelWidth;
    Rebuild();
}

void TShemeDiagramView::TearDown()
{
    // The scheme must still exist here, also when the destructor makes the call. With m_sheme
    // cleared below, a second call writes nothing.
    if (m_sheme && !m_diagram.boxes.empty()) shemediagram::WritePreviews(*m_sheme, m_diagram);
    m_sheme = nullptr;
    m_diagram = {};
    m_dragging = 0;
    updateExtent();
    update();
}

void TShemeDiagramView::Rebuild()
{
    m_diagram = {};
    if (m_sheme) {
        int panel = m_panelWidth;
        // Without a given width the parent's width is used, and the view's own only when it has no
        // parent; 240 is the least in either case.
        if (panel <= 0) panel = parentWidget() ? parentWidget()->width() : width();
        panel = std::max(panel, 240);
        const QFontMetrics fm(font());
        // The line height passed on is the one measure uses for the texts, which keeps the exit
        // anchors in step with the measured height.
        m_diagram = shemediagram::Build(*m_sheme, panel, {m_sheme->GridStepX, m_sheme->GridStepY},
                                        [this](const shemediagram::TBox& b) { return measure(b); }, fm.height(),
                                        shemediagram::ReadPreviews(*m_sheme));
    }
    updateExtent();
    update();
}

void TShemeDiagramView::SetSelected(int number)
{
    if (m_selected == number) return;
    m_selected = number;
    // The choice is also kept in the scheme. No signal is sent from here; taskClicked comes only
    // from a mouse press, so selecting from code does not echo back.
    if (m_sheme) m_sheme->SelectedQuery = number;
    update();
}

void TShemeDiagramView::MoveBox(int number, const QPoint& topLeft)
{
    shemediagram::TBox* box = m_diagram.Box(number);
    if (!box || !m_sheme) return;
    QRect r = box->rect;
    // Clamped before snapping, so rounding down cannot go below 0: with 8-pixel steps, (-5, 13)
    // becomes (0, 8).
    r.moveTopLeft(QPoint(std::max(0, topLeft.x()), std::max(0, topLeft.y())));
    box->rect = shemediagram::Snap(r, {m_sheme->GridStepX, m_sheme->GridStepY});
    shemediagram::Route(m_diagram);
    updateExtent();
    update();
}

// m_extent starts out invalid, so 400 x 240 is the hint until updateExtent first runs.
QSize TShemeDiagramView::sizeHint() const { return m_extent.isValid() ? m_extent : QSize(400, 240); }

void TShemeDiagramView::updateExtent()
{
    int w = 0;
    int h = 0;
    for (const shemediagram::TBox& b : m_diagram.boxes) {
        // QRect::right() is left + width - 1, hence the 1; 16 is the margin. A box at 8, 160 wide,
        // needs 184.
        w = std::max(w, b.rect.right() + 1 + 16);
        h = std::max(h, b.rect.bottom() + 1 + 16);
    }
    m_extent = QSize(w, h);
    setMinimumSize(std::max(w, 200), std::max(h, 120));
    updateGeometry();
}

int TShemeDiagramView::boxAt(const QPoint& p) const
{
    // Searched backwards because later boxes are painted over earlier ones, so the topmost box
    // gets the click.
    for (auto it = m_diagram.boxes.rbegin(); it != m_diagram.boxes.rend(); ++it)
        if (it->rect.contains(p)) return it->number;
    return 0;
}

void TShemeDiagramView::mousePressEvent(QMouseEvent* e)
{
    const int number = boxAt(e->position().toPoint());
    if (number == 0) return QWidget::mousePressEvent(e);
    SetSelected(number);
    emit taskClicked(number);
    // Any button selects, but only the left one drags.
    if (e->button() == Qt::LeftButton) {
        m_dragging = number;
        // Remembers where inside the box it was grabbed, so its corner does not jump to the
        // cursor.
        m_dragOffset = e->position().toPoint() - m_diagram.Box(number)->rect.topLeft();
    }
}

void TShemeDiagramView::mouseMoveEvent(QMouseEvent* e)
{
    shemediagram::TBox* box = m_dragging ? m_diagram.Box(m_dragging) : nullptr;
    if (!box) return QWidget::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint() - m_dragOffset;
    // Not snapped while dragging, so the box follows the cursor; snapping and the new extent wait
    // for the release.
    box->rect.moveTopLeft(QPoint(std::max(0, p.x()), std::max(0, p.y())));
    shemediagram::Route(m_diagram);
    update();
}

void TShemeDiagramView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_dragging) return QWidget::mouseReleaseEvent(e);
    const int number = m_dragging;
    m_dragging = 0;
    // A plain click passes here too, so a box standing off the grid is snapped without being
    // dragged.
    if (const shemediagram::TBox* box = m_diagram.Box(number)) MoveBox(number, box->rect.topLeft());
}

void TShemeDiagramView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bm(bold);

    // Only a scheme without tasks gets the hint; with no scheme the view stays blank.
    if (m_sheme && m_diagram.boxes.empty()) {
        p.setPen(QColor(110, 110, 110));
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop,
                   tr8("В схеме нет заданий") + QLatin1Char('\n') + tr8("Добавьте задание: \"Новое задание в схеме\""));
        return;
    }

    // Arrows go first so that the boxes cover them where they cross.
    for (const shemediagram::TArrow& a : m_diagram.arrows) {
        const QColor colour = a.breakExit ? kBreakArrow : kStopArrow;
        QPen pen(colour, 1.6);
        if (a.breakExit) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Leave the source horizontally, bend, enter the target horizontally.
        const int dirStart = (a.start.x() <= a.end.x()) ? 1 : -1;
        const int out = 16;
        const QPoint s1(a.start.x() + dirStart * out, a.start.y());
        // Compared with the end of the first stub, so the last stub lies on the side the arrow
        // comes from. From x 167 to 200: s1 is 183, dirEnd -1, e1 184. From 200 to 167: s1 is 184,
        // dirEnd 1, e1 183.
        const int dirEnd = (a.end.x() >= s1.x()) ? -1 : 1;
        const QPoint e1(a.end.x() + dirEnd * out, a.end.y());
        QPainterPath path(a.start);
        path.lineTo(s1);
        // Control points 40 pixels further along each stub keep the curve horizontal where it
        // meets them.
        path.cubicTo(QPointF(s1.x() + dirStart * 40, s1.y()), QPointF(e1.x() + dirEnd * 40, e1.y()), e1);
        path.lineTo(a.end);
        p.drawPath(path);
        // Arrowhead at the target's side.
        const double dx = a.end.x() - e1.x();
        // The last stub is horizontal, so the angle is 0 for an arrow pointing right and pi for
        // one pointing left.
        const double angle = std::atan2(0.0, dx == 0 ? 1.0 : dx);
        const QPointF tip(a.end);
        // The two back corners lie 9 pixels from the tip, 0.45 radians to either side: about 8
        // back and 4 up or down.
        const QPointF l = tip - QPointF(std::cos(angle - 0.45) * 9, std::sin(angle - 0.45) * 9);
        const QPointF r = tip - QPointF(std::cos(angle + 0.45) * 9, std::sin(angle + 0.45) * 9);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({tip, l, r}));
    }

    for (const shemediagram::TBox& b : m_diagram.boxes) {
        const bool selected = b.number == m_selected;
        p.setPen(QPen(selected ? kSelectedBorder : kBoxBorder, selected ? 2 : 1));
        p.setBrush(selected ? kSelectedFill : kBoxFill);
        // A one-pixel outline is drawn one pixel beyond the given width and height, so the
        // rectangle is shrunk to stay inside the box.
        p.drawRect(b.rect.adjusted(0, 0, -1, -1));
        const QRect caption(b.rect.left() + 1, b.rect.top() + 1, b.rect.width() - 2, bm.height() + shemediagram::kPadding);
        p.fillRect(caption, selected ? kSelectedBorder : kCaptionFill);
        p.setFont(selected ? bold : font());
        p.setPen(selected ? Qt::white : QColor(30, 30, 30));
        p.drawText(caption.adjusted(shemediagram::kPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, b.caption);
        // The painter keeps its font, so the bold one must be undone before the summary lines.
        p.setFont(font());
        int y = caption.bottom() + 1 + shemediagram::kPadding;
        const QStringList lines = summaryLines(b.summary);
        p.setPen(QColor(30, 30, 30));
        for (const QString& l : lines) {
            p.drawText(QRect(b.rect.left() + shemediagram::kPadding + 2, y, b.rect.width() - 2 * shemediagram::kPadding, fm.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, l);
            y += fm.height();
        }
        auto label = [&](const QString& text, int anchor, const QColor& colour) {
            p.setPen(colour);
            // Centres the text on the anchor, the same height at which Route starts the arrow.
            const int top = b.rect.top() + anchor - fm.height() / 2;
            p.drawText(QRect(b.rect.left() + shemediagram::kPadding + 2, top, b.rect.width() - 2 * shemediagram::kPadding, fm.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
        };
        label(b.stopLabel, shemediagram::StopAnchor(b), kStopArrow);
        if (!b.breakLabel.isEmpty()) label(b.breakLabel, shemediagram::BreakAnchor(b), kBreakArrow);
    }
}
