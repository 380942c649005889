#pragma once
// TfrmReportPreview: the report preview window ("Просмотр отчета"). It shows a prepared report's
// pages with a page list, zoom and navigation, prints it when the system has a printer and exports
// it to PDF. The window owns the document: closing it frees the report and its temporary pictures.
#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QPrinter;
class QScrollArea;
class QStringListModel;
class TReportDocument;
class TReportPageView;
class TTextKeeper;

// The save dialog of the PDF export: "Файлы Adobe Acrobat PDF", starting in `startFolder`, no name
// preset. A name typed without a suffix gets ".pdf" before the dialog asks about overwriting, so
// the question is about the file that will be written. Empty: cancelled.
QString AskPdfFileName(QWidget* parent, const QString& startFolder);

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Scale, TwoPages };

    explicit TfrmReportPreview(std::unique_ptr<TReportDocument> document, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    // Shows the preview modally; the document and its pictures are gone when it returns.
    static void Preview(std::unique_ptr<TReportDocument> document, QWidget* parent = nullptr);

    const TReportDocument& Document() const { return *m_document; }
    int CurrentPage() const { return m_page; }  // 0-based
    void SetCurrentPage(int index);
    ZoomMode Mode() const { return m_mode; }
    double Scale() const;  // the scale the pages are shown at (1 = 100 %)
    // A typed zoom: "%" becomes a blank, blanks and "&" go; a number n gives the scale n / 100
    // and marks the action "actZoomPercent_" + n. False (nothing changes) when it is not a number.
    bool SetZoomText(const QString& text);
    // The window's action of that object name ("actPrint", "actZoom_WholePage", ...), or null.
    QAction* Action(const QString& name) const;

    // Seams for the operator's side (defaults: the system's printers, a file dialog, a message box,
    // the system's PDF viewer).
    std::function<bool()> HasPrinter;
    std::function<bool(QPrinter& printer)> AskPrinter;            // the print dialog; false: cancelled
    std::function<QString(const QString& startFile)> AskPdfFile;  // the file to write; empty: cancelled
    std::function<void(const QString& text)> ShowMessage;
    bool OpenAfterExport = true;

    // Print: "Нет установленных принтеров" without a printer, else the print dialog.
    void Print();
    // Export to PDF: asks for the file, writes it under the progress window; true when written.
    bool ExportPdf();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A new action; its text (a Russian key, none for a text set by the caller) follows the language.
    QAction* addAction(QMenu* menu, const char* name, const char* text, int image = -1);
    void retranslate();
    void setZoom(ZoomMode mode, double scale, QAction* mark);
    void updateView();
    void updateActions();

    std::unique_ptr<TReportDocument> m_document;
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::WholePage;
    double m_scale = 1.0;
    QActionGroup* m_zoomGroup = nullptr;
    QListView* m_pages = nullptr;
    QStringListModel* m_pageModel = nullptr;
    QScrollArea* m_scroll = nullptr;
    TReportPageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    TTextKeeper* m_texts = nullptr;
};
