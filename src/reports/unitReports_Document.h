#pragma once
// A prepared report: the template laid out over the data sets into pages of placed memos and
// pictures, with the total page count known before any page is drawn ("Стр. X из Y"). Drawn with
// QPainter to a PDF file, to a printer and to page images for the preview.
#include "unitReports_Data.h"
#include "unitReports_Template.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

struct TOperationContext;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

struct TReportPlaced {
    TReportObject object;  // as in the template; rect moved onto the page (report units)
    QRectF rect;
    QString text;          // memo text with its data fields filled ([PAGE#]/[TOTALPAGES#] left)
    double indent = 0;     // memo indent in report units
    int record = 0;        // picture views: the record of their band's data set
};

struct TReportPage {
    bool landscape = false;
    double widthUnits = 0;
    double heightUnits = 0;
    std::vector<TReportPlaced> objects;
};

class TReportDocument {
public:
    // Lays `tmpl` out over `data` (shared: the pictures are asked for when a page is drawn).
    TReportDocument(const TReportTemplate& tmpl, std::shared_ptr<const TDM_Reports> data);
    ~TReportDocument();

    int PageCount() const { return int(m_pages.size()); }
    const TReportPage& Page(int index) const { return m_pages.at(std::size_t(index)); }
    const TDM_Reports& Data() const { return *m_data; }
    QString Title;  // the PDF's title

    // Something the document must keep alive as long as it lives (the temporary pictures' folder).
    std::shared_ptr<void> Keep;

    // Draws page `index` (0-based) with `painter` on a device of `dpi` dots per inch, the page's
    // top-left corner at the device's origin.
    void DrawPage(QPainter& painter, int index, double dpi) const;
    // The page as an image at `zoom` (1 = 96 dots per inch).
    QImage PageImage(int index, double zoom = 1.0) const;
    // Writes every page into a PDF file (written whole, then renamed into place). With an
    // operation, its progress counts the pages and a stop it confirms ("Прервать экспорт?") between
    // two pages ends the export with false and `*stopped` set: no file is written (nor replaced).
    bool ExportPdf(const QString& fileName, QString* error = nullptr, const TOperationContext* operation = nullptr,
                   bool* stopped = nullptr) const;
    // Prints pages first..last (1-based, 0 = from the start / to the end) on a paged device; the
    // operation as for ExportPdf.
    bool Print(QPagedPaintDevice& device, int first = 0, int last = 0, QString* error = nullptr,
               const TOperationContext* operation = nullptr, bool* stopped = nullptr) const;

    // The memo text as drawn on page `index` ([PAGE#] and [TOTALPAGES#] filled).
    QString PageText(const TReportPlaced& placed, int index) const;

private:
    void layout(const TReportTemplate& tmpl);
    std::shared_ptr<const TDM_Reports> m_data;
    std::vector<TReportPage> m_pages;
};

namespace reportdoc {
// Fills the [dataSet."Field"] expressions of a memo text from record `record` (fields of other
// data sets than the band's come from their record 0).
QString FillFields(const QString& text, const TDM_Reports& data, const QString& bandDataSet, int record);
}  // namespace reportdoc
