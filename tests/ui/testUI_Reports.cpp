// The report preview window, offscreen: pages, navigation, zoom marks, print without a printer,
// PDF export into the remembered Report folder, pictures gone with the window.
#include "reportsTestChart.h"

#include "unitReportPreview.h"
#include "unitReports_Print.h"

#include "unitConfig_Directories.h"
#include "unitCore_Process.h"
#include "unitSystemConfig.h"
#include "unitTestMarkingLocale.h"
#include "unitTestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QListView>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reportstest;

namespace {

// The expected texts are Cyrillic literals in UTF-8, which fromLatin1 would turn into wrong
// characters.
QString U(const char* s) { return QString::fromUtf8(s); }

// Builds a real measurement report and opens it in a preview. The members are destroyed in reverse
// order, so the window goes first and the temporary folder with the pictures after it.
struct TPreviewFixture {
    QTemporaryDir images;
    QString pictureFolder;
    std::unique_ptr<TfrmReportPreview> window;

    // The default of 3 hours with a chart window of one hour gives the 4 pages that the tests
    // count on. Another value changes the page numbers they expect.
    explicit TPreviewFixture(int hours = 3)
    {
        const TChartTime begin = At(2025, 4, 11, 0);
        // For 3 hours the end lies 3 * 3600000 ms after the start, and the last argument is 3 * 60
        // + 1 = 181, the minute marks with both ends included.
        TChartFixture f(begin, begin + hours * 3600000LL, hours * 60 + 1);
        f.chart.Window.Set(begin, begin + 3600000);
        TMeasurementReportOptions o;
        o.ImagesFolder = images.path();
        // A null progress service keeps the building of the report from putting a panel on the
        // screen.
        o.Operation.progress = std::make_shared<TNullProcess>();
        o.Measurement.DeviceName = U("МТ-25");
        TMeasurementReport r = PrintMeasurementReport(f.chart, o);
        // A constructor cannot use ASSERT, which returns a value-less statement from the function
        // it stands in, so a failure is recorded here and the setup goes on.
        EXPECT_EQ(r.Code, 0);
        // The folder is read from the first picture's file name, and it has to be read before the
        // document is moved into the window below.
        pictureFolder = QFileInfo(r.Document->Data().Value(QStringLiteral("dataImages"), 0, QStringLiteral("FileName"))).path();
        window = std::make_unique<TfrmReportPreview>(std::move(r.Document));
        window->OpenAfterExport = false;
        // A fixed size makes the scales of the fitting zoom modes comparable, as they depend on
        // the room in the view.
        window->resize(900, 700);
        window->show();
    }
    // The name has to be that of an existing action, because the result is used without a null
    // check.
    bool Checked(const char* name) const { return window->Action(QString::fromLatin1(name))->isChecked(); }
    // Counts the marked zoom actions. The prefix covers both families, actZoom_ and
    // actZoomPercent_, so a result of 1 shows that the mark is exclusive across the two.
    int CheckedCount() const
    {
        int n = 0;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->objectName().startsWith(QLatin1String("actZoom"))) n += a->isChecked();
        return n;
    }
};

TEST(TfrmReportPreview, CaptionMenusAndPageList)
{
    TPreviewFixture f;
    EXPECT_EQ(f.window->windowTitle(), U("Просмотр отчета"));
    QStringList menus;
    // The texts are compared as one list, so the order of the menus in the bar is checked together
    // with their wording.
    for (QAction* a : f.window->findChild<QMenuBar*>()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{U("Отчет"), U("Масштаб"), U("Навигация")}));
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"actPrint", "Печать"},           {"actExportPDF", "Экспорт в PDF"},
                 {"actClose", "Завершить"},        {"actZoom_WholePage", "Страница целиком"},
                 {"actZoom_PageWidth", "По ширине страницы"}, {"actZoom_100percent", "100%"},
                 {"actZoom_TwoPages", "Две страницы"}, {"actFirstPage", "В начало"},
                 {"actPriorPage", "Страница назад"}, {"actNextPage", "Страница вперед"},
                 {"actLastPage", "В конец"},        {"actZoomPercent_150", "150%"}};
    for (const auto& c : cases) {
        QAction* a = f.window->Action(QString::fromLatin1(c.name));
        // Stops at a missing action, since the next line would otherwise use a null pointer. The
        // streamed name tells which one it was.
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), U(c.text));
    }
    EXPECT_EQ(f.window->Document().PageCount(), 4);
    EXPECT_EQ(f.window->findChild<QListView*>()->model()->rowCount(), 4);
    EXPECT_TRUE(f.Checked("actZoom_WholePage"));
}

