/*
 * Writes one header row and then one row per point, in stored order, with six comma-separated
 * fields and CRLF line ends.
 */
#include "unitWellTest_Table.h"

namespace welltest {

QByteArray CsvTable(const TResult& r, const QString& unit)
{
    const QString u = unit.isEmpty() ? QString() : QStringLiteral(", ") + unit;
    const QString x = r.agarwal ? QStringLiteral("Δtₑ, ч") : QStringLiteral("Δt, ч");
    QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF");
    auto quoted = [](const QString& s) -> QString { return QLatin1Char('"') + s + QLatin1Char('"'); };
    // The headings contain commas themselves, so without quotes they would split into extra
    // columns. section() keeps only the part of x before its comma, dropping the hours.
    text += QStringList{quoted(QStringLiteral("Δt, ч")), quoted(x), quoted(QStringLiteral("p") + u),
                        quoted(QStringLiteral("Δp") + u), quoted(QStringLiteral("dΔp/dln ") + x.section(',', 0, 0) + u),
                        quoted(QStringLiteral("Отсчётов"))}
                .join(QLatin1Char(','))
                .toUtf8();
    text += "\r\n";
    for (const TPoint& p : r.points) {
        // Numbers carry up to 10 significant digits; a missing derivative still leaves its commas,
        // so later fields stay in their columns.
        text += QByteArray::number(p.dtHours, 'g', 10) + ',' + QByteArray::number(p.xHours, 'g', 10) + ',' +
                QByteArray::number(p.pressure, 'g', 10) + ',' + QByteArray::number(p.dp, 'g', 10) + ',' +
                (p.hasDerivative ? QByteArray::number(p.derivative, 'g', 10) : QByteArray()) + ',' +
                QByteArray::number(p.samples) + "\r\n";
    }
    return text;
}

}  // namespace welltest
