#pragma once
// The reduced set of an analysis as a CSV table: Δt, the derivative's time, pressure, Δp and the
// derivative per point, the pressure columns in the measurement's unit. UTF-8 with a byte-order
// mark (the headers are Cyrillic), comma-separated, "." for decimals; an empty derivative cell
// where a point has none.
#include "unitWellTest_Analysis.h"

#include <QByteArray>
#include <QString>

namespace welltest {

QByteArray CsvTable(const TResult& result, const QString& pressureUnit);

}  // namespace welltest
