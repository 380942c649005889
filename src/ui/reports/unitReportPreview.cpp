/*
 * Shows a prepared report page by page in a modal window and sends it to a printer or a PDF file.
 * Page changes from the menu, the toolbar or the list go through SetCurrentPage and zoom changes
 * through setZoom; both end in updateView, which has TReportPageView render the pages at the scale
 * worked out from the mode, the current page and the viewport. Actions are looked up by object
 * name, so they must exist before the toolbar or updateActions asks for them.
 */
#include "unitReportPreview.h"

#include "unitReportOperation.h"
#include "unitRES_TextKeeper.h"
#include "unitRES_controls.h"
#include "unitReports_Document.h"

#include "unitConfig_Directories.h"
#include "unitCore_Process.h"
#include "unitCore_SystemLog.h"
#include "unitSystemConfig.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Every text through the locale service (the open window follows the language switch: TTextKeeper).
QString T(const char* utf8) { return ResText(utf8); }
// Show, paintEvent and Scale all count with this gap; a margin changed in just one of them would
// make the fitted page miss the viewport.
constexpr int kGap = 12;  // around and between the pages shown
constexpr std::uint32_t kLogCode = 0x80110001;  // the report windows' log lines

// The operator reads the failure in the program's language; the technical reason goes to the log.
void LogFailure(const QString& what, const QString& reason)
{
    if (auto log = GetSystemLog()) log->Write(kLogCode, what + QStringLiteral(": ") + reason, 0);
}
}  // namespace