// Switching the language re-translates the open preview: title, menus, actions, the page list and
// the page counter; the page shown stays.
TEST(TfrmReportPreview, SwitchingTheLanguageReTranslatesTheOpenWindow)
{
    // Comes before the fixture, so the test locale is in place when the window is built and
    // outlives it.
    testsupport::MarkingLocaleInPlace marking(testsupport::scratchDir("preview-languages"));
    TPreviewFixture f;
    f.window->SetCurrentPage(1);
    QListView* pages = f.window->findChild<QListView*>();
    auto* counter = f.window->findChild<QLabel*>(QStringLiteral("lblPage"));
    ASSERT_TRUE(pages && counter);
    // Reads the menu bar afresh on each call, so that the texts after the switch are seen and not
    // a copy from before it.
    const auto menus = [&] {
        QStringList texts;
        for (QAction* a : f.window->findChild<QMenuBar*>()->actions()) texts << a->text();
        return texts;
    };
    // With 9 selected, translated texts come back with "EN:" in front, so a text that was not
    // translated again stands out. Selecting 25 further down gives the plain texts back.
    testsupport::MarkingLocaleInPlace::Select(9);
    EXPECT_EQ(f.window->windowTitle(), U("EN:Просмотр отчета"));
    EXPECT_EQ(menus(), (QStringList{U("EN:Отчет"), U("EN:Масштаб"), U("EN:Навигация")}));
    EXPECT_EQ(f.window->Action(QStringLiteral("actPrint"))->text(), U("EN:Печать"));
    EXPECT_EQ(f.window->Action(QStringLiteral("actZoom_TwoPages"))->text(), U("EN:Две страницы"));
    // The percentage stays as it is: it carries no prefix even in the other language.
    EXPECT_EQ(f.window->Action(QStringLiteral("actZoomPercent_150"))->text(), U("150%"));
    EXPECT_EQ(pages->model()->index(0, 0).data().toString(), U("EN:Страница 1"));
    // Pages count from 0 in the code and from 1 on the screen, so the current page 1 reads as page
    // 2 of 4.
    EXPECT_EQ(counter->text(), U("EN:Стр. 2 из 4"));
    EXPECT_EQ(f.window->CurrentPage(), 1);
    testsupport::MarkingLocaleInPlace::Select(25);
    EXPECT_EQ(f.window->windowTitle(), U("Просмотр отчета"));
    EXPECT_EQ(pages->model()->index(0, 0).data().toString(), U("Страница 1"));
    EXPECT_EQ(f.window->CurrentPage(), 1);
}

TEST(TfrmReportPreview, NavigationAndThePageListFollowEachOther)
{
    TPreviewFixture f;
    auto* list = f.window->findChild<QListView*>();
    auto trigger = [&](const char* name) { f.window->Action(QString::fromLatin1(name))->trigger(); };
    // The steps build on each other, each starting from the page the one before it left. A move
    // past either end keeps the page: next on 3 stays on 3, prior on 0 stays on 0.
    struct Step {
        const char* action;
        int page;
        bool prior, next;
    } steps[] = {{"actNextPage", 1, true, true},  {"actLastPage", 3, true, false}, {"actNextPage", 3, true, false},
                 {"actPriorPage", 2, true, true}, {"actFirstPage", 0, false, true}, {"actPriorPage", 0, false, true}};
    // The window opens on page 0, where there is nothing to go back to.
    EXPECT_FALSE(f.window->Action(QStringLiteral("actFirstPage"))->isEnabled());
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        trigger(s.action);
        EXPECT_EQ(f.window->CurrentPage(), s.page);
        // The list has to follow the actions. The end of the test checks the other direction, from
        // a choice in the list to the page.
        EXPECT_EQ(list->currentIndex().row(), s.page);
        EXPECT_EQ(f.window->Action(QStringLiteral("actPriorPage"))->isEnabled(), s.prior);
        EXPECT_EQ(f.window->Action(QStringLiteral("actNextPage"))->isEnabled(), s.next);
    }
    // Choosing entry i shows page i + 1.
    list->setCurrentIndex(list->model()->index(2, 0));
    EXPECT_EQ(f.window->CurrentPage(), 2);
}

