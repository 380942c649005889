/*
 * Turns report templates from XML text into a tree of pages, bands and objects, and answers size
 * and lookup questions about it. Load checks the name, picks the caller's folder or the built-in
 * resource, and hands the bytes to Parse. Parse walks the start tags once, remembering the page
 * and band opened last, and hands over its result only when the whole text is accepted. A failure
 * comes back as a code, with a one-line reason in the optional error string.
 */
#include "unitReports_Template.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

// Stands at file scope because Q_INIT_RESOURCE cannot be used inside a namespace. The static local
// runs the registration on the first call only.
static void initReportResources()
{
    // The templates are compiled into this static library; its resources need registering once.
    static const bool done = [] {
        Q_INIT_RESOURCE(reports);
        return true;
    }();
    (void)done;
}

// Paper sizes are stored as portrait and swapped here: A4 is 793.7 units wide in portrait (210 /
// 25.4 * 96) and 1122.5 in landscape (297 / 25.4 * 96). The margins are included.
double TReportPageTemplate::WidthUnits() const
{
    return reportunit::FromMm(landscape ? paperHeightMm : paperWidthMm);
}

double TReportPageTemplate::HeightUnits() const
{
    return reportunit::FromMm(landscape ? paperWidthMm : paperHeightMm);
}

// Searches in page, band and object order, so the first of several objects with one name wins. The
// pointer leads into this template's own vectors and holds only while they stay unchanged.
const TReportObject* TReportTemplate::FindObject(const QString& objectName) const
{
    for (const auto& page : pages)
        for (const auto& band : page.bands)
            for (const auto& object : band.objects)
                if (object.name.compare(objectName, Qt::CaseInsensitive) == 0) return &object;
    return nullptr;
}

namespace reporttemplate {

namespace {

// A missing or empty attribute gives the fallback and is no error. Text that is not a number, or a
// value below 0 or above 100000, clears ok; nothing here sets it back, so one flag gathers the
// faults of a whole parse.
double number(const QXmlStreamAttributes& a, const char* name, double fallback, bool* ok)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty()) return fallback;
    bool good = false;
    const double d = v.toDouble(&good);
    if (!good || d < 0 || d > 100000) *ok = false;
    return good ? d : fallback;
}

