/*
 * Checks the organization card: how it judges a logo file, and how a configuration section passes
 * values to it. The first test walks one card through a list of file names and compares status,
 * picture and trimmed name. The second changes the section while a card exists, then again after
 * the card is destroyed.
 */
#include "unitConfig_Sections.h"
#include "unitOrganization.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

TEST(TOrganization, LogoStatusAndTrimming)
{
    const QString dir = testsupport::scratchDir("organization");
    const QString png = QDir(dir).filePath("logo.png");
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString named = QDir(dir).filePath("logo.jpg");  // a PNG under a JPEG name still reads
    ASSERT_TRUE(QFile::copy(png, named));
    const QString text = QDir(dir).filePath("notes.jpg");
    ASSERT_TRUE(testsupport::writeAll(text, "not a picture at all"));
    const QString huge = QDir(dir).filePath("huge.png");
    QByteArray big = testsupport::readAll(png);
    // The file still begins as a valid PNG but is larger than kMaxLogoBytes by the size of that
    // PNG, so its size is what gets it refused.
    big.append(QByteArray(int(IOrganization::kMaxLogoBytes), '\0'));
    ASSERT_TRUE(testsupport::writeAll(huge, big));

    TOrganization org;
    EXPECT_EQ(org.LogoStatus(), 1);
    // Status 0 is a logo that was read, 1 no file name, 2 something that exists but cannot be
    // used, and 3 a missing file.
    struct Case {
        QString name;
        int status;
    } cases[] = {
        {QStringLiteral("   ") + png + QStringLiteral("  "), 0},
        {QString(), 1},
        {text, 2},
        {huge, 2},
        {dir, 2},
        {QDir(dir).filePath("missing.jpg"), 3},
        {named, 0},
    };
    // The same card goes through the list, so a logo read for one case must be gone when the next
    // one fails.
    for (const Case& c : cases) {
        org.SetImageFileName(c.name);
        EXPECT_EQ(org.LogoStatus(), c.status) << c.name.toStdString();
        EXPECT_EQ(org.HasLogo(), c.status == 0);
        EXPECT_EQ(org.Logo().isNull(), c.status != 0);
        EXPECT_EQ(org.ImageFileName(), c.name.trimmed());
    }
    // This relies on the last case being a good picture.
    EXPECT_EQ(org.Logo().size(), QSize(20, 10));
}

TEST(TOrganization, ConfigurationSectionGoesStraightToTheCard)
{
    TConfigItemOrganization section(QStringLiteral("Organization"), nullptr);
    {
        // The card is not handed to the section; the section has to find it while it lives, and
        // the block ends that life before the last check.
        TOrganization org;
        section.SetOrgName(QStringLiteral("ООО \"Скважина\""));
        section.SetAddress(QStringLiteral("г. Уфа"));
        section.SetImageFileName(QStringLiteral("  /nowhere/logo.jpg "));
        EXPECT_EQ(org.Name(), QStringLiteral("ООО \"Скважина\""));
        EXPECT_EQ(org.Address(), QStringLiteral("г. Уфа"));
        EXPECT_EQ(org.ImageFileName(), QStringLiteral("/nowhere/logo.jpg"));
        EXPECT_EQ(org.LogoStatus(), 3);
        org.SetName(QStringLiteral("Другое"));
        EXPECT_EQ(section.OrgName(), QStringLiteral("Другое"));
    }
    // With the card gone the section keeps values on its own again.
    section.SetOrgName(QStringLiteral("x"));
    EXPECT_EQ(section.OrgName(), QStringLiteral("x"));
}