QString AskPdfFileName(QWidget* parent, const QString& startFolder)
{
    QFileDialog dialog(parent, T("Экспорт в PDF"), startFolder, T("Файлы Adobe Acrobat PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the suffix itself, so its overwrite question names the file that is written.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) yields an empty string for an empty list, which callers read as cancelled.
    return dialog.selectedFiles().value(0);
}

// The pages at the current scale: one page, or two side by side.
class TReportPageView : public QWidget {
public:
    explicit TReportPageView(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

    // Renders the pages once into m_images, and paintEvent only copies them. A new page or scale
    // therefore needs another call; a null document leaves the view blank.
    void Show(const TReportDocument* doc, int first, int count, double scale)
    {
        m_images.clear();
        if (doc) {
            // The second bound matters for two pages side by side: on the last page only one image
            // is made.
            for (int i = first; i < first + count && i < doc->PageCount(); ++i) m_images.push_back(doc->PageImage(i, scale));
        }
        // The width is a gap before the first page and one after each: two pages 400 wide and 600
        // high give 12 + 412 + 412 = 836 by 600 + 24 = 624.
        int w = kGap, h = 0;
        for (const QImage& image : m_images) {
            w += image.width() + kGap;
            h = std::max(h, image.height());
        }
        // The scroll area does not resize its widget, so this fixed size is what decides whether
        // scroll bars appear.
        setFixedSize(std::max(w, 1), h + 2 * kGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        int x = kGap;
        for (const QImage& image : m_images) {
            // The shadow sticks out 3 pixels to the right and below, which fits inside the gap.
            p.fillRect(QRect(x + 3, kGap + 3, image.width(), image.height()), QColor(64, 64, 64));
            p.drawImage(x, kGap, image);
            x += image.width() + kGap;
        }
    }

private:
    std::vector<QImage> m_images;
};

TfrmReportPreview::TfrmReportPreview(std::unique_ptr<TReportDocument> document, QWidget* parent)
    : QDialog(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    // Must exist before the menus, since addAction and the Kept calls register their texts with
    // it.
    m_texts = new TTextKeeper(this, [this] { retranslate(); });
    m_texts->Keep(this, "Просмотр отчета");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 760);

    HasPrinter = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
    AskPdfFile = [this](const QString& start) { return AskPdfFileName(this, start); };
    AskPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, m_document->PageCount());
        return dialog.exec() == QDialog::Accepted;
    };
    ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };

    auto* menus = new QMenuBar(this);
    QMenu* report = m_texts->Kept(menus->addMenu(QString()), "Отчет");
    QMenu* zoom = m_texts->Kept(menus->addMenu(QString()), "Масштаб");
    QMenu* navigation = m_texts->Kept(menus->addMenu(QString()), "Навигация");

    QAction* print = addAction(report, "actPrint", "Печать", 1648);
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &TfrmReportPreview::Print);
    QAction* pdf = addAction(report, "actExportPDF", "Экспорт в PDF", 192);
    connect(pdf, &QAction::triggered, this, [this] { ExportPdf(); });
    report->addSeparator();
    QAction* close = addAction(report, "actClose", "Завершить", 45);
    connect(close, &QAction::triggered, this, &QDialog::accept);

    // The fit modes and the percentages share one group, so at most one zoom is marked across both
    // menus.
    m_zoomGroup = new QActionGroup(this);
    m_zoomGroup->setExclusive(true);
    auto zoomAction = [&](QMenu* menu, const char* name, const char* text, ZoomMode mode, double scale) {
        QAction* a = addAction(menu, name, text);
        a->setCheckable(true);
        m_zoomGroup->addAction(a);
        // The slot copies its values because it outlives the constructor; the references
        // zoomAction itself captures are good only until the constructor ends.
        connect(a, &QAction::triggered, this, [this, a, mode, scale] { setZoom(mode, scale, a); });
        return a;
    };
    // The scale of 1 passed with a fit mode is a filler: Scale computes the real one from the
    // viewport.
    zoomAction(zoom, "actZoom_WholePage", "Страница целиком", ZoomMode::WholePage, 1);
    zoomAction(zoom, "actZoom_PageWidth", "По ширине страницы", ZoomMode::PageWidth, 1);
    zoomAction(zoom, "actZoom_100percent", "100%", ZoomMode::Scale, 1);
    zoomAction(zoom, "actZoom_TwoPages", "Две страницы", ZoomMode::TwoPages, 1);
    QMenu* percent = m_texts->Kept(zoom->addMenu(QString()), "В процентах");
    for (int n : {25, 50, 75, 100, 150, 200}) {
        // The name carries the value: "actZoomPercent_150" is cut to "150", which SetZoomText
        // turns into 1.5, and it then finds this same action by name to mark it.
        const QByteArray name = "actZoomPercent_" + QByteArray::number(n);
        QAction* a = addAction(percent, name.constData(), nullptr);
        a->setText(QStringLiteral("%1%").arg(n));
        a->setCheckable(true);
        m_zoomGroup->addAction(a);
        // The number comes from the action's name, read as a typed zoom.
        connect(a, &QAction::triggered, this,
                [this, a] { SetZoomText(a->objectName().mid(int(qstrlen("actZoomPercent_")))); });
    }

    QAction* first = addAction(navigation, "actFirstPage", "В начало", 1157);
    QAction* prior = addAction(navigation, "actPriorPage", "Страница назад", 1331);
    QAction* next = addAction(navigation, "actNextPage", "Страница вперед", 1332);
    QAction* last = addAction(navigation, "actLastPage", "В конец", 1158);
    first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    prior->setShortcut(QKeySequence(Qt::Key_PageUp));
    next->setShortcut(QKeySequence(Qt::Key_PageDown));
    last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(first, &QAction::triggered, this, [this] { SetCurrentPage(0); });
    // No range check is needed here or in the next-page slot, as SetCurrentPage clamps the index.
    connect(prior, &QAction::triggered, this, [this] { SetCurrentPage(m_page - 1); });
    connect(next, &QAction::triggered, this, [this] { SetCurrentPage(m_page + 1); });
    connect(last, &QAction::triggered, this, [this] { SetCurrentPage(m_document->PageCount() - 1); });

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbPreview"));
    tools->setIconSize(QSize(16, 16));
    tools->addAction(print);
    tools->addAction(pdf);
    tools->addSeparator();
    tools->addAction(first);
    tools->addAction(prior);
    m_pageLabel = new QLabel(tools);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    tools->addWidget(m_pageLabel);
    tools->addAction(next);
    tools->addAction(last);
    tools->addSeparator();
    tools->addAction(Action(QStringLiteral("actZoom_WholePage")));
    tools->addAction(Action(QStringLiteral("actZoom_PageWidth")));
    tools->addAction(Action(QStringLiteral("actZoom_100percent")));
    tools->addAction(Action(QStringLiteral("actZoom_TwoPages")));
    tools->addSeparator();
    tools->addAction(close);

    m_pageModel = new QStringListModel(this);
    m_pages = new QListView(this);
    m_pages->setObjectName(QStringLiteral("lvPages"));
    m_pages->setModel(m_pageModel);
    m_pages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the old one would be lost.
    connect(m_pages->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid()) SetCurrentPage(index.row());
            });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbPreview"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TReportPageView(m_scroll);
    m_scroll->setWidget(m_view);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_pages);
    split->addWidget(m_scroll);
    split->setStretchFactor(1, 1);
    split->setSizes({140, 860});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus);
    layout->addWidget(tools);
    layout->addWidget(split, 1);

    // Fills the page list and the counter. It ends in updateActions, so the label and the named
    // actions have to be in place by now.
    retranslate();
    PrepareForm(this);
    // setChecked does not emit triggered, so no setZoom runs; the mark simply agrees with the
    // initial m_mode.
    Action(QStringLiteral("actZoom_WholePage"))->setChecked(true);
    SetCurrentPage(0);
    // Needed for a document with no pages: SetCurrentPage returns early then, and this call is
    // what disables printing, export and navigation.
    updateActions();
}

