/*
 * Builds an Excel workbook from the merged series in a temporary folder, then copies it over the
 * target. Rows go downwards into data sheets split at a row limit, a sheet of details follows, and
 * charts come last because they refer to the data cells and need the final row counts. Workbook
 * owns the library's handle, and its close() has to succeed before the finished file is read back.
 * Failures pass through one lambda that records the reason and returns false.
 */
#include "unitStorage_MeasureExportXlsx.h"

#include "unitCore_SafeFile.h"
#include "unitCore_StderrHush.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitLocation_Item.h"
#include "unitSchemes_Texts.h"
#include "unitSensors_Ids.h"
#include "unitStorage_MeasureDataMFD.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace mfdexport {

namespace {

constexpr double kExcelDay2000 = 36526.0;  // 2000-01-01 as an Excel date-time number
constexpr double kMsPerDay = 86400000.0;

// libxlsxwriter takes UTF-8; a QByteArray per text keeps it alive for the library's call.
struct Utf8 {
    explicit Utf8(const QString& s) : bytes(s.toUtf8()) {}
    operator const char*() const { return bytes.constData(); }
    QByteArray bytes;
};

// The charts find their data by this name, so sheets and chart ranges both take it from here.
QString sheetName(int part) { return part == 1 ? QStringLiteral("Данные") : QStringLiteral("Данные %1").arg(part); }

// Column width in Excel's character units for a text (a little room for the filter arrow).
double widthFor(const QString& text) { return std::clamp(double(text.size()) + 2.0, 10.0, 60.0); }

// Texts for the two columns of the details sheet, in the order shown. Reads vide.Identify without
// a check, which WriteXlsx has made before calling.
std::vector<std::pair<QString, QString>> infoRows(const TMeasureVideMFD& vide, const std::vector<TColumn>& columns)
{
    std::vector<std::pair<QString, QString>> rows;
    const TMeasureInfoMFD& info = vide.Info;
    const TEDeviceIdentify& id = *vide.Identify;
    rows.emplace_back(QStringLiteral("Прибор"), id.name.Name.isEmpty() ? id.model.name : id.name.Name);
    rows.emplace_back(QStringLiteral("Модель"), id.model.name);
    rows.emplace_back(QStringLiteral("Тип"), id.group.name);
    rows.emplace_back(QStringLiteral("Производитель"), id.vendor.name);
    rows.emplace_back(QStringLiteral("Заводской номер"), QString::number(id.factory.serial));
    rows.emplace_back(QStringLiteral("Версия программы прибора"), id.factory.software.Text());
    rows.emplace_back(QStringLiteral("Измерение"), info.Name);
    rows.emplace_back(QStringLiteral("Описание"), info.Description);
    rows.emplace_back(QStringLiteral("Начало"), IsoTime(std::int64_t(info.OnTime) * 1000).left(19).replace(QLatin1Char('T'), QLatin1Char(' ')));
    rows.emplace_back(QStringLiteral("Число замеров"), QString::number(info.MeasureCount));
    const auto binding = [&rows](const QString& what, const TMeasureInfoItem& item, bool letter) {
        // A binding with neither number nor caption gets no row at all.
        if (item.ID == 0 && item.Caption.isEmpty()) return;
        const QString number = TDictItem::FormatID(std::uint32_t(item.ID), letter);
        rows.emplace_back(what, item.Caption.isEmpty() ? number : number + QStringLiteral(" ") + item.Caption);
    };
    binding(QStringLiteral("Цех"), info.Shop, false);
    binding(QStringLiteral("Бригада"), info.Crew, false);
    binding(QStringLiteral("Месторождение"), info.Area, false);
    binding(QStringLiteral("Куст"), info.Brush, true);
    binding(QStringLiteral("Скважина"), info.Pore, true);
    // Query is optional, unlike Identify; without it the row is left out.
    if (vide.Query) rows.emplace_back(QStringLiteral("Дискретность схемы"), zorvtask::PeriodText(vide.Query->Record.Params));
    for (const TColumn& c : columns) {
        QString calibration = QStringLiteral("нет (записанный код)");
        if (c.table)
            calibration = QStringLiteral("%1, %2 точек, номинал %3")
                              .arg(QString::fromLatin1(c.table->ClassName()))
                              .arg(c.table->Points.Count())
                              .arg(c.table->Nominal);
        // The unit part disappears together with its semicolon when the unit is unknown.
        rows.emplace_back(QStringLiteral("Датчик: ") + c.caption,
                          (c.unit.isEmpty() ? QString() : c.unit + QStringLiteral("; ")) + QStringLiteral("калибровка: ") + calibration);
    }
    return rows;
}

// Owns the workbook from creation to closing, so that an early return from WriteXlsx still
// releases what the library holds.
class Workbook {
public:
    Workbook(const QString& path, const QString& tmpdir)
        : m_tmpdir(QDir::toNativeSeparators(tmpdir).toLocal8Bit())
    {
        lxw_workbook_options options{};
        // In this mode a row is flushed once a later one is begun, so cells have to be written row
        // by row, never going back up.
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        // Points into the member, which outlives these options.
        options.tmpdir = m_tmpdir.data();
        // Allows the archive and its parts to pass the 4 GB limit of the plain zip format.
        options.use_zip64 = LXW_TRUE;
        // The library prints its own failures on standard error; ours are reported by the caller.
        const TStderrHush hush;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    }
    ~Workbook()
    {
        const TStderrHush hush;
        if (m_book) workbook_close(m_book);  // only after a failure: frees what was made
    }
    lxw_workbook* book() const { return m_book; }
    // Writes the file; the reason when the library fails.
    QString close()
    {
        const TStderrHush hush;
        // The handle is cleared first because workbook_close frees the workbook even when it
        // fails; the destructor must not close it again.
        const lxw_error e = workbook_close(std::exchange(m_book, nullptr));
        return e == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(e));
    }

private:
    QByteArray m_tmpdir;
    // Null when creation failed and after close().
    lxw_workbook* m_book = nullptr;
};

}  // namespace

