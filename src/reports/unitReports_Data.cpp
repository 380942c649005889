/*
 * Answers a report's questions about its data: how many records a data set has, what a field holds
 * and which image belongs in a picture view. Value checks the record number against RecordCount,
 * so the two must agree on data set names and sizes. Title pairs are looked up by name within one
 * record, whereas a footer pair is a record of its own.
 */
#include "unitReports_Data.h"

#include "unitReports_Fonts.h"

#include <QFile>
#include <QPainter>

void TDM_Reports::ClearPairs()
{
    m_title.clear();
    m_footer.clear();
}

static bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

int TDM_Reports::RecordCount(const QString& dataSet) const
{
    if (same(dataSet, "dataTitle")) return 1;
    if (same(dataSet, "dataFooter")) return int(m_footer.size());
    if (same(dataSet, "dataPoint")) return m_points;
    if (same(dataSet, "dataImages")) return m_pictures;
    return 0;
}

QString TDM_Reports::Value(const QString& dataSet, int record, const QString& field) const
{
    // This check also guards the vector indexing for dataFooter below, which has no bounds check
    // of its own.
    if (record < 0 || record >= RecordCount(dataSet)) return {};
    if (same(dataSet, "dataTitle")) {
        // With duplicate names the pair added first wins.
        for (const auto& pair : m_title)
            if (pair.Name.compare(field, Qt::CaseInsensitive) == 0) return pair.Value;
        return {};
    }
    if (same(dataSet, "dataFooter")) {
        if (same(field, "Name")) return m_footer[std::size_t(record)].Name;
        if (same(field, "Descr")) return m_footer[std::size_t(record)].Value;
        return {};
    }
    if (same(dataSet, "dataImages") && same(field, "FileName")) return PictureFile ? PictureFile(record) : QString();
    return {};  // dataPoint: "Descr" and "iLevel" are not supplied
}

QImage TDM_Reports::Picture(const QString& name, int record) const
{
    // A set OnPicture replaces the defaults entirely: its null image is returned as it is, with no
    // fall back to the logo.
    if (OnPicture) return OnPicture(name, record);
    if (same(name, "ImageLogotip")) return Logo.isNull() ? reportdata::BuiltInLogo() : Logo;
    if (same(name, "DataGraph") && PictureFile) {
        // A missing or unreadable picture leaves the view empty.
        const QString file = PictureFile(record);
        if (!file.isEmpty() && QFile::exists(file)) return QImage(file);
    }
    return {};
}

namespace reportdata {

QImage BuiltInLogo()
{
    // Drawn rather than stored: a black mark and the program's name, 122 x 25.
    QImage image(122, 25, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPointF wave[] = {{2, 4}, {9, 4}, {13, 16}, {17, 4}, {24, 4}, {16, 22}, {10, 22}};
    p.drawPolygon(wave, 7);
    QFont font = reportfont::Font(QStringLiteral("Arial"), 1, true);
    // The pixel size overrides the point size passed above, so the lettering keeps its height
    // whatever the resolution.
    font.setPixelSize(17);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(28, 0, 94, 25), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VORLANE"));
    return image;
}

}  // namespace reportdata