// Defined here, where TReportDocument is a complete type, as the unique_ptr must be able to delete
// it.
TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::Preview(std::unique_ptr<TReportDocument> document, QWidget* parent)
{
    TfrmReportPreview window(std::move(document), parent);
    window.exec();
}

void TfrmReportPreview::retranslate()
{
    // The page names and the page counter are made from numbers: set again in the language now.
    QStringList names;
    for (int i = 0; i < m_document->PageCount(); ++i) names << T("Страница %1").arg(i + 1);
    // setStringList resets the model and the list loses its current row, so the row is remembered
    // first and selected again afterwards.
    const int row = m_pages ? m_pages->currentIndex().row() : -1;
    m_pageModel->setStringList(names);
    if (row >= 0 && m_pages) m_pages->setCurrentIndex(m_pageModel->index(row));
    if (m_pageLabel) updateActions();
}

QAction* TfrmReportPreview::addAction(QMenu* menu, const char* name, const char* text, int image)
{
    auto* a = new QAction(this);
    if (text) m_texts->Keep(a, text);
    a->setObjectName(QString::fromLatin1(name));
    if (image >= 0) a->setIcon(ActionIcon(image));
    menu->addAction(a);
    return a;
}

QAction* TfrmReportPreview::Action(const QString& name) const
{
    // The search covers nested children and stops at the first match, so object names must stay
    // unique within the window. updateActions uses the result without a null check: renaming an
    // action means changing its lookups too.
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == name) return a;
    return nullptr;
}

void TfrmReportPreview::SetCurrentPage(int index)
{
    const int count = m_document->PageCount();
    if (count == 0) return;
    // With 10 pages, -1 becomes 0 and 12 becomes 9.
    index = std::clamp(index, 0, count - 1);
    m_page = index;
    const QModelIndex row = m_pageModel->index(index);
    // Moving the list's current row emits currentChanged, which calls this method again. The
    // nested call finds the list already on that row, so it goes no deeper; m_page is set
    // beforehand for the same reason.
    if (m_pages->currentIndex() != row) m_pages->setCurrentIndex(row);
    updateView();
    updateActions();
}

double TfrmReportPreview::Scale() const
{
    // A fixed scale is returned as stored, without the clamp below. An empty document also leaves
    // here, before a page is read.
    if (m_mode == ZoomMode::Scale || m_document->PageCount() == 0) return m_scale;
    const TReportPage& page = m_document->Page(m_page);
    // Takes 28 pixels off each side length: the two gaps plus 4 spare. A viewport of 844 by 680
    // leaves 816 by 652.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kGap + 4, 2 * kGap + 4);
    // At least 1, so a viewport smaller than the margins cannot give a zero or negative size.
    const double w = std::max(1, room.width()), h = std::max(1, room.height());
    double scale = 1;
    switch (m_mode) {
    // The tighter side wins: for a page of 800 by 1000 units in 816 by 652, the smaller of 1.02
    // and 0.652 is 0.652.
    case ZoomMode::WholePage: scale = std::min(w / page.widthUnits, h / page.heightUnits); break;
    // The scroll bar's width is taken off beforehand, since a page fitted to the width is usually
    // taller than the viewport. With a 16 pixel bar the same page gets (816 - 16) / 800 = 1.
    case ZoomMode::PageWidth: scale = (w - m_scroll->verticalScrollBar()->sizeHint().width()) / page.widthUnits; break;
    // One more gap lies between the pages: (816 - 12) / 1600 = 0.5025, below the 0.652 the height
    // allows. Both pages are assumed to be as wide as the current one.
    case ZoomMode::TwoPages: scale = std::min((w - kGap) / (2 * page.widthUnits), h / page.heightUnits); break;
    case ZoomMode::Scale: break;
    }
    return std::clamp(scale, 0.05, 8.0);
}

bool TfrmReportPreview::SetZoomText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('%'), QLatin1Char(' '));
    t.remove(QLatin1Char(' '));
    // Menu texts may carry "&" as a shortcut mark, so a text taken from an action still parses.
    t.remove(QLatin1Char('&'));
    if (t.isEmpty()) return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || n <= 0 || n > 800) return false;
    // "75 %" becomes "75", giving 0.75 and marking that menu item. "33" has no action, so mark is
    // null and setZoom clears all the marks.
    QAction* mark = Action(QStringLiteral("actZoomPercent_") + t);
    setZoom(ZoomMode::Scale, n / 100.0, mark);
    return true;
}

