#pragma once
// TDM_Reports: the data a report template is filled from — the four data sets "dataTitle",
// "dataFooter", "dataPoint" and "dataImages" — and the pictures given to the picture views before
// they are printed ("ImageLogotip", "DataGraph").
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// A name/value pair of text.
struct TVarItem {
    QString Name;
    QString Value;
};

class TDM_Reports {
public:
    // Data sets ----------------------------------------------------------------------------------
    void AddTitle(const QString& name, const QString& value) { m_title.push_back({name, value}); }
    // The footer's record count follows the pairs added.
    void AddFooter(const QString& name, const QString& descr) { m_footer.push_back({name, descr}); }
    void SetPictureCount(int count) { m_pictures = count < 0 ? 0 : count; }
    void SetPointCount(int count) { m_points = count < 0 ? 0 : count; }
    void ClearPairs();

    const std::vector<TVarItem>& TitlePairs() const { return m_title; }
    const std::vector<TVarItem>& FooterPairs() const { return m_footer; }
    int PictureCount() const { return m_pictures; }

    // Records of a data set (0 for an unknown one; names compared without regard to case).
    int RecordCount(const QString& dataSet) const;
    // The value of a field of record `record`; empty when there is none.
    QString Value(const QString& dataSet, int record, const QString& field) const;

    // Pictures -----------------------------------------------------------------------------------
    // The picture of the view `name` for record `record` of its band's data set (0 outside a
    // master band). A null image leaves the view empty. Defaults: "ImageLogotip" gives Logo or,
    // when it is null, the built-in logo; "DataGraph" loads PictureFile(record) when it exists.
    std::function<QImage(const QString& name, int record)> OnPicture;
    QImage Picture(const QString& name, int record) const;

    QImage Logo;                                  // the organization's logo, null when it has none
    std::function<QString(int record)> PictureFile;  // "dataImages"."FileName" of a record

private:
    std::vector<TVarItem> m_title;
    std::vector<TVarItem> m_footer;
    int m_pictures = 0;
    int m_points = 1;
};

namespace reportdata {
// The built-in black-and-white logo printed when the organization has none
// ("LOGOTIP_BW_122_025_VORLANE", 122 x 25).
QImage BuiltInLogo();
}  // namespace reportdata
