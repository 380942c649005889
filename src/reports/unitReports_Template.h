#pragma once
// Report templates: pages of bands holding memos and pictures, read from a small XML form of our
// own (built-in templates live in the resources under :/reports/templates/<name>.xml).
//
// Units: object and band sizes are report units of 1/96 inch (A4 less 10 mm margins is
// 718.11 x 1046.93); paper sizes and margins are millimetres.
#include <QRectF>
#include <QString>

#include <vector>

namespace reportunit {
constexpr double kPerInch = 96.0;
constexpr double FromMm(double mm) { return mm / 25.4 * kPerInch; }
}  // namespace reportunit

struct TReportObject {
    enum Kind { Memo, Picture };
    enum Frame { NoFrame, Solid, Dot };
    Kind kind = Memo;
    QString name;
    QRectF rect;             // within its band
    bool clientAlign = false;  // fills its band
    QString text;            // memo text with [dataSet."Field"], [PAGE#], [TOTALPAGES#]
    int hAlign = 0;          // 0 left, 1 centre, 2 right
    int vAlign = 0;          // 0 top, 1 centre, 2 bottom
    QString fontName;
    double fontSize = 10;    // points
    bool bold = false;
    bool wordWrap = false;
    Frame frame = NoFrame;
    QString indentField;     // memo indented by indentStep per unit of this field of its record
    double indentStep = 0;
};

struct TReportBand {
    enum Kind { ReportTitle, MasterData, PageFooter };
    Kind kind = MasterData;
    QString name;
    QString dataSet;  // MasterData: the data set whose records it repeats for
    double height = 0;
    std::vector<TReportObject> objects;
};

struct TReportPageTemplate {
    QString name;
    bool landscape = false;
    double paperWidthMm = 210;   // portrait width
    double paperHeightMm = 297;  // portrait height
    double marginMm = 10;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10;
    std::vector<TReportBand> bands;

    // Page size in report units as printed (landscape exchanges width and height).
    double WidthUnits() const;
    double HeightUnits() const;
    double MarginUnits() const { return reportunit::FromMm(marginMm); }
};

struct TReportTemplate {
    QString name;
    std::vector<TReportPageTemplate> pages;

    // The object of that name (compared without regard to case) in any band, or nullptr.
    const TReportObject* FindObject(const QString& objectName) const;
};

namespace reporttemplate {
// Result codes of loading.
constexpr int kOk = 0;
constexpr int kNotFound = -1;   // no such template
constexpr int kBadForm = -2;    // the file is not a template

// Reads the template `name`: from `folder`/<name>.xml when a folder is given, else from the
// built-in resources. `error` gets a one-line reason on failure.
int Load(const QString& name, TReportTemplate* out, const QString& folder = {}, QString* error = nullptr);
// Parses a template from its XML text.
int Parse(const QByteArray& xml, TReportTemplate* out, QString* error = nullptr);
// The built-in template's resource path.
QString ResourcePath(const QString& name);
}  // namespace reporttemplate
