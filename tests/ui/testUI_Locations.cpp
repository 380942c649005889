// The locations' windows: the edit dialog's key rules, the setup window's actions, sorting and
// adding through the manager, the organization card's logo.
#include "unitLocation_Edit.h"
#include "unitLocation_Services.h"
#include "unitLocation_Setup.h"
#include "unitOrganization.h"
#include "unitOrganization_Card.h"
#include "unitTestMarkingLocale.h"
#include "unitTestSupport.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Connects the setup window's model to a real manager. The store pointer is raw and belongs to the
// manager; the two lambdas keep shared_ptr copies, and those keep the manager alive while the
// model holds them.
TLocationSetupModel modelOf(const std::shared_ptr<IApplicationEmbeddedLocationObject>& m)
{
    TLocationSetupModel model;
    model.store = &m->Store();
    auto record = [](int level, const std::vector<TLocationPart>& parts) {
        TLocationObjectData d;
        d.Level = level;
        // Parts are copied by position and the rest stay at their defaults, so callers must not
        // pass more parts than the record has room for.
        for (size_t i = 0; i < parts.size(); ++i) d.Parts[i] = parts[i];
        return d;
    };
    model.add = [m, record](int level, const std::vector<TLocationPart>& parts) -> TLocation* { return m->Add(record(level, parts)); };
    model.update = [m, record](int level, const std::vector<TLocationPart>& parts) { return m->Update(record(level, parts)); };
    return model;
}

}  // namespace

TEST(LocationEdit, LetterKeysAndSteps)
{
    TfrmLocation_Edit dialog(true);
    struct Key {
        Qt::Key key;
        QString text;
        int index;
    } keys[] = {
        {Qt::Key_F, QStringLiteral("f"), 1},        {Qt::Key_F, QStringLiteral("F"), 1},
        {Qt::Key_unknown, QString::fromUtf16(u"я"), 33}, {Qt::Key_BracketLeft, QStringLiteral("["), 23},
        {Qt::Key_1, QStringLiteral("1"), 0},        // not in the table: beep, letter cleared
        {Qt::Key_Apostrophe, QStringLiteral("'"), 31},
    };
    // One dialog serves all rows, so the index carries over. The results are positions in the
    // 33-letter Russian alphabet, with 0 for no letter. A Latin character counts as the Cyrillic
    // letter on the same key: "f" is а (1), "[" is х (23), "'" is э (31). The "1" row follows 23
    // and so proves that an unknown key clears the letter. The row for я has no usable key code,
    // so its text must decide.
    for (const Key& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
        QCoreApplication::sendEvent(dialog.LetterEdit(), &press);
        EXPECT_EQ(dialog.LetterIndex(), k.index) << k.text.toStdString();
    }
    // The 34 values 0 to 33 form a ring: up from 0 gives 33, and down from 33 gives 0, then 1.
    dialog.SetLetterIndex(0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.LetterEdit(), &up);
    EXPECT_EQ(dialog.LetterIndex(), 33);
    dialog.DownButton()->click();
    EXPECT_EQ(dialog.LetterIndex(), 0);
    dialog.DownButton()->click();
    EXPECT_EQ(dialog.LetterIndex(), 1);
}

