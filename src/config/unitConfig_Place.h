#pragma once
// A window's placement as the configuration keeps it: the Windows placement record (flags, show
// command, minimised and maximised positions, normal rectangle; ten 32-bit integers), its text
// form of 80 upper-case hexadecimal digits, and the plain geometry rules that turn it into a Qt
// window geometry on one of the visible screens. Widgets are not touched here (see src/ui).
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// Show commands of the record (the Windows SW_ numbers).
namespace showcmd {
constexpr std::int32_t kHide = 0;
constexpr std::int32_t kNormal = 1;
constexpr std::int32_t kMinimized = 2;
constexpr std::int32_t kMaximized = 3;
}  // namespace showcmd

struct TWindowPlacement {
    std::int32_t flags = 0;
    std::int32_t showCmd = showcmd::kHide;
    std::int32_t minX = 0, minY = 0;
    std::int32_t maxX = 0, maxY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // the normal rectangle

    bool operator==(const TWindowPlacement&) const = default;

    QRect NormalRect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
    void SetNormalRect(const QRect& r);

    // Ten groups of 8 upper-case hexadecimal digits, two's complement for negatives.
    QString ToText() const;
    // Trims and upper-cases `text`; when it holds at least 80 characters and its first 80 are all
    // hexadecimal digits, the ten groups are parsed in order. Otherwise nothing is given.
    static std::optional<TWindowPlacement> FromText(const QString& text);
};

namespace placement {

// The placement of a window now: its normal (restored) rectangle and whether it is maximised or
// minimised. Minimised and maximised positions are not used on this platform and read -1.
TWindowPlacement Of(const QRect& normal, bool maximized, bool minimized);

// The placement a window without a valid stored one gets: the main window with a sizeable border
// opens maximised; any other window opens normal, centred on `screen` at its current size.
TWindowPlacement Initial(const TWindowPlacement& current, bool mainSizeable, const QRect& screen);

// `rect` unchanged when enough of it lies on one of `screens` (the available areas) that the
// operator can reach its caption; otherwise moved (and shrunk when needed) to the centre of the
// first screen. With no screen known, `rect` is returned as it is.
QRect KeepOnScreen(const QRect& rect, const QList<QRect>& screens);

}  // namespace placement