void TfrmReportPreview::setZoom(ZoomMode mode, double scale, QAction* mark)
{
    m_mode = mode;
    m_scale = scale;
    // Exclusive marks: the executed one alone, or none when a typed zoom has no action.
    for (QAction* a : m_zoomGroup->actions()) a->setChecked(a == mark);
    updateView();
}

void TfrmReportPreview::updateView()
{
    const int count = m_mode == ZoomMode::TwoPages ? 2 : 1;
    m_view->Show(m_document.get(), m_page, count, Scale());
    // Each redraw starts at the top of the page, so turning a page does not keep the old vertical
    // position.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TfrmReportPreview::updateActions()
{
    const int count = m_document->PageCount();
    Action(QStringLiteral("actFirstPage"))->setEnabled(m_page > 0);
    Action(QStringLiteral("actPriorPage"))->setEnabled(m_page > 0);
    // m_page counts from 0: on page 0 of 1 the test is 1 < 1, and both forward actions are off.
    Action(QStringLiteral("actNextPage"))->setEnabled(m_page + 1 < count);
    Action(QStringLiteral("actLastPage"))->setEnabled(m_page + 1 < count);
    Action(QStringLiteral("actPrint"))->setEnabled(count > 0);
    Action(QStringLiteral("actExportPDF"))->setEnabled(count > 0);
    // Shown counting from 1, except that an empty document reads 0 of 0.
    m_pageLabel->setText(T("Стр. %1 из %2").arg(count ? m_page + 1 : 0).arg(count));
}

void TfrmReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only the fit modes depend on the window's size. A fixed scale skips the rendering and keeps
    // its scroll position.
    if (m_mode != ZoomMode::Scale) updateView();
}

void TfrmReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor rendered before the window was laid out; now the viewport has its real size
    // and the fitted scale can be computed from it.
    updateView();
}

void TfrmReportPreview::Print()
{
    // An unset function counts as no printer, and an unset AskPrinter below as a cancelled dialog.
    if (!HasPrinter || !HasPrinter()) {
        if (ShowMessage) ShowMessage(T("Нет установленных принтеров"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document->Title);
    if (!AskPrinter || !AskPrinter(printer)) return;
    // Both stay 0 unless the dialog chose a page range or the current page.
    int first = 0, last = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // Printer pages count from 1, so m_page 4 is printed as page 5.
        first = last = m_page + 1;
    }
    QString error;
    if (!m_document->Print(printer, first, last, &error)) {
        LogFailure(QStringLiteral("Report not printed"), error);
        if (ShowMessage) ShowMessage(T("Не удалось напечатать отчет"));
    }
}

bool TfrmReportPreview::ExportPdf()
{
    // The dialog starts in the configuration's Report folder, with no name preset.
    TConfigItemDirectories* dirs = GetSystemConfig() ? GetSystemConfig()->Directories() : nullptr;
    const QString folder = dirs ? dirs->ReportPath() : QString();
    // An empty folder is kept empty, because QDir would turn it into the process's working
    // directory.
    const QString start = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    const QString file = AskPdfFile ? AskPdfFile(start) : QString();
    if (file.isEmpty()) return false;  // the name as the dialog settled it (suffix included)
    // Stored before the export runs, so the next dialog starts in this folder even if the export
    // is stopped or fails.
    if (dirs) dirs->SetReportPath(QFileInfo(file).absolutePath());

    // The pages are counted on the panel; its abort button stops the export between two pages,
    // and then no file is written (nor one there replaced) and nothing more is said.
    TReportOperation operation(this);
    const std::shared_ptr<IProcess>& process = operation.Context().progress;
    if (process) {
        TProcessParams params;
        params.caption = T("Экспорт");
        params.subtext.clear();
        params.staticIcon = 2;
        params.animatedIcon = 7;
        process->ShowWith(params);
    }
    // Lets the panel paint before the export occupies this thread. The operation's filter is
    // already installed, so clicks waiting for this window cannot start a second export here.
    QCoreApplication::processEvents();
    QString error;
    bool stopped = false;
    const bool written = m_document->ExportPdf(file, &error, &operation.Context(), &stopped);
    if (process) process->Hide();
    // Tested before written, so a stop by the operator is logged but not reported as a failure.
    if (stopped) {
        LogFailure(QStringLiteral("Report export stopped"), error);
        return false;
    }
    if (!written) {
        LogFailure(QStringLiteral("Report not exported"), error);
        if (ShowMessage) ShowMessage(T("Не удалось сохранить отчет в файл") + QLatin1Char('\n') + QDir::toNativeSeparators(file));
        return false;
    }
    if (OpenAfterExport) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    return true;
}
