#pragma once
// Printing a measurement as a report: the chart cut into consecutive windows as long as the one
// it shows, each drawn as a picture (the first with the value scales), the title page filled
// from the measurement, the organization and the program's version, and the report laid out from
// the template of the chart's direction. The result is a prepared document the caller previews,
// prints or exports; the temporary pictures live as long as that document.
//
// GUI-free: error boxes and the "many pages" question go through callbacks, the progress and the
// operator's stop through the caller's TOperationContext.
#include "unitReports_Document.h"

#include "unitCore_Operation.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TExChart;

// The organization card as the report needs it (the caller fills it from IOrganization).
struct TReportOrganization {
    QString Name;
    QString Address;
    QImage Logo;  // null: the built-in logo is printed
};

// What the title and the footer pairs say about the measurement.
struct TReportMeasurement {
    QString Name;          // the measurement's own name; when set it is the report title
    QString DeviceName;    // gauge model
    QString DeviceNumber;  // serial number
    std::uint32_t OnTime = 0;  // start of recording, seconds since 2000 (0: unknown)
    // Owner and object bindings, each already written as "<number>, <caption>" (empty: unbound).
    QString Shop, Crew, Area, Brush, Pore;
};

struct TMeasurementReportOptions {
    TReportOrganization Organization;
    TReportMeasurement Measurement;
    QString Copyright;        // empty: the program version's LegalCopyright
    QString ImagesFolder;     // where the temporary pictures go; empty: the system's temporary folder
    QString TemplateFolder;   // empty: the built-in templates
    // More chart pages than this are only made when OnManyPages agrees (no callback: they are).
    int MaxPagesWithoutAsking = 100;
    std::function<bool(int pages)> OnManyPages;
    // Shows an error box (blocking until closed); the text then goes to the dead log.
    std::function<void(const QString& text)> OnErrorBox;
    bool WriteDeadLog = true;
    // Where the progress shows (with its abort button) and how the operator stops the building:
    // a confirmed stop between two pictures ends it with kAborted, leaving no pictures and no
    // document. No progress: none is shown.
    TOperationContext Operation;
    // Pages added after the chart's (the well-test analysis): each draws its picture into the
    // picture view's area, given at twice the view's size so the page prints sharp.
    std::vector<std::function<void(QPainter& painter, const QRectF& area)>> ExtraPages;
};

namespace reportcode {
constexpr int kOk = 0;
constexpr int kTemplateNotLoaded = -1;
constexpr int kNoPictureView = -2;
constexpr int kPictureViewSearch = -3;
constexpr int kCancelled = -4;       // the operator declined a report of many pages
constexpr int kPictureNotWritten = -5;
constexpr int kNothingToDraw = -6;   // the chart has no size to draw (picture view of size 0)
constexpr int kAborted = -7;         // the operator stopped the building at the progress window
}  // namespace reportcode

namespace reportids {
// Dead-log identifiers of the logged error boxes.
inline constexpr const char* kTemplateNotLoaded = "{F4E9E328-12AA-45AF-AD3B-2C1B7D747042}";
inline constexpr const char* kNoPictureView = "{04B569AF-564A-4EB8-9EE8-09130018A699}";
inline constexpr const char* kPictureViewSearch = "{6DF5DA50-2229-47B9-9E7C-72B11BF50244}";
}  // namespace reportids

struct TMeasurementReport {
    int Code = reportcode::kOk;
    QString Error;                              // one line for logs and the CLI
    int Pictures = 0;                           // chart pages made
    int ExtraPages = 0;                         // pages of ExtraPages made after them
    std::unique_ptr<TReportDocument> Document;  // when Code is 0
};

// The number of chart pictures for data [dataBegin, dataEnd] cut into windows of `length` ms: the
// last picture is the first whose window reaches the data's end; one when `length` <= 0.
std::int64_t ReportPictureCount(std::int64_t dataBegin, std::int64_t dataEnd, std::int64_t length);

// The title pairs: ReportTitle, OrgName, OrgAddress, Copyright.
void AddReportTitlePairs(TDM_Reports& data, const TMeasurementReportOptions& options);
// The footer pairs of the title page, in their order.
void AddReportFooterPairs(TDM_Reports& data, const TReportMeasurement& measurement);
// The report title of a measurement: its Name, else "<model> № <serial>, <start>".
QString ReportTitleOf(const TReportMeasurement& measurement);

// Makes the report of `chart` (its data, sensors, direction and visible window). The chart is
// left showing the window it had, with its own scales setting.
TMeasurementReport PrintMeasurementReport(TExChart& chart, const TMeasurementReportOptions& options);
