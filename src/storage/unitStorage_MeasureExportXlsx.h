#pragma once
// Exporting a stored gauge measurement as an Excel workbook (libxlsxwriter):
//   "Данные"   one row per time: the time as an Excel date-time, the device time in seconds, a
//              column per recorded series in physical units (the CSV export's columns), the header
//              naming each column and its unit, frozen, the widths fitted to the texts;
//   "Сведения" the gauge, its serial, the bindings, the scheme and each sensor's calibration;
//   "График"   Excel charts of pressure and of temperature against time.
// A measurement longer than a sheet holds (1 048 575 rows under the header) goes on over
// "Данные 2", "Данные 3", ..., each with the same header; the charts take every part.
#include <QFileDevice>
#include <QString>

#include <cstdint>

class TMeasureVideMFD;

namespace mfdexport {

struct TXlsxOptions {
    // Data rows per sheet under the header row (Excel's limit is 1 048 576 rows in all).
    std::int64_t rowsPerSheet = 1048575;
};

struct TXlsxSummary {
    std::int64_t rows = 0;  // data rows in all sheets
    int series = 0;         // value columns
    int dataSheets = 0;     // "Данные", "Данные 2", ...
    int charts = 0;
};

struct TXlsxFailure {
    QFileDevice::FileError fileError = QFileDevice::NoError;  // set when saving `path` failed
    QString text;                                             // one line, what went wrong
};

// Writes the workbook to `path` through the checked writer: the old file stays on any failure,
// and nothing is left beside it. False with the reason in `failure`.
bool WriteXlsx(const TMeasureVideMFD& vide, const QString& path, TXlsxSummary* summary = nullptr,
               TXlsxFailure* failure = nullptr, const TXlsxOptions& options = {});

// Days since 1899-12-30 (Excel's date-time number) of milliseconds since 2000 (device wall time).
double ExcelTime(std::int64_t msSince2000);

}  // namespace mfdexport
