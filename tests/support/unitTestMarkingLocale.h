#pragma once
// A locale with a second language (English, from a language file written into `folder`) whose
// translation marks every text with "EN:", so a window test sees which texts went through the
// translation after a language switch. Installed for one scope; the plain locale comes back after.
#include "unitCore_SystemLocale.h"

#include <QFile>
#include <QString>

#include <memory>

namespace testsupport {

class TMarkingLocale : public TSystemLocale {
public:
    using TSystemLocale::TSystemLocale;
    QString Translate(const QString& text) const override
    {
        return CurrentLanguage().primary == 9 ? QStringLiteral("EN:") + text : text;
    }
};

struct MarkingLocaleInPlace {
    explicit MarkingLocaleInPlace(const QString& folder)
    {
        QFile lng(folder + QStringLiteral("/Vorlane.en.lng"));
        if (lng.open(QIODevice::WriteOnly)) lng.write("[INFO_ON_LOCALE]\r\nLOCALE_LANG=9\r\nLOCALE_SUBLANG=1\r\n");
        lng.close();
        TSystemLocaleOptions options;
        options.languageFolders = QStringList{folder};
        options.userPrimary = 25;
        services::InstallSystemLocale(std::make_shared<TMarkingLocale>(options));
    }
    ~MarkingLocaleInPlace() { services::InstallSystemLocale(std::make_shared<TSystemLocale>()); }
    static void Select(int primary) { GetSystemLocale()->SelectLanguage(primary); }
};

}  // namespace testsupport
