/*
 * Maps a template's font name to an ordered list of families and builds the font from it, Qt
 * taking the first family that is installed.
 */
#include "unitReports_Fonts.h"

namespace reportfont {

QStringList Families(const QString& templateName)
{
    const QString name = templateName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    return {name, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

QFont Font(const QString& templateName, double pointSize, bool bold)
{
    QFont font;
    font.setFamilies(Families(templateName));
    // A size of zero or less becomes 10 points, as Qt accepts only positive sizes.
    font.setPointSizeF(pointSize > 0 ? pointSize : 10);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace reportfont
