/*
 * Builds a printable report from a chart: it renders the chart window by window into JPEG files,
 * fills the report's data sets and hands both to a new document. The pictures live in a temporary
 * folder that the document keeps alive, since it loads them only when a page is drawn. The picture
 * count must be final before the document is made, because layout creates pages from it. Small
 * guard objects give the chart back its window and scales and hide the progress window on success,
 * failure or abort alike.
 */
#include "unitReports_Print.h"

#include "unitExChart.h"

#include "unitCore_DeadLog.h"
#include "unitCore_Process.h"
#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Hides the progress window on every way out.
struct TProgressGuard {
    // Stays null until the progress window has been shown, so a return before that hides nothing.
    IProcess* process = nullptr;
    ~TProgressGuard()
    {
        if (process) process->Hide();
    }
};

// Holds the chart by reference and the old settings by value. It must be created before the first
// change to the chart, and the chart must outlive it.
struct TScalesGuard {
    TExChart& chart;
    bool scales;
    TExChartInterval window;
    ~TScalesGuard()
    {
        chart.SetShowScales(scales);
        chart.Window = window;
    }
};

}  // namespace

// Rounds the division up: a span of 250 with a length of 100 needs 3 pictures, and so does a span
// of 300. The remainder is tested separately, which avoids the overflow that adding length - 1
// could cause. An empty span or a length of zero or less still gives one picture.
std::int64_t ReportPictureCount(std::int64_t dataBegin, std::int64_t dataEnd, std::int64_t length)
{
    if (length <= 0 || dataEnd <= dataBegin) return 1;
    const std::int64_t span = dataEnd - dataBegin;
    return span / length + (span % length != 0 ? 1 : 0);
}

// A measurement name that is not blank wins outright. Otherwise the title is put together from the
// device name, its number and the start time, leaving out the parts that are missing; with none of
// them the title is empty.
QString ReportTitleOf(const TReportMeasurement& m)
{
    if (!m.Name.trimmed().isEmpty()) return m.Name.trimmed();
    QString title = m.DeviceName.trimmed();
    if (!m.DeviceNumber.trimmed().isEmpty()) title += text(" № ") + m.DeviceNumber.trimmed();
    // Zero means no start time. The value is in seconds and chart time in milliseconds, and the
    // cast comes before the multiplication so that the product is computed in the chart's type.
    if (m.OnTime != 0) {
        const QString start = charttime::Format(QStringLiteral("dd.mm.yyyy hh:nn"), TChartTime(m.OnTime) * 1000);
        title += (title.isEmpty() ? QString() : QStringLiteral(", ")) + start;
    }
    // With no device name the text begins with the space in front of the number sign; this trim
    // removes it.
    return title.trimmed();
}

void AddReportTitlePairs(TDM_Reports& data, const TMeasurementReportOptions& options)
{
    QString copyright = options.Copyright;
    if (copyright.isEmpty())
        if (auto version = GetSystemVersion()) copyright = version->LegalCopyright();
    if (copyright == QLatin1String("N/A")) copyright.clear();
    data.AddTitle(QStringLiteral("ReportTitle"), ReportTitleOf(options.Measurement));
    data.AddTitle(QStringLiteral("OrgName"), options.Organization.Name);
    data.AddTitle(QStringLiteral("OrgAddress"), options.Organization.Address);
    data.AddTitle(QStringLiteral("Copyright"), copyright);
}

