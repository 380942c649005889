#include "unitWellTest_Plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace welltest {

TDecades DecadesOf(double lo, double hi)
{
    TDecades d;
    if (!(lo > 0) || !(hi > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return d;
    if (hi < lo) std::swap(lo, hi);
    d.first = int(std::floor(std::log10(lo) + 1e-9));
    d.last = int(std::ceil(std::log10(hi) - 1e-9));
    if (d.last <= d.first) d.last = d.first + 1;
    return d;
}

QString DecadeLabel(int k)
{
    if (k >= 0 && k <= 4) return QString::number(std::pow(10.0, k), 'f', 0);
    if (k < 0 && k >= -4) return QString::number(std::pow(10.0, k), 'f', -k);
    return QStringLiteral("1e%1").arg(k);
}

namespace {

QColor Rgb(unsigned rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

// Maps log10 of values onto the plot's rectangle.
struct TMap {
    QRectF r;
    TDecades x, y;
    double X(double v) const { return r.left() + (std::log10(v) - x.first) / (x.last - x.first) * r.width(); }
    double Y(double v) const { return r.bottom() - (std::log10(v) - y.first) / (y.last - y.first) * r.height(); }
};

}  // namespace

void DrawLogLog(QPainter& painter, const QRectF& area, const TResult& result, const QString& unit)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, int(area.height() / 50)));
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const double line = fm.height();

    // Ranges: every positive Δp and derivative; the values axis at most seven decades deep, so
    // the noise of the first samples does not squeeze the curves.
    double xlo = std::numeric_limits<double>::max(), xhi = 0, ylo = std::numeric_limits<double>::max(), yhi = 0;
    for (const TPoint& p : result.points) {
        if (!(p.xHours > 0)) continue;
        xlo = std::min(xlo, p.xHours);
        xhi = std::max(xhi, p.xHours);
        for (double v : {p.dp, p.hasDerivative ? p.derivative : 0.0})
            if (v > 0) {
                ylo = std::min(ylo, v);
                yhi = std::max(yhi, v);
            }
    }
    TMap map;
    map.x = xhi > 0 ? DecadesOf(xlo, xhi) : TDecades{-3, 2};
    map.y = yhi > 0 ? DecadesOf(ylo, yhi) : TDecades{-3, 1};
    map.y.first = std::max(map.y.first, map.y.last - 7);
    const double left = area.left() + fm.horizontalAdvance(QStringLiteral("0.0001")) + 2.5 * line;
    map.r = QRectF(QPointF(left, area.top() + 2.5 * line), QPointF(area.right() - 1.5 * line, area.bottom() - 3 * line));

    // Grid: decades solid, 2…9 light.
    const QPen decadePen(QColor(170, 170, 170), 1);
    const QPen minorPen(QColor(225, 225, 225), 1);
    for (int k = map.x.first; k < map.x.last; ++k)
        for (int m = 2; m <= 9; ++m) {
            painter.setPen(minorPen);
            const double x = map.X(m * std::pow(10.0, k));
            painter.drawLine(QPointF(x, map.r.top()), QPointF(x, map.r.bottom()));
        }
    for (int k = map.y.first; k < map.y.last; ++k)
        for (int m = 2; m <= 9; ++m) {
            painter.setPen(minorPen);
            const double y = map.Y(m * std::pow(10.0, k));
            painter.drawLine(QPointF(map.r.left(), y), QPointF(map.r.right(), y));
        }
    painter.setPen(decadePen);
    for (int k = map.x.first; k <= map.x.last; ++k) {
        const double x = map.X(std::pow(10.0, k));
        painter.drawLine(QPointF(x, map.r.top()), QPointF(x, map.r.bottom() + 0.3 * line));
    }
    for (int k = map.y.first; k <= map.y.last; ++k) {
        const double y = map.Y(std::pow(10.0, k));
        painter.drawLine(QPointF(map.r.left() - 0.3 * line, y), QPointF(map.r.right(), y));
    }
    painter.setPen(Qt::black);
    for (int k = map.x.first; k <= map.x.last; ++k) {
        const QString t = DecadeLabel(k);
        const double x = map.X(std::pow(10.0, k));
        painter.drawText(QRectF(x - 3 * line, map.r.bottom() + 0.4 * line, 6 * line, line), Qt::AlignCenter, t);
    }
    for (int k = map.y.first; k <= map.y.last; ++k) {
        const double y = map.Y(std::pow(10.0, k));
        painter.drawText(QRectF(area.left(), y - line / 2, map.r.left() - area.left() - 0.5 * line, line),
                         Qt::AlignRight | Qt::AlignVCenter, DecadeLabel(k));
    }
    painter.drawRect(map.r);
    const QString u = unit.isEmpty() ? QString() : QStringLiteral(", ") + unit;
    painter.drawText(QRectF(map.r.left(), map.r.bottom() + 1.5 * line, map.r.width(), line), Qt::AlignCenter,
                     result.agarwal ? QStringLiteral("Δtₑ, ч") : QStringLiteral("Δt, ч"));
    painter.save();
    painter.translate(area.left() + 0.2 * line, map.r.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-map.r.height() / 2, 0, map.r.height(), line), Qt::AlignCenter,
                     QStringLiteral("Δp, производная") + u);
    painter.restore();
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(area.left(), area.top() + 0.4 * line, area.width(), line), Qt::AlignCenter,
                     RadialText(result));
    painter.setFont(font);
    painter.setClipRect(map.r);

    // Guides: the unit slope through the start of wellbore storage (or the first point), the
    // radial flow's plateau from where it begins.
    const TPoint* first = nullptr;
    for (const TPoint& p : result.points)
        if (p.dp > 0 && p.xHours > 0) {
            first = &p;
            break;
        }
    QPen guide(QColor(40, 140, 60), 1.5, Qt::DashLine);
    if (first) {
        painter.setPen(guide);
        const double x0 = first->xHours, y0 = first->dp;
        const double x1 = std::pow(10.0, map.x.last);
        painter.drawLine(QPointF(map.X(x0), map.Y(y0)), QPointF(map.X(x1), map.Y(y0 * x1 / x0)));
    }
    if (result.radial.Valid() && result.plateau > 0) {
        QPen radial(QColor(120, 60, 160), 1.5, Qt::DashLine);
        painter.setPen(radial);
        const double y = map.Y(result.plateau);
        painter.drawLine(QPointF(map.r.left(), y), QPointF(map.r.right(), y));
        const double xb = map.X(result.points[size_t(result.radial.first)].xHours);
        painter.setPen(QPen(QColor(120, 60, 160), 1, Qt::DotLine));
        painter.drawLine(QPointF(xb, map.r.top()), QPointF(xb, map.r.bottom()));
    }

    // Curves: Δp as open circles, the derivative as filled ones.
    const double radius = std::max(2.0, line / 4);
    painter.setPen(QPen(Rgb(kDeltaPColor), 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const TPoint& p : result.points)
        if (p.dp > 0 && p.xHours > 0) painter.drawEllipse(QPointF(map.X(p.xHours), map.Y(p.dp)), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(kDerivativeColor));
    for (const TPoint& p : result.points)
        if (p.hasDerivative && p.derivative > 0 && p.xHours > 0)
            painter.drawEllipse(QPointF(map.X(p.xHours), map.Y(p.derivative)), radius, radius);

    // Legend.
    painter.setClipping(false);
    const QPointF at = map.r.topLeft() + QPointF(line, line);
    painter.fillRect(QRectF(at - QPointF(0.4 * line, 0.4 * line), QSizeF(11 * line, 4.4 * line)), QColor(255, 255, 255, 230));
    painter.setPen(QPen(Rgb(kDeltaPColor), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at + QPointF(0.5 * line, 0.5 * line), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(kDerivativeColor));
    painter.drawEllipse(at + QPointF(0.5 * line, 1.5 * line), radius, radius);
    painter.setPen(guide);
    painter.drawLine(at + QPointF(0, 2.5 * line), at + QPointF(line, 2.5 * line));
    painter.setPen(QPen(QColor(120, 60, 160), 1.5, Qt::DashLine));
    painter.drawLine(at + QPointF(0, 3.5 * line), at + QPointF(line, 3.5 * line));
    painter.setPen(Qt::black);
    const QStringList names{QStringLiteral("Δp"), QStringLiteral("Производная Бурде"), QStringLiteral("Единичный наклон"),
                            QStringLiteral("Радиальный режим")};
    for (int i = 0; i < names.size(); ++i)
        painter.drawText(QRectF(at + QPointF(1.5 * line, i * line), QSizeF(9 * line, line)), Qt::AlignLeft | Qt::AlignVCenter,
                         names[i]);
    painter.restore();
}

QImage LogLogImage(const TResult& result, const QString& pressureUnit, int width, int height)
{
    QImage image(std::max(width, 200), std::max(height, 150), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawLogLog(painter, QRectF(0, 0, image.width(), image.height()), result, pressureUnit);
    painter.end();
    return image;
}

}  // namespace welltest