// Serves both HAlign and VAlign, hence Right and Bottom share the 2. Left, Top, a missing
// attribute and an unknown word give 0.
int alignment(QStringView v)
{
    if (v.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0) return 1;
    if (v.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

}  // namespace

QString ResourcePath(const QString& name) { return QStringLiteral(":/reports/templates/%1.xml").arg(name); }

int Parse(const QByteArray& xml, TReportTemplate* out, QString* error)
{
    // Filled aside and moved to out after the last check, so a rejected text leaves the caller's
    // template as it was.
    TReportTemplate t;
    QXmlStreamReader r(xml);
    bool ok = true;
    TReportPageTemplate* page = nullptr;
    TReportBand* band = nullptr;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return kBadForm;
    };
    while (!r.atEnd()) {
        // End tags are skipped too, so a band joins the page started last and an object the band
        // started last.
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView tag = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (tag == QLatin1String("Report")) {
            t.name = a.value(QLatin1String("Name")).toString();
        } else if (tag == QLatin1String("Page")) {
            t.pages.emplace_back();
            page = &t.pages.back();
            // Without this reset an object placed directly in the new page would join a band of
            // the previous page.
            band = nullptr;
            page->name = a.value(QLatin1String("Name")).toString();
            page->landscape = a.value(QLatin1String("Orientation")).compare(QLatin1String("Landscape"),
                                                                             Qt::CaseInsensitive) == 0;
            page->marginMm = number(a, "Margin", 10, &ok);
            if (a.hasAttribute(QLatin1String("FontName"))) page->fontName = a.value(QLatin1String("FontName")).toString();
            page->fontSize = number(a, "FontSize", 10, &ok);
        } else if (tag == QLatin1String("Band")) {
            if (!page) return fail(QStringLiteral("a band outside a page"));
            page->bands.emplace_back();
            band = &page->bands.back();
            band->name = a.value(QLatin1String("Name")).toString();
            const QStringView kind = a.value(QLatin1String("Kind"));
            // Kind is matched with regard to case, unlike Orientation, and an unknown word rejects
            // the template instead of leaving the default MasterData.
            if (kind == QLatin1String("ReportTitle")) band->kind = TReportBand::ReportTitle;
            else if (kind == QLatin1String("PageFooter")) band->kind = TReportBand::PageFooter;
            else if (kind == QLatin1String("MasterData")) band->kind = TReportBand::MasterData;
            else return fail(QStringLiteral("band %1 of unknown kind '%2'").arg(band->name, kind.toString()));
            band->dataSet = a.value(QLatin1String("DataSet")).toString();
            band->height = number(a, "Height", 0, &ok);
            if (band->kind == TReportBand::MasterData && band->dataSet.isEmpty())
                return fail(QStringLiteral("master band %1 without a data set").arg(band->name));
        } else if (tag == QLatin1String("Memo") || tag == QLatin1String("Picture")) {
            if (!band || !page) return fail(QStringLiteral("an object outside a band"));
            TReportObject o;
            o.kind = tag == QLatin1String("Memo") ? TReportObject::Memo : TReportObject::Picture;
            o.name = a.value(QLatin1String("Name")).toString();
            o.rect = QRectF(number(a, "Left", 0, &ok), number(a, "Top", 0, &ok), number(a, "Width", 0, &ok),
                            number(a, "Height", 0, &ok));
            o.clientAlign = a.value(QLatin1String("Align")) == QLatin1String("Client");
            o.text = a.value(QLatin1String("Text")).toString();
            o.hAlign = alignment(a.value(QLatin1String("HAlign")));
            o.vAlign = alignment(a.value(QLatin1String("VAlign")));
            // An object without a font takes its page's, which is already known because the page
            // tag comes first.
            o.fontName = a.hasAttribute(QLatin1String("FontName")) ? a.value(QLatin1String("FontName")).toString()
                                                                   : page->fontName;
            o.fontSize = number(a, "FontSize", page->fontSize, &ok);
            o.bold = a.value(QLatin1String("Bold")) == QLatin1String("1");
            o.wordWrap = a.value(QLatin1String("WordWrap")) == QLatin1String("1");
            const QStringView frame = a.value(QLatin1String("Frame"));
            o.frame = frame == QLatin1String("Dot")     ? TReportObject::Dot
                      : frame == QLatin1String("Solid") ? TReportObject::Solid
                                                        : TReportObject::NoFrame;
            o.indentField = a.value(QLatin1String("IndentField")).toString();
            o.indentStep = number(a, "IndentStep", 0, &ok);
            band->objects.push_back(o);
        }
    }
    if (r.hasError()) return fail(QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString()));
    // Checked after the walk: by now t may hold fallbacks or out-of-range values, and this return
    // keeps them from out.
    if (!ok) return fail(QStringLiteral("a size or position is not a number in range"));
    if (t.pages.empty()) return fail(QStringLiteral("the template has no pages"));
    *out = std::move(t);
    return kOk;
}

int Load(const QString& name, TReportTemplate* out, const QString& folder, QString* error)
{
    // Has to precede the open below, which finds a built-in template only once the resources are
    // registered.
    initReportResources();
    // Template names are plain words: never a path taken from outside.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))) {
            if (error) *error = QStringLiteral("'%1' is not a template name").arg(name);
            return kNotFound;
        }
    const QString path = folder.isEmpty() ? ResourcePath(name) : QDir(folder).filePath(name + QStringLiteral(".xml"));
    QFile file(path);
    // An empty name passes the character loop above, so it is refused here.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("template %1 not found (%2)").arg(name, path);
        return kNotFound;
    }
    QString why;
    const int rc = Parse(file.readAll(), out, &why);
    // Parse does not know the template's name, so it is put before the reason here, as in
    // "template X: a band outside a page".
    if (rc != kOk && error) *error = QStringLiteral("template %1: %2").arg(name, why);
    return rc;
}

}  // namespace reporttemplate
