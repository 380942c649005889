/*
 * Turns a text table of times, pressures and optional temperatures into parallel vectors and
 * answers lookups between its rows. loadHistory checks each row as it arrives, and the lookups
 * lean on those checks: times in rising order and columns of equal length. A failed load returns
 * null and drops the rows read so far.
 */
#include "unitSim_History.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace vsim {

namespace {
// Needs non-empty x and y of equal length, x rising. The two end checks leave only x.front() < at
// < x.back(), so i is at least 1 and below x.size(). With x {0, 10}, y {1, 3} and at 4, i is 1, f
// is 0.4 and the result 1.8.
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    if (at <= x.front()) return y.front();
    if (at >= x.back()) return y.back();
    const size_t i = size_t(std::upper_bound(x.begin(), x.end(), at) - x.begin());  // x[i-1] <= at < x[i]
    const double f = (at - x[i - 1]) / (x[i] - x[i - 1]);
    return y[i - 1] + f * (y[i] - y[i - 1]);
}
}  // namespace

double History::mpaAt(double second) const { return seconds.empty() ? 0.0 : interpolate(seconds, mpa, second); }

std::optional<double> History::celsiusAt(double second) const
{
    if (celsius.empty() || seconds.empty()) return std::nullopt;
    return interpolate(seconds, celsius, second);
}

std::shared_ptr<const History> loadHistory(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return std::shared_ptr<const History>();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    auto h = std::make_shared<History>();
    static const QRegularExpression separators(QStringLiteral("[,;\\t ]+"));
    int lineNo = 0, columns = 0;
    bool first = true;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(separators, Qt::SkipEmptyParts);
        double v[3] = {0, 0, 0};
        bool ok = fields.size() >= 2 && fields.size() <= 3;
        for (int i = 0; ok && i < fields.size(); ++i) {
            v[i] = fields[i].toDouble(&ok);
            ok = ok && std::isfinite(v[i]);
        }
        if (!ok) {
            // Only one unparsable line can pass, and only before the first data row; a second
            // header line fails the load.
            if (first) {  // a header
                first = false;
                continue;
            }
            return fail(QStringLiteral("%1: line %2: expected seconds, MPa[, °C]").arg(path).arg(lineNo));
        }
        first = false;
        // The first data row fixes the width, so celsius ends up either empty or as long as
        // seconds.
        if (columns == 0) columns = int(fields.size());
        if (int(fields.size()) != columns) return fail(QStringLiteral("%1: line %2: %3 fields where the first row has %4").arg(path).arg(lineNo).arg(fields.size()).arg(columns));
        // upper_bound needs sorted times; equal ones are refused too, so 0, 10, 10 fails at the
        // third row.
        if (!h->seconds.empty() && v[0] <= h->seconds.back())
            return fail(QStringLiteral("%1: line %2: the time does not increase").arg(path).arg(lineNo));
        h->seconds.push_back(v[0]);
        h->mpa.push_back(v[1]);
        if (columns == 3) h->celsius.push_back(v[2]);
    }
    if (h->seconds.empty()) return fail(QStringLiteral("%1: no rows of seconds, MPa[, °C]").arg(path));
    return h;
}

}  // namespace vsim