TEST(TfrmReportPreview, ZoomActionsAreExclusiveAndPercentagesReadAsTypedZoom)
{
    TPreviewFixture f;
    f.window->Action(QStringLiteral("actZoom_100percent"))->trigger();
    EXPECT_DOUBLE_EQ(f.window->Scale(), 1.0);
    EXPECT_TRUE(f.Checked("actZoom_100percent"));
    EXPECT_EQ(f.CheckedCount(), 1);

    // Marking a percentage has to take the mark from the 100% action, although that one belongs to
    // the other group of names.
    f.window->Action(QStringLiteral("actZoomPercent_50"))->trigger();
    EXPECT_DOUBLE_EQ(f.window->Scale(), 0.5);
    EXPECT_TRUE(f.Checked("actZoomPercent_50"));
    EXPECT_EQ(f.CheckedCount(), 1);

    struct Case {
        const char* text;
        bool ok;
        double scale;
        const char* marked;  // null: no action marked
    } cases[] = {{"75 %", true, 0.75, "actZoomPercent_75"}, {"&2 0 0%", true, 2.0, "actZoomPercent_200"},
                 {"120", true, 1.2, nullptr},                {"abc", false, 1.2, nullptr},
                 {" % ", false, 1.2, nullptr},               {"0", false, 1.2, nullptr}};
    // The order of the cases matters: "120" sets 1.2 without a matching action, and the refused
    // texts after it have to leave that scale and the missing mark alone. "&2 0 0%" reads as 200
    // once the ampersand, spaces and percent sign are dropped, while " % " leaves no number and 0
    // is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.window->SetZoomText(U(c.text)), c.ok);
        EXPECT_DOUBLE_EQ(f.window->Scale(), c.scale);
        EXPECT_EQ(f.CheckedCount(), c.marked ? 1 : 0);
        if (c.marked) {
            EXPECT_TRUE(f.Checked(c.marked));
        }
    }

    // Whole page fits the page into the view; two pages are smaller than one page's width.
    f.window->Action(QStringLiteral("actZoom_WholePage"))->trigger();
    // The whole-page scale is the reference for the other two: fitting the width must give a
    // larger one, and two pages side by side may at most equal it.
    const double whole = f.window->Scale();
    EXPECT_GT(whole, 0.1);
    EXPECT_LT(whole, 1.0);
    f.window->Action(QStringLiteral("actZoom_PageWidth"))->trigger();
    EXPECT_GT(f.window->Scale(), whole);
    f.window->Action(QStringLiteral("actZoom_TwoPages"))->trigger();
    EXPECT_LE(f.window->Scale(), whole);
    EXPECT_EQ(f.CheckedCount(), 1);
}

TEST(TfrmReportPreview, PrintWithoutPrinterSaysSo)
{
    TPreviewFixture f;
    QStringList messages;
    // The answer is fixed here, so the result does not depend on the printers of the machine that
    // runs the test.
    f.window->HasPrinter = [] { return false; };
    // Collecting the text replaces a message box, which would wait for somebody to close it.
    f.window->ShowMessage = [&](const QString& text) { messages << text; };
    f.window->Action(QStringLiteral("actPrint"))->trigger();
    EXPECT_EQ(messages, QStringList{U("Нет установленных принтеров")});
}

