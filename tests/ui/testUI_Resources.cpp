// The resource module: form preparation, action images, named images, the edit menu.
#include "unitRES_controls.h"
#include "unitRES_ImageTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Leaves out the separators, so the tests can address entries by position: 0 is undo, 5 is select
// all.
QList<QAction*> EntryActions(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a;
    return out;
}

}  // namespace

// Buttons are recognised by object name whatever its case. The caption x must be replaced, and the
// click shows which result, if any, was connected.
TEST(TRES_controls, ButtonsByNameInAnyCaseGetCaptionsAndResults)
{
    struct Case {
        const char* name;
        const char* caption;
        int result;  // -1: no dialog result
    };
    const Case cases[] = {{"_BTNOK", "OK", QDialog::Accepted},     {"_btnOk", "OK", QDialog::Accepted},
                          {"_BtnCancel", "Отмена", QDialog::Rejected}, {"_BTNCLOSE", "Закрыть", QDialog::Rejected},
                          {"_btnprev", "< Назад", -1},              {"_BTNNEXT", "Далее >", -1},
                          {"_BTNHELP", "&Справка", -1}};
    for (const Case& c : cases) {
        QDialog dialog;
        auto* button = new QPushButton(QStringLiteral("x"), &dialog);
        button->setObjectName(QString::fromLatin1(c.name));
        PrepareForm(&dialog);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
        // 12345 is no result a dialog button gives, so finding it after the click proves that the
        // button did not close the dialog. The rows with -1 expect exactly that.
        dialog.setResult(12345);
        button->click();
        const int expected = c.result >= 0 ? c.result : 12345;
        EXPECT_EQ(dialog.result(), expected) << c.name;
        // Both spellings of the OK button must also become the default one, which Enter presses.
        if (QString::fromLatin1(c.name).compare(QStringLiteral("_BTNOK"), Qt::CaseInsensitive) == 0) {
            EXPECT_TRUE(button->isDefault());
        }
    }
}

// A second connection would call accept twice on one click, and the count would be 2.
TEST(TRES_controls, PreparingTwiceConnectsOnce)
{
    QDialog dialog;
    auto* ok = new QPushButton(&dialog);
    ok->setObjectName(QStringLiteral("_BTNOK"));
    int accepted = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    PrepareForm(&dialog);
    PrepareForm(&dialog);
    ok->click();
    EXPECT_EQ(accepted, 1);
}

// A font set on the widget itself is left alone, while an inherited one is replaced by the control
// font.
TEST(TRES_controls, FormColourAndFontOnlyWhenInherited)
{
    QWidget inherits;
    PrepareForm(&inherits);
    EXPECT_EQ(inherits.palette().color(QPalette::Window), QColor(241, 241, 241));
    EXPECT_EQ(inherits.font().family(), TRES_controls::ControlFontFamily());

    QWidget own;
    QFont f(QStringLiteral("DejaVu Serif"));
    own.setFont(f);
    PrepareForm(&own, 0x0000FF);
    EXPECT_EQ(own.font().family(), f.family());
    // The colour has red in its low byte, so 0x0000FF is red and not the blue it would be for Qt.
    EXPECT_EQ(own.palette().color(QPalette::Window), QColor(255, 0, 0));  // 0x00BBGGRR
}

// Walks the whole table, so a row added without a usable image fails with its index.
TEST(TRES_controls, EveryMappedActionImageLoadsAndUnknownIndexesAreNeverBlank)
{
    for (const TActionImageRow& row : ActionImageRows()) {
        const QIcon icon = ActionIcon(row.index);
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << row.index;
        EXPECT_FALSE(icon.pixmap(32, 32).isNull()) << row.index;
    }
    // An unknown index falls back to some picture, while -1 stands for no image and gives a null
    // icon.
    EXPECT_FALSE(ActionIcon(99999).pixmap(16, 16).isNull());
    EXPECT_TRUE(ActionIcon(-1).isNull());
}

