// Qt's own texts come in Russian from Qt's translation, found beside the program or in Qt's folder.
#include "unitApp_QtTranslations.h"

#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Debian's Qt translations (qt6-translations-l10n); the Windows build reads the same file.
const QString kShipped = QStringLiteral(VORLANE_QT_TRANSLATIONS "/qtbase_ru.qm");

TEST(QtTranslations, TheFirstFolderThatHasTheFileWinsAndQtSpeaksRussian)
{
    if (!QFile::exists(kShipped)) GTEST_SKIP() << "no " << kShipped.toStdString() << " (qt6-translations-l10n)";
    const QString empty = testsupport::scratchDir(QStringLiteral("qt-translations-empty"));
    const QString beside = testsupport::scratchDir(QStringLiteral("qt-translations-beside"));
    ASSERT_TRUE(QFile::copy(kShipped, beside + QStringLiteral("/qtbase_ru.qm")));

    // The test main has Qt's translation installed: start from Qt's own English.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(t);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    const QString loaded = InstallQtTranslations(*QCoreApplication::instance(), {empty, beside});
    EXPECT_EQ(loaded, beside + QStringLiteral("/qtbase_ru.qm"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));

    // Nowhere to be found: nothing installed, Qt stays as it is.
    EXPECT_EQ(InstallQtTranslations(*QCoreApplication::instance(), {empty}), QString());
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(t);
}

TEST(QtTranslations, TheProgramsOwnFolderIsSearchedFirst)
{
    const QStringList folders = QtTranslationFolders();
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders.front(), QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
}

}  // namespace