TEST(TfrmReportPreview, ExportStartsInTheReportFolderAndRemembersTheChosenOne)
{
    TPreviewFixture f;
    QTemporaryDir start, chosen;
    TConfigItemDirectories* dirs = GetSystemConfig()->Directories();
    // The directories belong to the shared configuration, so the path set here also serves as the
    // evidence later on: it must change with a finished export and not with a cancelled one.
    dirs->SetReportPath(start.path());
    QString asked;
    int asks = 0;
    // Stands in for the save dialog. The first call returns an empty name, which means cancelled,
    // and the second one a file in the other folder.
    f.window->AskPdfFile = [&](const QString& from) {
        asked = from;
        ++asks;
        return asks == 1 ? QString() : QDir(chosen.path()).filePath(U("отчёт.pdf"));  // as the dialog settles it
    };
    EXPECT_FALSE(f.window->ExportPdf());  // cancelled: nothing happens
    EXPECT_EQ(dirs->ReportPath(), start.path());
    f.window->Action(QStringLiteral("actExportPDF"))->trigger();
    // After the cancelled attempt the second question still starts in the first folder.
    EXPECT_EQ(asked, QDir(start.path()).absolutePath());
    QFile pdf(QDir(chosen.path()).filePath(U("отчёт.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five characters, so the check shows that a document was written
    // and not just an empty file.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Both sides are made absolute paths first, so that a different spelling of the same folder
    // does not count as a difference.
    EXPECT_EQ(QDir(dirs->ReportPath()).absolutePath(), QDir(chosen.path()).absolutePath());
    // The export announces its work through the shared process service, and the caption it set can
    // still be read there afterwards.
    EXPECT_FALSE(GetProcess()->GetParams().caption.isEmpty());
}

// The operator types a name without its suffix over an existing "отчёт.pdf": the save dialog asks
// about "отчёт.pdf" itself, a "no" keeps the old file and a "yes" replaces it.
TEST(TfrmReportPreview, TheOverwriteQuestionIsAboutTheFileThatIsWritten)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);  // the dialog's own widgets, to be driven
    TPreviewFixture f;
    QTemporaryDir folder;
    GetSystemConfig()->Directories()->SetReportPath(folder.path());
    const QString existing = QDir(folder.path()).filePath(U("отчёт.pdf"));
    // Each round starts from the same old file. The first answers "no" and expects it unchanged,
    // the second answers "yes" and expects a PDF in its place.
    for (const bool replace : {false, true}) {
        {
            // The inner block closes the file before the export starts, so its content is on disk
            // and no open handle stands in the way of replacing it.
            QFile old(existing);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old report");
        }
        QStringList questions;
        bool answered = false;
        QPointer<QMessageBox> lastBox;
        // ExportPdf blocks in the loop of a modal dialog, so the operator's part has to come from
        // a timer that goes on firing inside that loop.
        QTimer operatorHand;
        operatorHand.setInterval(10);
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            // The topmost modal widget decides what to do on this tick: a message box gets its
            // answer, and the file dialog gets either the name or the order to give up.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // A box already answered may stay the modal widget until its loop returns (slow
                // under wine): it is not asked again.
                if (!box->isVisible() || box == lastBox) return;
                // The box is remembered before the click, because the timer can fire again while
                // that click is still being handled.
                lastBox = box;
                questions << box->text();
                answered = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (answered) {
                    // After a "no" the file dialog is open again. Without this the timer would
                    // type the name once more and the question would return without end.
                    dialog->reject();  // "no": the operator gives up
                    return;
                }
                // This is the object name that Qt's own file dialog gives to its name field, which
                // is why native dialogs are switched off above.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // Inside the lambda a failed assert leaves just this tick, not the test.
                ASSERT_NE(name, nullptr);
                name->setText(U("отчёт"));
                // "Сохранить", from a timer of its own: the question it raises is answered by this one.
                QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection); });
            }
        });
        operatorHand.start();
        const bool written = f.window->ExportPdf();
        operatorHand.stop();
        // Qt's own dialog asks once here; its Windows build (under wine) asks the same question twice.
        ASSERT_FALSE(questions.isEmpty()) << "replace " << replace;
#ifndef _WIN32
        EXPECT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
#endif
        for (const QString& q : questions) EXPECT_TRUE(q.contains(U("отчёт.pdf"))) << q.toStdString();
        EXPECT_EQ(written, replace);
        QFile pdf(existing);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // "old r" is the first five bytes of "old report", as many as the PDF mark has.
        EXPECT_EQ(pdf.read(5), replace ? QByteArray("%PDF-") : QByteArray("old r"));
        // The name was typed without a suffix, and no file of that bare name may appear beside the
        // one that was asked about.
        EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(U("отчёт"))));
    }
}

// Failures of printing and of the export are told in the program's language.
TEST(TfrmReportPreview, PrintAndExportFailuresAreToldInRussian)
{
    TPreviewFixture f;
    QStringList messages;
    f.window->ShowMessage = [&](const QString& text) { messages << text; };
    QTemporaryDir folder;
    // The folder "missing" is not created, so a file inside it cannot be opened for writing.
    const QString unwritable = QDir(folder.path()).filePath(QStringLiteral("missing/report.pdf"));
    f.window->HasPrinter = [] { return true; };
    f.window->AskPrinter = [&](QPrinter& printer) {
        // Printing to a PDF file needs no real printer and lets the output path decide that the
        // print job fails.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(unwritable);  // a printer whose output cannot be opened
        return true;
    };
    f.window->Action(QStringLiteral("actPrint"))->trigger();
    f.window->AskPdfFile = [&](const QString&) { return unwritable; };
    EXPECT_FALSE(f.window->ExportPdf());
    // Both messages are expected in the order of the attempts, print first and export second. The
    // export also names the file, with the separators of the platform.
    EXPECT_EQ(messages, (QStringList{U("Не удалось напечатать отчет"),
                                     U("Не удалось сохранить отчет в файл\n") + QDir::toNativeSeparators(unwritable)}));
}

TEST(TfrmReportPreview, ClosingTheWindowRemovesTheReportsPictures)
{
    TPreviewFixture f;
    // Makes sure that the pictures were there to begin with, otherwise the last check would pass
    // without proving anything.
    ASSERT_TRUE(QDir(f.pictureFolder).exists());
    f.window->Action(QStringLiteral("actClose"))->trigger();
    EXPECT_FALSE(f.window->isVisible());
    // Closing just hides the window, so it is destroyed here before the folder is checked. The
    // fixture's temporary directory still exists at this point, so it is the window and its report
    // that removed the pictures.
    f.window.reset();
    EXPECT_FALSE(QDir(f.pictureFolder).exists());
}

}  // namespace
