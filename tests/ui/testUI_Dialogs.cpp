// The small input dialogs and the wizard frame: what comes back on OK and on Cancel.
#include "unitGET_Date.h"
#include "unitGET_DatePeriod.h"
#include "unitGET_LongwordValue.h"
#include "unitGet_Color.h"
#include "unitGet_DateTime.h"
#include "unitGet_SyncDateTime.h"
#include "unitDialogs_Calendar.h"
#include "unitWizard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QTimeEdit>
#include <QTimer>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The event is delivered synchronously and straight to the widget, so neither focus nor a visible
// window is needed, and its effect can be checked as soon as this returns. It carries no text, and
// no release follows.
void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Runs `open` (which shows a modal dialog) and, once the dialog is up, lets `act` work on it and
// then closes it with OK (accept) or Cancel.
template <typename Form>
bool Answer(const std::function<bool()>& open, const std::function<void(Form*)>& act, bool accept)
{
    // The timer is queued before the dialog exists and fires once open() runs the dialog's event
    // loop. The lambda holds the locals by reference, so open() must block until the dialog is
    // closed.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!form) {
            // Fallback for a dialog that is up but is not the active modal widget: a visible
            // top-level window of the wanted type will do. There is no break, so with several the
            // last one counts.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Form*>(w); f && f->isVisible()) form = f;
        }
        if (!form) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        // Callers pass {} when the dialog needs no input; an empty std::function tests false and
        // is not called.
        if (act) act(form);
        auto* box = form->template findChild<QDialogButtonBox*>();
        // ASSERT_NE returns from this lambda only, not from the test that called Answer. That
        // works because the lambda returns void.
        ASSERT_NE(box, nullptr);
        // These checks run for each dialog opened through Answer, so the individual tests need not
        // repeat them. button() gives null for a button the box lacks, which means the Help button
        // has to exist and merely be hidden.
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        EXPECT_FALSE(box->button(QDialogButtonBox::Help)->isVisible());
        // click() does nothing on a disabled button, so with accept set, act must leave input that
        // keeps OK enabled; otherwise the dialog stays open and open() does not return. Cancelling
        // calls reject() directly instead of pressing the button.
        if (accept) box->button(QDialogButtonBox::Ok)->click();
        else form->reject();
    });
    // Blocks until the lambda above has closed the dialog, then passes on the tested function's
    // own result: true for OK, false for Cancel.
    return open();
}

}  // namespace