// Adds the same 22 rows for every measurement, in the order of the table, which is the order they
// have in the footer data set. Rows with an empty name count as records too and keep their place.
// The pointers refer to fields of m and are used only within this call.
void AddReportFooterPairs(TDM_Reports& data, const TReportMeasurement& m)
{
    const struct {
        const char* name;
        const QString* descr;
        const char* fixed;
    } rows[] = {
        {"Подрядчик", nullptr, ""},       {"Цех/Подразделение", &m.Shop, ""}, {"Бригада", &m.Crew, ""},
        {"", nullptr, ""},                {"Цель исследования", nullptr, ""}, {"", nullptr, ""},
        {"Заказчик", nullptr, ""},        {"Месторождение", &m.Area, ""},     {"Куст", &m.Brush, ""},
        {"Скважина", &m.Pore, ""},        {"Тип скважины", nullptr, ""},      {"Забой", nullptr, ""},
        {"Башмак НКТ", nullptr, ""},      {"Дохождение прибора", nullptr, ""}, {"", nullptr, ""},
        {"Заключение", nullptr, ""},      {"ВНР=", nullptr, ""},              {"P на забое", nullptr, ""},
        {"T на забое", nullptr, ""},      {"Н ст.", nullptr, ""},             {"", nullptr, ""},
        {"", nullptr, "Геолог"},
    };
    for (const auto& row : rows) data.AddFooter(text(row.name), row.descr ? *row.descr : text(row.fixed));
}

