/*
 * Turns a report template and its data into pages of placed objects, then draws those pages on
 * whatever paint device is given. The constructor does the whole layout, so the page list is final
 * before any drawing and the total page count can be printed on page one. Memo text is filled from
 * the data during layout, while pictures are asked for anew each time a page is drawn. PDF export
 * runs through the paged printing path, and that path and the page images share one drawing
 * routine that scales report units to the device's resolution.
 */
#include "unitReports_Document.h"

#include "unitReports_Fonts.h"

#include "unitCore_Operation.h"
#include "unitCore_SafeFile.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace reportdoc {

// Copies the text piece by piece: the stretch before each match, then the field's value, and
// finally the tail after the last match. Only the original text is scanned, so a value that itself
// looks like a field expression is not expanded here. An expression with no value disappears from
// the output.
QString FillFields(const QString& text, const TDM_Reports& data, const QString& bandDataSet, int record)
{
    // Needs a word, a dot and a quoted name inside the brackets, so [PAGE#] does not match and
    // stays in the text for PageText.
    static const QRegularExpression field(QStringLiteral(R"re(\[(\w+)\."([^"\]]*)"\])re"));
    QString out;
    qsizetype at = 0;
    auto it = field.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const QString set = m.captured(1);
        // A memo in the band's third record reads record 2 of the band's own data set, but record
        // 0 of another set such as a title.
        const int r = set.compare(bandDataSet, Qt::CaseInsensitive) == 0 ? record : 0;
        out += data.Value(set, r, m.captured(2));
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

}  // namespace reportdoc

// The data must not be null and its record counts must be set beforehand: layout reads them here,
// and later changes to them add or remove no pages.
TReportDocument::TReportDocument(const TReportTemplate& tmpl, std::shared_ptr<const TDM_Reports> data)
    : m_data(std::move(data))
{
    layout(tmpl);
}

TReportDocument::~TReportDocument() = default;

// Works in report units with y running down the current sheet. The local lambdas share y, pageOpen
// and pageHasBands: fit makes room for a band, then place puts it down, so fit has to come first
// for every band except the footer.
void TReportDocument::layout(const TReportTemplate& tmpl)
{
    // Lives outside the page loop, so the title band is printed once per document and not once per
    // template page.
    bool reportTitleDone = false;
    for (const TReportPageTemplate& pt : tmpl.pages) {
        const double margin = pt.MarginUnits();
        const double width = pt.WidthUnits() - 2 * margin;
        const TReportBand* footer = nullptr;
        bool hasContent = false;
        // Looks ahead before any sheet is opened. A title not printed yet counts as content, and
        // so does a band with at least one record; a footer alone does not. If a template page has
        // several footers, the last one is used.
        for (const auto& band : pt.bands) {
            if (band.kind == TReportBand::PageFooter) footer = &band;
            else if (band.kind == TReportBand::ReportTitle ? !reportTitleDone : m_data->RecordCount(band.dataSet) > 0)
                hasContent = true;
        }
        // A template page with nothing to print (no records for its bands) gives no paper.
        if (!hasContent) continue;
        const double footerHeight = footer ? footer->height : 0;
        // Lower limit for ordinary bands. The footer's height is held back from the start, so
        // closePage finds its space free.
        const double bottom = pt.HeightUnits() - margin - footerHeight;

        double y = 0;
        bool pageOpen = false;
        bool pageHasBands = false;
        // Writes to the last page in m_pages, so a page must have been opened before. The template
        // object is copied, which lets the document outlive the template.
        auto place = [&](const TReportBand& band, int record) {
            TReportPage& page = m_pages.back();
            for (const TReportObject& o : band.objects) {
                TReportPlaced placed;
                placed.object = o;
                placed.record = record;
                // A client-aligned object ignores its own rectangle and fills the band across the
                // width between the margins. The other rectangles are relative to the band, so the
                // same shift by margin and y serves both cases.
                QRectF r = o.clientAlign ? QRectF(0, 0, width, band.height) : o.rect;
                placed.rect = r.translated(margin, y);
                if (o.kind == TReportObject::Memo) {
                    placed.text = reportdoc::FillFields(o.text, *m_data, band.dataSet, record);
                    // The field holds a nesting level: a step of 10 units and a value of 3 give an
                    // indent of 30. Text that is not a number converts to 0 and gives no indent.
                    if (!o.indentField.isEmpty())
                        placed.indent = o.indentStep * m_data->Value(band.dataSet, record, o.indentField).toInt();
                }
                page.objects.push_back(std::move(placed));
            }
            y += band.height;
        };
        auto openPage = [&] {
            TReportPage page;
            page.landscape = pt.landscape;
            page.widthUnits = pt.WidthUnits();
            page.heightUnits = pt.HeightUnits();
            m_pages.push_back(std::move(page));
            y = margin;
            pageOpen = true;
            pageHasBands = false;
        };
        // Moves y straight to the footer's reserved place, however little of the sheet is filled,
        // so the footer stands at the same height on each sheet of this template page.
        auto closePage = [&] {
            if (footer) {
                y = bottom;
                place(*footer, 0);
            }
            pageOpen = false;
        };
        // With bottom at 1000 and y at 950, a band of 50 still fits exactly, while one of 60
        // starts a new sheet. The pageHasBands test keeps an oversized band from opening sheet
        // after sheet, because the first band on a sheet is accepted whatever its height.
        auto fit = [&](double height) {
            if (!pageOpen) openPage();
            // A band that does not fit goes onto the next page (a band taller than a whole page
            // is printed on a page of its own and cut at the footer).
            if (pageHasBands && y + height > bottom) {
                closePage();
                openPage();
            }
            pageHasBands = true;
        };
        for (const auto& band : pt.bands) {
            if (band.kind == TReportBand::PageFooter) continue;
            if (band.kind == TReportBand::ReportTitle) {
                if (reportTitleDone) continue;
                reportTitleDone = true;
                fit(band.height);
                place(band, 0);
                continue;
            }
            // A band is repeated once for each record of its data set, and none at all for an
            // empty or unknown set.
            const int records = m_data->RecordCount(band.dataSet);
            for (int r = 0; r < records; ++r) {
                fit(band.height);
                place(band, r);
            }
        }
        if (pageOpen) closePage();
    }
}

// Works on a copy, so the stored text keeps its markers. This step has to wait until layout is
// over, because the page count is not known earlier.
QString TReportDocument::PageText(const TReportPlaced& placed, int index) const
{
    QString text = placed.text;
    text.replace(QLatin1String("[PAGE#]"), QString::number(index + 1));
    text.replace(QLatin1String("[TOTALPAGES#]"), QString::number(PageCount()));
    return text;
}

// The painter's transform is respected, so a caller may shift the page first, as Print does. The
// state is saved and restored, leaving the caller's pen, font and hints as they were. An index out
// of range throws from Page.
void TReportDocument::DrawPage(QPainter& painter, int index, double dpi) const
{
    const TReportPage& page = Page(index);
    // Device dots per report unit: 600 dpi over 96 units an inch gives 6.25, so a view 100 units
    // wide takes 625 dots.
    const double k = dpi / reportunit::kPerInch;
    auto dev = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TReportPlaced& placed : page.objects) {
        const TReportObject& o = placed.object;
        const QRectF r = dev(placed.rect);
        if (o.kind == TReportObject::Picture) {
            const QImage picture = m_data->Picture(o.name, placed.record);
            if (!picture.isNull()) {
                // Kept in proportion and centred within the view, as the picture view stretches.
                QSizeF size = picture.size();
                // A 122 x 25 picture in a 244 x 100 view grows to 244 x 50 and is then moved down
                // by 25 to sit in the middle.
                size.scale(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                                    size.width(), size.height());
                painter.drawImage(target, picture);
            }
        } else {
            // Point sizes are turned into pixels by the device's own resolution.
            QFont font = reportfont::Font(o.fontName, o.fontSize, o.bold);
            painter.setFont(QFont(font, painter.device()));
            painter.setPen(Qt::black);
            // Two report units of padding at the left and right edges; the indent is added on the
            // left only, so it also narrows the width for wrapping.
            const double gap = 2 * k;
            QRectF textRect = r.adjusted(gap + placed.indent * k, 0, -gap, 0);
            int flags = (o.hAlign == 1 ? Qt::AlignHCenter : o.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                        (o.vAlign == 1 ? Qt::AlignVCenter : o.vAlign == 2 ? Qt::AlignBottom : Qt::AlignTop);
            if (o.wordWrap) flags |= Qt::TextWordWrap;
            // The inner save and restore confine the clip to this memo. Without them the clip
            // would cut the frame below and the objects that follow.
            painter.save();
            painter.setClipRect(r);
            painter.drawText(textRect, flags, PageText(placed, index));
            painter.restore();
        }
        if (o.frame != TReportObject::NoFrame) {
            // The frame comes after the content and so lies on top of it. Its line is one unit
            // wide but at least one dot, which keeps it visible at zooms below 1.
            QPen pen(Qt::black, std::max(1.0, k), o.frame == TReportObject::Dot ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
    }
    painter.restore();
}

// A zoom of zero or less is treated as 1. At zoom 1.5 the image has 144 dots per inch, and a page
// 800 units wide becomes 1200 pixels.
QImage TReportDocument::PageImage(int index, double zoom) const
{
    const TReportPage& page = Page(index);
    const double dpi = reportunit::kPerInch * (zoom > 0 ? zoom : 1);
    const QSize size(qRound(page.widthUnits * dpi / reportunit::kPerInch),
                     qRound(page.heightUnits * dpi / reportunit::kPerInch));
    QImage image(size, QImage::Format_RGB32);
    // The resolution must be set before text is drawn: DrawPage sizes fonts by the device, so
    // without it the letters would not grow with the zoom.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined pixels, so the paper has to be painted before the page.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPage(painter, index, dpi);
    return image;
}

static QPageLayout pageLayout(const TReportPage& page)
{
    return QPageLayout(QPageSize(QPageSize::A4), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The range is settled first: with 5 pages, a request for 2 to 9 prints 2 to 5, and one starting
// at 6 fails before the device is touched. An empty document also fails. The operation is
// optional; without it there is no progress and no way to stop.
bool TReportDocument::Print(QPagedPaintDevice& device, int first, int last, QString* error,
                            const TOperationContext* operation, bool* stopped) const
{
    if (stopped) *stopped = false;
    if (PageCount() == 0) {
        if (error) *error = QStringLiteral("the report has no pages");
        return false;
    }
    first = first <= 0 ? 1 : first;
    last = last <= 0 || last > PageCount() ? PageCount() : last;
    if (first > last) {
        if (error) *error = QStringLiteral("no pages in the range asked for");
        return false;
    }
    // The first sheet starts when the painter begins, so its orientation has to be given before
    // that.
    device.setPageLayout(pageLayout(Page(first - 1)));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("the output cannot be opened for drawing");
        return false;
    }
    IProcess* progress = operation ? operation->progress.get() : nullptr;
    if (progress) {
        progress->TakeAbortClicked();  // a click left from before is not this one's
        TProcessParams p = progress->GetParams();
        p.minimum = 0;
        p.maximum = last - first + 1;
        p.position = 0;
        p.abortButton = true;
        progress->ShowWith(p);
    }
    for (int i = first - 1; i < last; ++i) {
        if (operation && i > first - 1) {
            // The progress paints and its abort button takes its click between two pages.
            QCoreApplication::processEvents();
        }
        // Asked before each page but the first. With pages 2 to 5 and i at 3, two sheets are
        // finished, and the message says 2 of 4.
        if (operation && i > first - 1 && operation->StopConfirmed(QString::fromUtf8("Прервать экспорт?"))) {
            if (stopped) *stopped = true;
            if (error) *error = QStringLiteral("stopped by the operator after %1 of %2 pages").arg(i - first + 1).arg(last - first + 1);
            painter.end();
            return false;
        }
        if (i > first - 1) {
            // The orientation of the next sheet is set before it is started.
            device.setPageLayout(pageLayout(Page(i)));
            if (!device.newPage()) {
                if (error) *error = QStringLiteral("a new page could not be started");
                painter.end();
                return false;
            }
        }
        // Devices place (0, 0) at the corner of the printable area; the page is drawn from the
        // paper's corner, so the device's own margins are taken back.
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        // translate adds to the transform already there, so without the reset the margin shift
        // would build up from page to page.
        painter.resetTransform();
        painter.translate(-paint.left(), -paint.top());
        DrawPage(painter, i, device.logicalDpiX());
        if (progress) progress->Step(1);
    }
    return painter.end();
}

// Draws into a TSafeFile and commits it only after a complete print. When printing fails or is
// stopped, Print has already filled the error text, so only the file is cancelled here.
bool TReportDocument::ExportPdf(const QString& fileName, QString* error, const TOperationContext* operation,
                                bool* stopped) const
{
    if (stopped) *stopped = false;
    TSafeFile file(fileName);
    if (!file.Open()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.ErrorString());
        return false;
    }
    {
        // The inner block destroys the writer before Commit, so it is finished with the device by
        // the time the file is put in place.
        QPdfWriter writer(&file.Device());
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Vorlane"));
        writer.setTitle(Title);
        if (!Print(writer, 0, 0, error, operation, stopped)) {
            file.Cancel();
            return false;
        }
    }
    if (!file.Commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.ErrorString());
        return false;
    }
    return true;
}