TEST(LocationEdit, NumberRules)
{
    TfrmLocation_Edit dialog(true);
    struct Case {
        const char* text;
        // The number must fit in 24 bits: 16777215 is 2^24 - 1, and one more would run into the
        // bits that hold the letter. 9999999999 does not even fit in 32 bits. Zero and empty text
        // are refused too.
        bool ok;
    } cases[] = {{"", false}, {"0", false}, {"5", true}, {"16777215", true}, {"16777216", false}, {"9999999999", false}};
    for (const Case& c : cases) {
        dialog.NumberEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.Acceptable(), c.ok) << c.text;
        // The message names the limit only when the number is too large. In this table those are
        // the refused texts of eight characters or more; "" and "0" fail without mentioning it.
        EXPECT_EQ(dialog.ProblemLabel()->text().contains(QStringLiteral("16777215")), QByteArray(c.text).size() >= 8 && !c.ok) << c.text;
    }
    // The edge case: well number 5 typed with the key "f".
    dialog.NumberEdit()->setText(QStringLiteral("5"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    QCoreApplication::sendEvent(dialog.LetterEdit(), &press);
    // The letter index goes above the 24 number bits: а is 1, so the ID is 16777216 + 5 =
    // 16777221.
    EXPECT_EQ(dialog.ID(), (1u << 24) + 5);
}

TEST(LocationSetup, ActionsSortingAndAdding)
{
    auto manager = MakeLocationObjectManager(testsupport::scratchDir("setup"), QStringLiteral("vl.lobj"));
    manager->Load();
    TfrmLocation_Setup window(modelOf(manager), true);
    // With an empty store only a top-level field can be added, since the lower levels need a
    // parent and editing or deleting needs a focused location.
    EXPECT_TRUE(window.AddAction(1)->isEnabled());
    EXPECT_FALSE(window.AddAction(2)->isEnabled());
    EXPECT_FALSE(window.AddAction(3)->isEnabled());
    EXPECT_FALSE(window.EditAction()->isEnabled());
    EXPECT_FALSE(window.DeleteAction()->isEnabled());

    // Add a field, then two pads under it through the edit dialog.
    std::vector<std::pair<std::uint32_t, QString>> typed = {{1, "Поле"}, {10, "Куст 10"}, {(1u << 24) + 2, "Куст 2А"}};
    size_t next = 0;
    // Takes the place of the user in the edit dialog: each call fills in the next entry of typed,
    // and true stands for OK. The hook is static and refers to locals, so it has to be cleared
    // before they go out of scope.
    TfrmLocation_Setup::SetEditHook([&](TfrmLocation_Edit& d) {
        d.SetID(typed[next].first);
        d.SetCaptionText(typed[next].second);
        ++next;
        return true;
    });
    window.AddAction(1)->trigger();
    // A location just added gets the focus, and that in turn enables adding the level below it.
    ASSERT_NE(window.Focused(), nullptr);
    EXPECT_TRUE(window.AddAction(2)->isEnabled());
    EXPECT_FALSE(window.AddAction(3)->isEnabled());
    const TLocation* field = window.Focused();
    window.AddAction(2)->trigger();
    // Adding the first pad moved the focus to it, so the field is focused again to start the
    // second pad from the same parent.
    window.Focus(field);
    window.AddAction(2)->trigger();
    TfrmLocation_Setup::SetEditHook({});
    ASSERT_EQ(manager->Fields().size(), 1u);
    ASSERT_EQ(manager->Fields()[0]->Count(), 2);
    EXPECT_TRUE(window.AddAction(3)->isEnabled());

    // By ID: the pad 000010_ before 000002А; by Caption descending after two clicks on its header.
    QTreeWidgetItem* top = window.Tree()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    // IDs are compared as numbers, not as shown: 10 comes before 16777218, although "000002А"
    // would sort before "000010_" as text. The underscore stands where there is no letter.
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("000010_"));
    EXPECT_EQ(top->child(1)->text(0), QString::fromUtf16(u"000002А"));
    // The first call selects the caption column and the second reverses it to descending. "Куст
    // 2А" then leads, because "2" is greater than "1" in "Куст 10".
    window.SortBy(1);
    window.SortBy(1);
    EXPECT_EQ(window.SortOrder(), 1);
    EXPECT_EQ(window.SortDirect(), 1);
    // Fetched again so that the check does not rely on tree items surviving a sort.
    top = window.Tree()->topLevelItem(0);
    EXPECT_EQ(top->child(0)->text(1), QStringLiteral("Куст 2А"));

    // Picking closes with the focused location.
    window.Focus(manager->Fields()[0]->Child(0));
    window.PickAction()->trigger();
    EXPECT_EQ(window.Chosen(), manager->Fields()[0]->Child(0));
}

TEST(LocationSetup, RefusedAddShowsTheSaveError)
{
    auto manager = MakeLocationObjectManager(testsupport::scratchDir("refused"), QStringLiteral("vl.lobj"));
    manager->Load();
    TLocationSetupModel model = modelOf(manager);
    // A null result is how the model reports a refused add. Only add is replaced; the store and
    // update still belong to the manager.
    model.add = [](int, const std::vector<TLocationPart>&) -> TLocation* { return nullptr; };
    TfrmLocation_Setup window(model, false);
    QStringList boxes;
    uibox::SetHook([&](uibox::Kind, const QString& text) { boxes << text; });
    TfrmLocation_Setup::SetEditHook([](TfrmLocation_Edit& d) {
        d.SetID(3);
        return true;
    });
    window.AddAction(1)->trigger();
    // Both hooks would outlast this test, and the box hook writes to a local list, so they are
    // cleared before the function ends.
    TfrmLocation_Setup::SetEditHook({});
    uibox::SetHook({});
    // Comparing the whole list also proves that the error was shown exactly once.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Не удалось сохранить данные")});
}

