#pragma once
// Report fonts. The templates ask for Arial; reports use Liberation Sans, which has Arial's
// metrics and is free, first (then Arial, then DejaVu Sans), so a report lays out and looks the
// same on every machine and its PDF embeds a font that carries Cyrillic.
#include <QFont>
#include <QStringList>

namespace reportfont {
// The families tried for a template font name, in order.
QStringList Families(const QString& templateName);
// The font of a template name, size in points (a device's own resolution turns it into pixels).
QFont Font(const QString& templateName, double pointSize, bool bold);
}  // namespace reportfont