TEST(TRES_controls, NamedImagesAreFoundTrimmedAndCaseless)
{
    for (const TNamedImageRow& row : NamedImageRows()) {
        QImage image;
        EXPECT_TRUE(LoadPNG(QString::fromLatin1(row.name), image)) << row.name;
        EXPECT_FALSE(image.isNull()) << row.name;
    }
    QImage image;
    // Neither the surrounding blanks nor the lower case may prevent the match.
    EXPECT_TRUE(LoadPNG(QStringLiteral("  mainicon "), image));
    EXPECT_FALSE(LoadPNG(QStringLiteral("NO_SUCH_PICTURE"), image));
    QImage logo;
    ASSERT_TRUE(LoadPNG(QStringLiteral("LOGOTIP_BW_122_025_VORLANE"), logo));
    // The real picture must have the 122 x 25 size that its name promises.
    EXPECT_EQ(logo.size(), QSize(122, 25));
}

TEST(TRES_controls, UnknownNameDrawsTheMarkerText)
{
    QImage canvas(200, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    const QRect r = RES_controls()->DrawNamedImage(p, QStringLiteral("NOPE"), 5, 5);
    // Painting has to end before the canvas is read below.
    p.end();
    // No picture was drawn, so the returned rectangle is empty even though the marker text leaves
    // pixels behind.
    EXPECT_TRUE(r.isEmpty());
    bool anyDark = false;
    // Any pixel darker than mid grey on the white canvas counts as text, so the check does not
    // depend on the font. The search stops at the first one.
    for (int y = 0; y < canvas.height() && !anyDark; ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qGray(canvas.pixel(x, y)) < 128) { anyDark = true; break; }
    EXPECT_TRUE(anyDark);
}

TEST(TRES_controls, EditMenuEntriesFollowTheEditState)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* own = new QLineEdit(&form);
    // Set before PrepareForm, which must respect a policy chosen by the form and touch the default
    // one only.
    own->setContextMenuPolicy(Qt::NoContextMenu);
    PrepareForm(&form);
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(own->contextMenuPolicy(), Qt::NoContextMenu);

    TRES_controls* res = RES_controls();
    // The entries are collected once and stay the same objects; UpdateEditMenu changes just their
    // enabled states, so it has to be called again after each change to the edit.
    const QList<QAction*> a = EntryActions(res->PopupMenuEdit());
    ASSERT_EQ(a.size(), 6);
    EXPECT_EQ(a[0]->text(), QStringLiteral("Отменить"));
    EXPECT_EQ(a[5]->text(), QStringLiteral("Выделить все"));

    // A known start: text without a selection and an empty clipboard.
    edit->setText(QStringLiteral("abcdef"));
    edit->deselect();
    QApplication::clipboard()->clear();
    res->UpdateEditMenu(edit);
    EXPECT_FALSE(a[1]->isEnabled());  // cut: nothing selected
    EXPECT_FALSE(a[2]->isEnabled());
    EXPECT_FALSE(a[4]->isEnabled());
    EXPECT_TRUE(a[5]->isEnabled());   // select all: selection shorter than the text

    edit->setSelection(0, 3);
    res->UpdateEditMenu(edit);
    EXPECT_TRUE(a[1]->isEnabled());
    a[4]->trigger();  // delete clears the selection
    // The selection covered the first three characters, so "def" remains, and the deletion leaves
    // something to undo.
    EXPECT_EQ(edit->text(), QStringLiteral("def"));
    res->UpdateEditMenu(edit);
    EXPECT_TRUE(a[0]->isEnabled());  // undo
    a[5]->trigger();
    res->UpdateEditMenu(edit);
    EXPECT_FALSE(a[5]->isEnabled());  // everything selected
}

// Only the first tilde separates; a later one stays in the hint. Without a tilde the caption
// serves as the hint too.
TEST(SplitCaptionHint, SplitsAtTheFirstTilde)
{
    QString c, h;
    SplitCaptionHint(QStringLiteral("Выполнить поиск~Выполнить поиск подключенных~x"), &c, &h);
    EXPECT_EQ(c, QStringLiteral("Выполнить поиск"));
    EXPECT_EQ(h, QStringLiteral("Выполнить поиск подключенных~x"));
    SplitCaptionHint(QStringLiteral("Обновить"), &c, &h);
    EXPECT_EQ(c, QStringLiteral("Обновить"));
    EXPECT_EQ(h, QStringLiteral("Обновить"));
}