TEST(OrganizationCard, LogoPreviewAndStore)
{
    const QString dir = testsupport::scratchDir("card");
    const QString png = QDir(dir).filePath("logo.png");
    // Wider than the 500-pixel card below, so the fitted preview has to come out narrower than the
    // picture's own 800 pixels.
    QImage picture(800, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(png));
    // Store() writes into the installed organization, so one has to be in place before the card is
    // used.
    services::InstallOrganization(std::make_shared<TOrganization>());
    TfrmOrganization_Card card;
    card.resize(500, 500);
    // Leading blanks are trimmed before the file is opened, and the edit shows the trimmed path. 0
    // means the logo was loaded.
    EXPECT_EQ(card.SetLogoFile(QStringLiteral("  ") + png), 0);
    EXPECT_EQ(card.FileEdit()->text(), png);
    card.SetRealSize(true);
    EXPECT_EQ(card.Preview()->pixmap().width(), 800);
    card.SetRealSize(false);
    EXPECT_LT(card.Preview()->pixmap().width(), 800);
    // No such file was written. The failure returns a non-zero code and also clears the earlier
    // picture, so the good file is set again before storing.
    EXPECT_EQ(card.SetLogoFile(QDir(dir).filePath("none.jpg")), 3);
    EXPECT_TRUE(card.Preview()->pixmap().isNull());
    card.SetLogoFile(png);
    card.NameEdit()->setText(QStringLiteral("ООО Скважина"));
    card.Store();
    EXPECT_EQ(GetOrganization()->Name(), QStringLiteral("ООО Скважина"));
    EXPECT_TRUE(GetOrganization()->HasLogo());
    services::ReleaseOrganization();
}

// Switching the language re-translates the open setup window and the organization card: their
// texts go through the locale service and follow its change notification.
TEST(LocationWindows, SwitchingTheLanguageReTranslatesTheOpenWindows)
{
    const QString folder = testsupport::scratchDir("location-languages");
    testsupport::MarkingLocaleInPlace marking(folder);
    ASSERT_EQ(GetSystemLocale()->Count(), 2);
    auto manager = MakeLocationObjectManager(testsupport::scratchDir("setup-language"), QStringLiteral("vl.lobj"));
    manager->Load();
    TfrmLocation_Setup window(modelOf(manager), true);
    services::InstallOrganization(std::make_shared<TOrganization>());
    TfrmOrganization_Card card;
    // These collect the texts anew at every call, so the same lambdas serve before and after a
    // switch.
    const auto groupTitles = [&] {
        QStringList titles;
        for (QGroupBox* g : card.findChildren<QGroupBox*>()) titles << g->title();
        return titles;
    };
    const auto buttonTexts = [&] {
        QStringList texts;
        for (QPushButton* b : card.findChildren<QPushButton*>()) texts << b->text();
        return texts;
    };
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Объекты учета"));
    EXPECT_TRUE(card.windowTitle().endsWith(QStringLiteral(" [ Карточка предприятия ]")));

    // Both windows are already open here, so marked texts below can only come from their reaction
    // to the change.
    testsupport::MarkingLocaleInPlace::Select(9);
    struct Case {
        const char* what;
        QString shown;
        QString expected;
    };
    // The shown texts are read while this table is built, so it has to come after the switch. The
    // title's section() drops what stands before " [ ". Group and button rows only ask whether the
    // text is present, as "yes" or an empty string.
    const Case cases[] = {
        {"setup title", window.windowTitle(), QStringLiteral("EN:Объекты учета")},
        {"setup action", window.CloseAction()->text(), QStringLiteral("EN:Завершить работу")},
        {"setup pick", window.PickAction()->text(), QStringLiteral("EN:Выбрать для работы")},
        {"setup level", window.AddAction(2)->text(), QStringLiteral("EN:Куст")},
        {"setup header", window.Tree()->headerItem()->text(1), QStringLiteral("EN:Наименование")},
        {"card title", card.windowTitle().section(QStringLiteral(" [ "), 1), QStringLiteral("EN:Карточка предприятия ]")},
        {"card group", groupTitles().contains(QStringLiteral("EN:Логотип организации")) ? QStringLiteral("yes") : QString(), QStringLiteral("yes")},
        {"card button", buttonTexts().contains(QStringLiteral("EN:Сжать")) ? QStringLiteral("yes") : QString(), QStringLiteral("yes")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;

    // Switching back must give the plain texts again, so the windows have to translate from the
    // source text and not from what they currently show.
    testsupport::MarkingLocaleInPlace::Select(25);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Объекты учета"));
    EXPECT_EQ(window.Tree()->headerItem()->text(1), QStringLiteral("Наименование"));
    EXPECT_TRUE(groupTitles().contains(QStringLiteral("Логотип организации")));
}