TEST(SmallDialogs, CancelLeavesEveryValueUntouched)
{
    // The starting values are neither zero nor null, so a dialog that wrote a default back on
    // Cancel would be noticed as well as one that wrote its input.
    quint32 colour = 0x123456, number = 77;
    QDate date(2020, 5, 6), first(2020, 1, 1), last(2020, 2, 2), dtDate(2021, 3, 4);
    QTime dtTime(5, 6, 7);
    QDateTime sync(QDate(2022, 1, 2), QTime(3, 4, 5));
    bool useSystem = false;
    EXPECT_FALSE(Answer<TfrmGet_Color>([&] { return GetColor(nullptr, colour); }, {}, false));
    // The edit, the calendar and the system choice are changed before cancelling in some of these
    // calls, which shows that the form's state reaches the caller's variable only through OK.
    EXPECT_FALSE(Answer<TfrmGet_LongwordValue>([&] { return GetLongwordValue(nullptr, number); },
                                               [](TfrmGet_LongwordValue* f) { f->Edit()->setText(QStringLiteral("5")); }, false));
    EXPECT_FALSE(Answer<TfrmGet_Date>([&] { return GetDate(nullptr, date); },
                                      [](TfrmGet_Date* f) { f->Calendar()->SetDate(QDate(1999, 1, 1)); }, false));
    EXPECT_FALSE(Answer<TfrmGet_DatePeriod>([&] { return GetDatePeriod(nullptr, first, last); }, {}, false));
    EXPECT_FALSE(Answer<TfrmGet_DateTime>([&] { return GetDateTime(nullptr, dtDate, dtTime); }, {}, false));
    EXPECT_FALSE(Answer<TfrmGet_SyncDateTime>([&] { return GetSyncDateTime(nullptr, sync, useSystem); },
                                              [](TfrmGet_SyncDateTime* f) { f->ChooseSystem(); }, false));
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(number, 77u);
    EXPECT_EQ(date, QDate(2020, 5, 6));
    EXPECT_EQ(first, QDate(2020, 1, 1));
    EXPECT_EQ(last, QDate(2020, 2, 2));
    EXPECT_EQ(dtDate, QDate(2021, 3, 4));
    EXPECT_EQ(dtTime, QTime(5, 6, 7));
    EXPECT_EQ(sync, QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(useSystem);
}

TEST(SmallDialogs, ColourComesBackAsBGR)
{
    quint32 colour = 0;
    EXPECT_TRUE(Answer<TfrmGet_Color>([&] { return GetColor(nullptr, colour); },
                                      [](TfrmGet_Color* f) {
                                          EXPECT_EQ(f->windowTitle(), QStringLiteral("Цвет"));
                                          f->SetPickerColour(QColor(0x11, 0x22, 0x33));
                                      }, true));
    // Red sits in the low byte: 0x11 + (0x22 << 8) + (0x33 << 16) = 0x332211. QRgb order would
    // have given 0x112233.
    EXPECT_EQ(colour, 0x332211u);
}

TEST(SmallDialogs, LongwordTakesTheWholeRangeAndRefusesBeyond)
{
    struct Case {
        const char* text;
        bool ok;
        quint32 value;
    };
    // 4294967295 is 2^32 - 1, the largest quint32. One more must be refused rather than wrap round
    // to 0, and empty text is no number at all. The value column of a refused row is not compared.
    const Case cases[] = {{"0", true, 0}, {"4294967295", true, 0xFFFFFFFFu}, {"4294967296", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        // Empty title and label texts make the form fall back to its default captions, checked
        // next.
        TfrmGet_LongwordValue form(9, {}, {});
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Введите значение"));
        EXPECT_EQ(form.Label()->text(), QStringLiteral("Значение"));
        form.Edit()->setText(QString::fromLatin1(c.text));
        quint32 v = 0;
        EXPECT_EQ(form.Value(&v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
        // OK is enabled exactly when Value() succeeds, so text that cannot be converted cannot be
        // accepted by a click either.
        EXPECT_EQ(form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), c.ok) << c.text;
    }
    quint32 number = 1;
    // Same form through its wrapper function, this time with a caller's title replacing the
    // default one.
    EXPECT_TRUE(Answer<TfrmGet_LongwordValue>([&] { return GetLongwordValue(nullptr, number, QStringLiteral("Номер"), QStringLiteral("Заводской номер")); },
                                              [](TfrmGet_LongwordValue* f) {
                                                  EXPECT_EQ(f->windowTitle(), QStringLiteral("Номер"));
                                                  f->Edit()->setText(QStringLiteral("21000001"));
                                              }, true));
    EXPECT_EQ(number, 21000001u);
}

TEST(SmallDialogs, DatesComeBackAsChosenInAnyOrder)
{
    QDate date(2020, 5, 6);
    EXPECT_TRUE(Answer<TfrmGet_Date>([&] { return GetDate(nullptr, date); },
                                     [](TfrmGet_Date* f) {
                                         // The calendar must open on the caller's date, not on
                                         // today.
                                         EXPECT_EQ(f->Calendar()->Date(), QDate(2020, 5, 6));
                                         // A leap day: 29 February exists in 2024, so the date has
                                         // to come back unshifted.
                                         f->Calendar()->SetDate(QDate(2024, 2, 29));
                                     }, true));
    EXPECT_EQ(date, QDate(2024, 2, 29));
    QDate first(2020, 1, 1), last(2020, 2, 2);
    EXPECT_TRUE(Answer<TfrmGet_DatePeriod>([&] { return GetDatePeriod(nullptr, first, last); },
                                           [](TfrmGet_DatePeriod* f) {
                                               f->First()->SetDate(QDate(2023, 6, 1));
                                               f->Last()->SetDate(QDate(2023, 5, 1));  // before the first: not checked
                                           }, true));
    // The ends are neither swapped nor clamped: first stays 1 June although last is 1 May. A
    // caller that needs an ordered period must check it.
    EXPECT_EQ(first, QDate(2023, 6, 1));
    EXPECT_EQ(last, QDate(2023, 5, 1));
}

TEST(SmallDialogs, DateTimeWithoutADateStartsAtNowAndTakesTheDefaults)
{
    // A null date makes the form ignore the time argument too: it shows the current time, not
    // 01:02:03.
    TfrmGet_DateTime form(QDate(), QTime(1, 2, 3), {});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Введите"));
    // One day of slack covers midnight passing between building the form and this check.
    EXPECT_LE(qAbs(form.DateEdit()->date().daysTo(QDate::currentDate())), 1);
    EXPECT_LE(qAbs(form.TimeEdit()->time().secsTo(QTime::currentTime())), 5);
    // isHidden() is used because the form is never shown: isVisible() would be false for every
    // child, whether it was hidden on purpose or not.
    EXPECT_TRUE(form.Memo()->isHidden());
    EXPECT_TRUE(form.findChild<QLabel*>() != nullptr);

    // The first text becomes the window title and the last two become labels. With the second one
    // filled in, the memo is no longer hidden.
    TFormGetDateTimeCaptions captions{QStringLiteral("Начало"), QStringLiteral("Заметка"), QStringLiteral("День"), QStringLiteral("Час")};
    TfrmGet_DateTime own(QDate(2021, 1, 1), QTime(1, 2, 3), captions);
    EXPECT_EQ(own.windowTitle(), QStringLiteral("Начало"));
    EXPECT_FALSE(own.Memo()->isHidden());
    QStringList labels;
    for (QLabel* l : own.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("День")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Час")));

    QDate d(2021, 1, 1);
    QTime t(1, 2, 3);
    EXPECT_TRUE(Answer<TfrmGet_DateTime>([&] { return GetDateTime(nullptr, d, t); },
                                         [](TfrmGet_DateTime* f) {
                                             f->DateEdit()->setDate(QDate(2025, 12, 31));
                                             f->TimeEdit()->setTime(QTime(23, 59, 58));
                                         }, true));
    EXPECT_EQ(d, QDate(2025, 12, 31));
    EXPECT_EQ(t, QTime(23, 59, 58));
}

TEST(SmallDialogs, SyncDateTimeManualAndSystemChoices)
{
    {
        TfrmGet_SyncDateTime form(QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Дата/Время"));
        EXPECT_FALSE(form.SystemChosen());
        EXPECT_TRUE(form.DateEdit()->isEnabled());
        // F3 selects the system time and locks the manual date field; F2 goes back to manual
        // entry. The keys are sent to the form itself, not to one of its fields.
        PressKey(&form, Qt::Key_F3);
        EXPECT_TRUE(form.SystemChosen());
        EXPECT_FALSE(form.DateEdit()->isEnabled());
        PressKey(&form, Qt::Key_F2);
        EXPECT_FALSE(form.SystemChosen());
        // Only the prefix is compared, as what follows it is not a fixed text.
        EXPECT_TRUE(form.SystemTimeLine()->text().startsWith(QStringLiteral("Время системы : ")));
    }
    QDateTime value(QDate(2022, 1, 2), QTime(3, 4, 5));
    // Starts as true so that a manual OK has to write false. The second call then starts from
    // false and has to write true, so neither result can pass by being left alone.
    bool useSystem = true;
    EXPECT_TRUE(Answer<TfrmGet_SyncDateTime>([&] { return GetSyncDateTime(nullptr, value, useSystem); },
                                             [](TfrmGet_SyncDateTime* f) {
                                                 f->DateEdit()->setDate(QDate(2023, 7, 8));
                                                 f->TimeEdit()->setTime(QTime(9, 10, 11));
                                             }, true));
    EXPECT_FALSE(useSystem);
    EXPECT_EQ(value, QDateTime(QDate(2023, 7, 8), QTime(9, 10, 11)));
    EXPECT_TRUE(Answer<TfrmGet_SyncDateTime>([&] { return GetSyncDateTime(nullptr, value, useSystem); },
                                             [](TfrmGet_SyncDateTime* f) { f->ChooseSystem(); }, true));
    EXPECT_TRUE(useSystem);
    // The braces matter: with parentheses this line would declare a function instead of an object.
    // A null value makes the form start from the current time, give or take five seconds here.
    TfrmGet_SyncDateTime zero{QDateTime()};
    EXPECT_LE(qAbs(zero.Value().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(TWizard, DescriptionPanelFollowsThePageAndMissingPartsAreSkipped)
{
    QWidget window;
    // TWizard is handed only the window, so its parts are made as children of that window and
    // given their object names before the wizard is constructed.
    auto* panel = new QFrame(&window);
    panel->setObjectName(QStringLiteral("WIZARDdescription"));
    auto* pages = new QStackedWidget(&window);
    pages->setObjectName(QStringLiteral("wizardpages"));
    // The stack takes ownership of its pages, and the first one added becomes current, so the
    // wizard starts on index 0.
    pages->addWidget(new QWidget);
    pages->addWidget(new QWidget);
    auto* master = new QLabel(QStringLiteral("x"), &window);
    master->setObjectName(QStringLiteral("lblMasterDescription"));
    TWizard wizard(&window);
    EXPECT_TRUE(panel->isHidden());  // first page
    // Construction also clears the label's placeholder text "x".
    EXPECT_EQ(master->text(), QString());
    pages->setCurrentIndex(1);
    // The test calls this itself after changing the page behind the wizard's back; the panel shows
    // on index 1 and was hidden on index 0.
    wizard.UpdateDescriptionPanel();
    EXPECT_FALSE(panel->isHidden());
    // This window has a label for the main text only; the second text has nowhere to go and is
    // dropped.
    wizard.SetDescription(QStringLiteral("Главное"), QStringLiteral("Второе"));
    EXPECT_EQ(master->text(), QStringLiteral("Главное"));

    QWidget bare;  // no panel, no pages, no labels
    TWizard none(&bare);
    none.UpdateDescriptionPanel();
    none.SetDescription(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(none.DescriptionPanel(), nullptr);
}

namespace {
// Makes the two hooks controllable: allowLeave can hold the wizard on its page, and finished
// counts how often the finish hook is asked. CanLeave ignores its arguments, so one flag governs
// every page and direction.
class TwoStepWizard : public TWizardDialog {
public:
    bool allowLeave = true;
    int finished = 0;
protected:
    bool CanLeave(int, bool) override { return allowLeave; }
    bool CanFinish() override { ++finished; return true; }
};
}  // namespace

TEST(TWizardDialog, ButtonsFollowThePagesAndHooksCanHold)
{
    TwoStepWizard w;
    w.AddPage(new QLabel(QStringLiteral("one")), QStringLiteral("Шаг 1"));
    w.AddPage(new QLabel(QStringLiteral("two")), QStringLiteral("Шаг 2"), QStringLiteral("подробно"));
    EXPECT_EQ(w.BackButton()->text(), QStringLiteral("< Назад"));
    EXPECT_EQ(w.NextButton()->text(), QStringLiteral("Далее >"));
    EXPECT_EQ(w.FinishButton()->text(), QStringLiteral("Готово"));
    EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("Отмена"));
    // On the first of two pages only Next is available; on the last one, below, it is the reverse,
    // with Back and Finish enabled.
    EXPECT_EQ(w.CurrentPage(), 0);
    EXPECT_FALSE(w.BackButton()->isEnabled());
    EXPECT_TRUE(w.NextButton()->isEnabled());
    EXPECT_FALSE(w.FinishButton()->isEnabled());
    EXPECT_TRUE(w.Frame().DescriptionPanel()->isHidden());

    // The button stays enabled, so the click does reach the hook; its refusal alone keeps the page
    // at 0.
    w.allowLeave = false;
    w.NextButton()->click();
    EXPECT_EQ(w.CurrentPage(), 0);
    w.allowLeave = true;
    w.NextButton()->click();
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_FALSE(w.Frame().DescriptionPanel()->isHidden());
    EXPECT_EQ(w.Frame().MasterDescription()->text(), QStringLiteral("Шаг 2"));
    EXPECT_TRUE(w.BackButton()->isEnabled());
    EXPECT_FALSE(w.NextButton()->isEnabled());
    EXPECT_TRUE(w.FinishButton()->isEnabled());
    w.BackButton()->click();
    EXPECT_EQ(w.CurrentPage(), 0);
    // Back to the last page first, because a click on the disabled Finish button would do nothing.
    w.NextButton()->click();
    w.FinishButton()->click();
    // Exactly one call of the hook for one click, and its true lets the dialog be accepted.
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    TwoStepWizard c;
    c.AddPage(new QLabel(QStringLiteral("one")));
    // A new QDialog's result is already 0, which equals Rejected. Starting from -5 makes the check
    // prove that Cancel really set it.
    c.setResult(-5);
    c.CancelButton()->click();
    EXPECT_EQ(c.result(), QDialog::Rejected);
}

// The windows' tests run with Qt's own texts in Russian, as the program does: a file dialog of Qt's
// own says "Папка" and "Отмена", not "Look in" and "Cancel".
TEST(QtTexts, FileDialogsSpeakRussianInTheWindowsTests)
{
    // The translation may lie in Qt's own folder or next to the program; the test is skipped only
    // when both lack it.
    const QString qm = QStringLiteral("/qtbase_ru.qm");
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + qm) &&
        !QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/translations") + qm))
        GTEST_SKIP() << "Qt's Russian translation (qtbase_ru.qm) is not installed";
    QFileDialog dialog;
    // A native dialog would have no Qt labels and buttons for findChildren to collect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
    // One joined string lets contains() search all the texts at once and doubles as the failure
    // message.
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_FALSE(all.contains(QStringLiteral("Look in"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Cancel"))) << all.toStdString();
    // The absence of English alone could also mean that no texts were found, so a Russian one must
    // be present.
    EXPECT_TRUE(all.contains(QStringLiteral("Отмена"))) << all.toStdString();
}