// Days are the whole part and the time of day the fraction: 43200000 ms gives 36526.5, noon on the
// first day.
double ExcelTime(std::int64_t msSince2000) { return kExcelDay2000 + double(msSince2000) / kMsPerDay; }

// `path` is not touched until the workbook is complete. `summary` is set on success alone, while
// `failure` is cleared on entry; both may be null.
bool WriteXlsx(const TMeasureVideMFD& vide, const QString& path, TXlsxSummary* summary, TXlsxFailure* failure,
               const TXlsxOptions& options)
{
    TXlsxFailure dummy;
    if (!failure) failure = &dummy;
    *failure = {};
    // Captures the pointer by value, so it has to be made after the null pointer was replaced
    // above.
    auto fail = [failure](const QString& text) {
        failure->text = text;
        return false;
    };
    if (!vide.Data || !vide.Identify) return fail(QStringLiteral("the measurement holds no data"));

    // The library writes a file of its own making; it is made in a private folder and then saved
    // over `path` by the checked writer, so a failure never leaves a cut workbook in its place.
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("vorlane-xlsx-XXXXXX")));
    if (!work.isValid()) return fail(QStringLiteral("cannot make a temporary folder: %1").arg(work.errorString()));
    const QString made = work.filePath(QStringLiteral("book.xlsx"));

    std::vector<TColumn> columns = Columns(vide);
    // The split below compares for equality with the row count, which a negative limit would never
    // meet.
    const std::int64_t perSheet = std::max<std::int64_t>(1, options.rowsPerSheet);
    TXlsxSummary done;
    done.series = int(columns.size());
    {
        // Declared after the temporary folder and in an inner scope, so on an early return the
        // library lets go of its files before the folder is removed.
        Workbook wb(made, work.path());
        lxw_workbook* book = wb.book();
        if (!book) return fail(QStringLiteral("cannot start the workbook"));
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        format_set_text_wrap(bold);
        lxw_format* when = workbook_add_format(book);
        format_set_num_format(when, "dd.mm.yyyy hh:mm:ss");
        lxw_format* seconds = workbook_add_format(book);
        format_set_num_format(seconds, "0.000");

        QStringList head{QStringLiteral("Время"), QStringLiteral("Время прибора, с")};
        for (const TColumn& c : columns) head << (c.unit.isEmpty() ? c.caption : c.caption + QStringLiteral(", ") + c.unit);

        std::vector<lxw_worksheet*> sheets;
        std::vector<std::int64_t> sheetRows;  // data rows of each sheet
        // Adds a data sheet with its widths, frozen heading and heading texts. On failure it
        // returns null and leaves both lists as they were.
        auto newSheet = [&]() -> lxw_worksheet* {
            lxw_worksheet* ws = workbook_add_worksheet(book, Utf8(sheetName(int(sheets.size()) + 1)));
            if (!ws) return nullptr;
            worksheet_set_column(ws, 0, 0, 20, nullptr);
            worksheet_set_column(ws, 1, 1, widthFor(head[1]), nullptr);
            for (int i = 2; i < head.size(); ++i) worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widthFor(head[i]), nullptr);
            worksheet_freeze_panes(ws, 1, 0);
            for (int i = 0; i < head.size(); ++i) worksheet_write_string(ws, 0, lxw_col_t(i), Utf8(head[i]), bold);
            // The two lists run in parallel: sheetRows[s] counts the rows of sheets[s].
            sheets.push_back(ws);
            sheetRows.push_back(0);
            return ws;
        };
        // Made before any point is read, so a measurement without points still gets a sheet with
        // headings.
        lxw_worksheet* ws = newSheet();
        if (!ws) return fail(QStringLiteral("cannot add a sheet"));

        // Rows merge the series by time, each series read once in order, as the CSV export does.
        std::vector<bool> has(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            columns[i].series->Rewind();
            has[i] = columns[i].series->ReadNext();
        }
        for (;;) {
            std::int64_t now = std::numeric_limits<std::int64_t>::max();
            for (size_t i = 0; i < columns.size(); ++i)
                if (has[i]) now = std::min(now, columns[i].series->Current.Time);
            if (now == std::numeric_limits<std::int64_t>::max()) break;
            // Tested when a row is waiting, so no empty sheet is left at the end: with a limit of
            // 3, seven rows make sheets of 3, 3 and 1.
            if (sheetRows.back() == perSheet && !(ws = newSheet())) return fail(QStringLiteral("cannot add a sheet"));
            // Row 0 is the heading, so the first data row is 1.
            const lxw_row_t row = lxw_row_t(sheetRows.back() + 1);
            worksheet_write_number(ws, row, 0, ExcelTime(now), when);
            worksheet_write_number(ws, row, 1, double(now) / 1000.0, seconds);
            for (size_t i = 0; i < columns.size(); ++i) {
                // The cell stays empty, and a chart or formula does not take it for a zero.
                if (!has[i] || columns[i].series->Current.Time != now) continue;
                worksheet_write_number(ws, row, lxw_col_t(i + 2), Value(columns[i]), nullptr);
                // Moves on after Value has used the current point.
                has[i] = columns[i].series->ReadNext();
            }
            ++sheetRows.back();
            ++done.rows;
        }
        done.dataSheets = int(sheets.size());

        lxw_worksheet* about = workbook_add_worksheet(book, "Сведения");
        if (!about) return fail(QStringLiteral("cannot add a sheet"));
        worksheet_set_column(about, 0, 0, 32, bold);
        worksheet_set_column(about, 1, 1, 60, nullptr);
        lxw_row_t r = 0;
        for (const auto& [what, value] : infoRows(vide, columns)) {
            worksheet_write_string(about, r, 0, Utf8(what), bold);
            worksheet_write_string(about, r, 1, Utf8(value), nullptr);
            ++r;
        }

        // Pressure and temperature, each a chart of its own: this library version draws no
        // second value axis, and the two never share a scale. Time runs along a value axis (a
        // scatter chart with straight lines): a category axis would space the points by count.
        lxw_worksheet* charts = nullptr;
        int placed = 0;
        // Pressure comes first, so its chart stands above the temperature.
        for (const TEGUID& kind : {sensorkind::kP, sensorkind::kT}) {
            for (size_t i = 0; i < columns.size(); ++i) {
                // Without data rows the chart ranges would end above their own start.
                if (columns[i].series->MasterUID != kind.data1 || done.rows == 0) continue;
                // The sheet is added with the first chart, so a measurement without pressure and
                // temperature gets no empty one.
                if (!charts && !(charts = workbook_add_worksheet(book, "График"))) return fail(QStringLiteral("cannot add a sheet"));
                lxw_chart* chart = workbook_add_chart(book, LXW_CHART_SCATTER_STRAIGHT);
                // The first two headings are the times, hence the shift by 2 from column to
                // heading.
                chart_title_set_name(chart, Utf8(head[int(i) + 2]));
                // A range lies on one sheet, so a split measurement needs a chart series per data
                // sheet; together they draw the whole curve.
                for (size_t s = 0; s < sheets.size(); ++s) {
                    if (sheetRows[s] == 0) continue;
                    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
                    // Named because both range calls below need it.
                    const Utf8 name(sheetName(int(s) + 1));
                    // Rows are inclusive and start at 1: a sheet with 3 data rows gives 1 to 3.
                    // Column 0 holds the date and time.
                    chart_series_set_categories(series, name, 1, 0, lxw_row_t(sheetRows[s]), 0);
                    chart_series_set_values(series, name, 1, lxw_col_t(i + 2), lxw_row_t(sheetRows[s]), lxw_col_t(i + 2));
                    chart_series_set_name(series, Utf8(head[int(i) + 2]));
                }
                chart_axis_set_num_format(chart->x_axis, "dd.mm hh:mm");
                chart_axis_set_name(chart->x_axis, "Время");
                chart_axis_set_name(chart->y_axis, Utf8(head[int(i) + 2]));
                // The series differ by sheet alone and carry the same name, so a legend would
                // repeat it.
                chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
                lxw_chart_options place{};
                place.x_scale = 2.4;
                place.y_scale = 1.6;
                // A default chart is 288 pixels high; scaled by 1.6 it takes about 461, or 23 rows
                // of 20 pixels. Steps of 25 rows leave a gap.
                worksheet_insert_chart_opt(charts, lxw_row_t(placed * 25), 0, chart, &place);
                ++placed;
                break;  // one chart per kind: the first sensor of it
            }
        }
        done.charts = placed;
        // Closed here and not by the destructor, because the file is assembled at this point and
        // the destructor would drop the error.
        const QString why = wb.close();
        if (!why.isEmpty()) {
            failure->fileError = QFileDevice::WriteError;  // the temporary folder's disk, most likely full
            return fail(QStringLiteral("the workbook could not be written in %1: %2").arg(QDir::toNativeSeparators(QDir::tempPath()), why));
        }
    }

    // Saved over `path` only now, whole.
    QFile madeFile(made);
    if (!madeFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read the workbook made"));
    TSafeFile out(path);
    if (!out.Open()) {
        failure->fileError = out.Error();
        return fail(out.ErrorString());
    }
    while (!madeFile.atEnd()) {
        const QByteArray chunk = madeFile.read(1 << 20);
        // An empty chunk has to end the loop, since after a read error atEnd() could stay false
        // for ever.
        if (chunk.isEmpty() || !out.Write(chunk)) break;
    }
    // Commit is tried only once the whole workbook was read, so a partly read one does not replace
    // the file at `path`.
    if (!madeFile.atEnd() || !out.Commit()) {
        out.Cancel();
        // When the writer reports no error of its own, reading the temporary workbook is what
        // failed.
        failure->fileError = out.Error() != QFileDevice::NoError ? out.Error() : QFileDevice::ReadError;
        return fail(out.ErrorString());
    }
    if (summary) *summary = done;
    return true;
}

}  // namespace mfdexport