// Each failure returns a code and a detail text with no document. The chart is changed only while
// its pictures are rendered and is restored before the extra pages are drawn. Events are processed
// in between, so other code of the program can run during the call.
TMeasurementReport PrintMeasurementReport(TExChart& chart, const TMeasurementReportOptions& options)
{
    TMeasurementReport result;
    const QString errorCaption = text("Ошибка в работе");
    // Moves the result out, so its value has to be returned at once and result not used again
    // afterwards. Only the template failures come through here; the later ones set the code and
    // text without a box or a log entry.
    auto errorBox = [&](int code, const QString& boxText, const char* id, const QString& detail) {
        if (options.OnErrorBox) options.OnErrorBox(boxText);
        if (options.WriteDeadLog) deadlog::Append(boxText, QString::fromLatin1(id));
        result.Code = code;
        result.Error = detail;
        return std::move(result);
    };

    // 1-2. The template of the chart's direction and its chart picture view.
    const QString templateName = chart.Direction() == 1 ? QStringLiteral("ZORV_CHART_V") : QStringLiteral("ZORV_CHART_H");
    TReportTemplate tmpl;
    QString why;
    if (reporttemplate::Load(templateName, &tmpl, options.TemplateFolder, &why) != reporttemplate::kOk)
        return errorBox(reportcode::kTemplateNotLoaded, errorCaption + QStringLiteral(" [1]"), reportids::kTemplateNotLoaded,
                        why);
    const TReportObject* view = tmpl.FindObject(QStringLiteral("dataGraph"));
    const QString notFound = errorCaption + QLatin1Char('\n') + text("Не найден шаблон отчета");
    if (!view)
        return errorBox(reportcode::kNoPictureView, notFound, reportids::kNoPictureView,
                        QStringLiteral("template %1 has no picture view DataGraph").arg(templateName));
    if (view->kind != TReportObject::Picture)
        return errorBox(reportcode::kPictureViewSearch, notFound, reportids::kPictureViewSearch,
                        QStringLiteral("DataGraph of template %1 is not a picture view").arg(templateName));
    // The view's size in report units serves as the picture's size in pixels, so the chart is
    // rendered in the view's own proportions.
    const int width = qRound(view->rect.width());
    const int height = qRound(view->rect.height());
    if (width <= 0 || height <= 0) {
        result.Code = reportcode::kNothingToDraw;
        result.Error = QStringLiteral("the picture view DataGraph of %1 has no size").arg(templateName);
        return result;
    }

    // 3. Windows as long as the one shown, stepped over the data from its start. A window of no
    // length (an empty or one-point measurement) gives one picture over the whole data.
    const TExChartInterval shown = chart.Window;
    const TChartTime length = shown.End() - shown.Begin();
    // Both ends must be set and in order. Otherwise the shown window stands in for the data, which
    // makes the span equal to the length and gives one picture.
    const bool haveData = chart.DataRange.BeginSet() && chart.DataRange.EndSet() &&
                          chart.DataRange.Begin() <= chart.DataRange.End();
    const TChartTime dataBegin = haveData ? chart.DataRange.Begin() : shown.Begin();
    const TChartTime dataEnd = haveData ? chart.DataRange.End() : shown.End();
    const std::int64_t pictures = ReportPictureCount(dataBegin, dataEnd, length);
    // Without a callback nothing is asked and the report goes on. The count is capped for the
    // callback's int parameter, while the message keeps the full number.
    if (pictures > options.MaxPagesWithoutAsking && options.OnManyPages && !options.OnManyPages(int(std::min<std::int64_t>(pictures, INT32_MAX)))) {
        result.Code = reportcode::kCancelled;
        result.Error = QStringLiteral("a report of %1 chart pages was declined").arg(pictures);
        return result;
    }
    // Applies even when the owner has agreed to the count. It also keeps the later conversions of
    // picture numbers to int within range.
    if (pictures > 100000) {
        result.Code = reportcode::kCancelled;
        result.Error = QStringLiteral("a report of %1 chart pages is beyond what can be made").arg(pictures);
        return result;
    }

    // Temporary pictures go into a folder of their own ("repp-XXXXXX"), so two reports never share
    // a name; the folder goes with the document, or at once when anything below fails.
    // A configured Images folder that cannot be used gives way to the system's temporary folder.
    QString base = options.ImagesFolder.isEmpty() ? QDir::tempPath() : options.ImagesFolder;
    // The result is not checked here; a folder that could not be made shows up in the isValid test
    // below.
    QDir().mkpath(base);
    auto folder = std::make_shared<QTemporaryDir>(QDir(base).filePath(QStringLiteral("repp-XXXXXX")));
    if (!folder->isValid() && base != QDir::tempPath()) {
        base = QDir::tempPath();
        folder = std::make_shared<QTemporaryDir>(QDir(base).filePath(QStringLiteral("repp-XXXXXX")));
    }
    if (!folder->isValid()) {
        result.Code = reportcode::kPictureNotWritten;
        result.Error = QStringLiteral("cannot make a folder for the report's pictures in %1").arg(base);
        return result;
    }
    // Captures the path as text, so the copy stored in PictureFile stays usable after this
    // function returns. It does not keep the folder itself alive; the document's Keep does that.
    // File numbers start at 1.
    auto pictureFile = [dir = folder->path()](int number) {
        return QDir(dir).filePath(QStringLiteral("repp-%1.jpg").arg(number));
    };

    const std::shared_ptr<IProcess>& process = options.Operation.progress;
    TProgressGuard progressGuard;
    if (process) {
        TProcessParams params;
        params.caption = text("Построение отчета");
        params.subtext.clear();
        params.staticIcon = 2;
        params.animatedIcon = 8;
        params.minimum = 0;
        params.maximum = int(std::min<std::int64_t>(length > 0 ? (dataEnd - dataBegin) / length + 1 : 1, INT32_MAX));
        params.position = 0;
        params.abortButton = true;
        process->TakeAbortClicked();  // a click left from before is not this report's
        process->ShowWith(params);
        // Set only once the window is up; from here on each return hides it.
        progressGuard.process = process.get();
    }

    // 4-6. One picture per window, the first with the value scales; the chart gets its window and
    // scales back on every way out.
    {
        // The scale setting is read while the guard is being built, before the next line switches
        // the scales on.
        TScalesGuard restore{chart, chart.ShowScales(), shown};
        chart.SetShowScales(true);
        QCoreApplication::processEvents();
        for (std::int64_t i = 1; i <= pictures; ++i) {
            if (length > 0 && haveData) {
                // Windows join without gaps: data from 0 to 250 with a length of 100 gives 0-100,
                // 100-200 and 200-300. The last one may run past the end of the data, so that all
                // pictures keep the same time scale.
                chart.Window.Set(dataBegin + (i - 1) * length, dataBegin + i * length);
            } else if (haveData) {
                // The single picture over the whole data. With AlignTime the ends are widened to
                // full hours, and a range that is still empty, such as one point, becomes an hour
                // long. Without data neither branch runs and the shown window is rendered as it
                // is.
                TChartTime b = dataBegin, e = dataEnd;
                if (chart.AxisTime.AlignTime) {
                    b = charttime::HourStart(b);
                    e = charttime::NextHour(e);
                }
                if (e <= b) e = b + 3600 * 1000;
                chart.Window.Set(b, e);
            }
            const QImage picture = chart.RenderPicture(width, height);
            // The format is named explicitly, so it does not depend on the file's extension.
            QImageWriter writer(pictureFile(int(i)), "jpeg");
            writer.setQuality(100);
            if (!writer.write(picture)) {
                result.Code = reportcode::kPictureNotWritten;
                result.Error = QStringLiteral("cannot write the report picture %1: %2")
                                   .arg(pictureFile(int(i)), writer.errorString());
                return result;
            }
            if (process) process->Step(1);
            // The progress window and the owner keep painting between pictures (and its abort
            // button takes its click).
            QCoreApplication::processEvents();
            // Runs on every pass, but only the first one changes anything: the scales appear on
            // picture 1 and on none after it.
            chart.SetShowScales(false);
            // Not asked after the last picture, when there is nothing left to interrupt. The
            // question follows processEvents, which is what lets a click on the abort button
            // arrive.
            if (i < pictures && options.Operation.StopConfirmed(text("Прервать построение отчета?"))) {
                result.Code = reportcode::kAborted;
                result.Error = QStringLiteral("the report was stopped after %1 of %2 chart pages").arg(i).arg(pictures);
                return result;  // the folder and the pictures in it go with it
            }
        }
    }

    // The added pages, pictures after the chart's.
    const int extras = int(options.ExtraPages.size());
    for (int i = 0; i < extras; ++i) {
        // Twice the view's size in both directions keeps its proportions and gives the added pages
        // four times the pixels of a chart picture.
        QImage picture(2 * width, 2 * height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The painter's own block ends the drawing before the image is written to disk.
            QPainter painter(&picture);
            options.ExtraPages[size_t(i)](painter, QRectF(0, 0, picture.width(), picture.height()));
        }
        // Numbering continues after the chart: with 3 chart pictures the first added page is file
        // 4, which the record mapping below relies on.
        const int number = int(pictures) + i + 1;
        QImageWriter writer(pictureFile(number), "jpeg");
        writer.setQuality(100);
        if (!writer.write(picture)) {
            result.Code = reportcode::kPictureNotWritten;
            result.Error = QStringLiteral("cannot write the report picture %1: %2").arg(pictureFile(number), writer.errorString());
            return result;
        }
    }

    // 7-9. Title pairs, footer pairs, one point record, the pictures.
    auto data = std::make_shared<TDM_Reports>();
    AddReportTitlePairs(*data, options);
    AddReportFooterPairs(*data, options.Measurement);
    data->SetPointCount(1);
    // Counts chart and added pictures together, since both are records of the same data set. It
    // has to be set before the document is built, or the pages would be laid out for the wrong
    // number.
    data->SetPictureCount(int(pictures) + extras);
    data->Logo = options.Organization.Logo;
    // Records count from 0 and files from 1, so record 0 loads repp-1.jpg.
    data->PictureFile = [pictureFile](int record) { return pictureFile(record + 1); };

    // 10. Prepared; the caller previews, prints or exports it.
    result.Document = std::make_unique<TReportDocument>(tmpl, data);
    result.Document->Title = ReportTitleOf(options.Measurement);
    // Shares ownership of the temporary folder. Without this the folder would be deleted when the
    // function returns, and the pages would be drawn without their pictures.
    result.Document->Keep = folder;
    result.Pictures = int(pictures);
    result.ExtraPages = extras;
    return result;
}
