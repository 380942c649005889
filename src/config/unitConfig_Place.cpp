/*
 * Converts window placements between a record of ten integers, its hexadecimal text and Qt
 * rectangles, and chooses where a window opens. ToText and FromText must keep the ten fields in
 * the same order, as the text carries no names. The functions in the placement namespace work only
 * on the values passed in and change no window.
 */
#include "unitConfig_Place.h"

#include <algorithm>
#include <array>

// The record's right and bottom lie one past the last pixel, unlike QRect's. Left 10 and width 100
// store right 110, where QRect::right() gives 109; NormalRect takes the 1 off again.
void TWindowPlacement::SetNormalRect(const QRect& r)
{
    left = r.left();
    top = r.top();
    right = r.left() + r.width();
    bottom = r.top() + r.height();
}

QString TWindowPlacement::ToText() const
{
    const std::array<std::int32_t, 10> v = {flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
    QString text;
    text.reserve(80);
    // The unsigned cast gives negatives their full eight digits: -1 becomes FFFFFFFF.
    for (const std::int32_t x : v)
        text += QStringLiteral("%1").arg(static_cast<std::uint32_t>(x), 8, 16, QLatin1Char('0')).toUpper();
    return text;
}

std::optional<TWindowPlacement> TWindowPlacement::FromText(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    // Characters after the first 80 are ignored.
    if (t.size() < 80) return std::nullopt;
    std::array<std::int32_t, 10> v{};
    for (int i = 0; i < 10; ++i) {
        std::uint32_t x = 0;
        for (int k = 0; k < 8; ++k) {
            const QChar c = t.at(i * 8 + k);
            int d;
            if (c >= '0' && c <= '9') d = c.unicode() - '0';
            else if (c >= 'A' && c <= 'F') d = c.unicode() - 'A' + 10;
            else return std::nullopt;
            // Shifting an unsigned value lets the eighth digit fill the top bits; the cast below
            // restores the sign.
            x = (x << 4) | static_cast<std::uint32_t>(d);
        }
        v[static_cast<size_t>(i)] = static_cast<std::int32_t>(x);
    }
    TWindowPlacement p;
    p.flags = v[0];
    p.showCmd = v[1];
    p.minX = v[2];
    p.minY = v[3];
    p.maxX = v[4];
    p.maxY = v[5];
    p.left = v[6];
    p.top = v[7];
    p.right = v[8];
    p.bottom = v[9];
    return p;
}

namespace placement {

TWindowPlacement Of(const QRect& normal, bool maximized, bool minimized)
{
    TWindowPlacement p;
    // Minimised wins when both flags are set.
    p.showCmd = minimized ? showcmd::kMinimized : maximized ? showcmd::kMaximized : showcmd::kNormal;
    p.minX = p.minY = p.maxX = p.maxY = -1;
    p.SetNormalRect(normal);
    return p;
}

TWindowPlacement Initial(const TWindowPlacement& current, bool mainSizeable, const QRect& screen)
{
    TWindowPlacement p = current;
    if (mainSizeable) {
        p.showCmd = showcmd::kMaximized;
        return p;
    }
    p.showCmd = showcmd::kNormal;
    QRect r = current.NormalRect();
    if (!screen.isEmpty()) r.moveCenter(screen.center());
    p.SetNormalRect(r);
    return p;
}

QRect KeepOnScreen(const QRect& rect, const QList<QRect>& screens)
{
    if (screens.isEmpty()) return rect;
    // The caption band: the top 30 pixels, of which at least 100 (or the whole width) must show.
    const QRect caption(rect.left(), rect.top(), rect.width(), std::min(30, std::max(1, rect.height())));
    const int needWidth = std::min(100, std::max(1, rect.width()));
    // The width must show on a single screen; parts on two screens are not added up. On a screen
    // 1920 wide starting at 0, a window 400 wide at left 1820 shows 100 pixels and stays, while at
    // 1850 it shows 70 and is moved.
    for (const QRect& s : screens) {
        const QRect seen = caption.intersected(s);
        if (!seen.isEmpty() && seen.width() >= needWidth) return rect;
    }
    const QRect& s = screens.first();
    QRect r(rect.topLeft(), QSize(std::min(std::max(rect.width(), 1), s.width()),
                                  std::min(std::max(rect.height(), 1), s.height())));
    r.moveCenter(s.center());
    return r;
}

}  // namespace placement
