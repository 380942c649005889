#pragma once
// The wizard frame the program's wizards share.
//
// TWizard is the small helper a wizard window makes for itself: it finds, by name and without regard
// to case, the panel "wizardDescription", the page stack "wizardPages" (QStackedWidget or
// QTabWidget) and the labels "lblMasterDescription" / "lblSecondDescription" among the window's
// widgets; parts a window lacks are skipped.
//
// TWizardDialog is a ready wizard window built on it: the description panel at the top, the page
// stack, and the buttons "< Назад", "Далее >", "Готово", "Отмена" (strings 161, 162, 164, 153).
// A wizard derives from it (or owns one), adds pages with AddPage and overrides the hooks.
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class TWizard {
public:
    explicit TWizard(QWidget* window);
    // The description panel is visible exactly when the active page's index is not 0.
    void UpdateDescriptionPanel();
    void SetDescription(const QString& main, const QString& second);

    QWidget* DescriptionPanel() const { return m_panel; }
    QWidget* Pages() const { return m_pages; }
    QLabel* MasterDescription() const { return m_master; }
    QLabel* SecondDescription() const { return m_second; }

private:
    int CurrentIndex() const;

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_pages;  // QStackedWidget or QTabWidget
    QPointer<QLabel> m_master;
    QPointer<QLabel> m_second;
};

class TWizardDialog : public QDialog {
    Q_OBJECT
public:
    explicit TWizardDialog(QWidget* parent = nullptr);
    ~TWizardDialog() override;

    // Adds a page; `main` and `second` are the texts of the description panel while it is shown.
    int AddPage(QWidget* page, const QString& main = {}, const QString& second = {});
    int PageCount() const;
    int CurrentPage() const;
    // Shows a page (no hooks asked).
    void SetPage(int index);

    // Navigation as the buttons do it: Next and Back ask CanLeave first; Finish asks CanFinish and
    // accepts; Cancel rejects.
    void Next();
    void Back();
    void FinishWizard();

    // Re-applies the button rules (call after the state a hook looks at has changed).
    void UpdateButtons();

    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }
    QStackedWidget* Stack() const { return m_stack; }
    TWizard& Frame() { return *m_frame; }

protected:
    // Hooks. CanLeave(page, forward): false keeps the wizard on the page (e.g. a check failed).
    virtual bool CanLeave(int page, bool forward) { (void)page; (void)forward; return true; }
    // The page that follows `page` going forward (default page + 1; -1 when there is none).
    virtual int NextPageOf(int page) const { return page + 1 < PageCount() ? page + 1 : -1; }
    virtual void PageShown(int page) { (void)page; }
    // Finish is enabled on the last page by default.
    virtual bool FinishEnabled(int page) const { return page == PageCount() - 1; }
    virtual bool CanFinish() { return true; }

private:
    struct PageTexts {
        QString main, second;
    };
    std::vector<PageTexts> m_texts;
    std::vector<int> m_history;  // pages visited going forward, for Back
    QStackedWidget* m_stack;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
    QPushButton* m_cancel;
    std::unique_ptr<TWizard> m_frame;
};
