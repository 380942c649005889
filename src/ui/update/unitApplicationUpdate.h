#pragma once
// TfrmApplicationUpdate: the update window. Lists the packages the update server offers and fetches
// the chosen one into the Update directory (it is only stored). The conversation is TUpdateRun's
// (src/update); the window presents its steps, its progress and its boxes, and never waits itself,
// so it keeps painting while a run goes on.
#include "unitUpdate_Run.h"

#include <QDialog>

class QAction;
class QLabel;
class QTreeWidget;

class TfrmApplicationUpdate : public QDialog {
    Q_OBJECT
public:
    // The run's options default to the configured server, the configured Update directory and
    // the 500 ms pauses after the connection's events.
    explicit TfrmApplicationUpdate(QWidget* parent = nullptr);
    ~TfrmApplicationUpdate() override;

    void SetRunOptions(const TUpdateRunOptions& options) { m_options = options; }
    const TUpdateRunOptions& RunOptions() const { return m_options; }

    QAction* ActRefresh() const { return m_actRefresh; }
    QAction* ActFetch() const { return m_actFetch; }
    QAction* ActClose() const { return m_actClose; }
    QTreeWidget* Grid() const { return m_grid; }
    QString StatusText() const;
    bool IsRunning() const { return m_run.IsRunning(); }
    const TUpdatePackageList& Packages() const { return m_run.Packages(); }

    // The size column's text: digits grouped by three with a grave accent ("1`234`567").
    static QString SizeText(std::uint32_t size);

public Q_SLOTS:
    void StartList();   // "Обновить список"
    void StartFetch();  // "Получить обновление" on the focused row

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void UpdateActions();
    void OnPackage(const TUpdatePackage& package);
    void OnFinished(const TUpdateRunResult& result);

    TUpdateRunOptions m_options;
    TUpdateRun m_run;
    QAction* m_actRefresh = nullptr;
    QAction* m_actFetch = nullptr;
    QAction* m_actClose = nullptr;
    QTreeWidget* m_grid = nullptr;
    QLabel* m_status = nullptr;
    bool m_closing = false;  // the window goes: a run ended by it shows no box
};

// Opens the update window modally over `parent` and frees it when closed (the main window's
// "Обновление").
void ShowApplicationUpdate(QWidget* parent);
