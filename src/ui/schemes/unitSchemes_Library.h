#pragma once
// The scheme library window ("Схемы работы"): a tree of kinds, their schemes and the schemes' tasks
// on the left, the focused scheme's diagram with the selected task highlighted on the right, and
// under it what the tasks' validation reports. Schemes are created, renamed, deleted; tasks added,
// edited, deleted and moved. Opened to choose, "Выбрать для работы" closes it with the selected
// scheme of the requested kind. Scheme files the library could not read are listed with their error.
// The window's place, the tree panel's width and the empty-library offer are kept in
// Configuration.ShemeSetup.
#include "unitCore_GUID.h"

#include <QDialog>

#include <functional>
#include <optional>

class IApplicationEmbeddedShemes;
class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TConfigItemShemeSetup;
class TEmbeddedSheme;
class TfrmEmbeddedShemeEditParams;
class TShemeDiagramView;

class TfrmEmbeddedShemeSetup : public QDialog {
    Q_OBJECT
public:
    // `choose`: opened for a gauge to pick a scheme (see SetChooseKind).
    TfrmEmbeddedShemeSetup(IApplicationEmbeddedShemes& library, bool choose, QWidget* parent = nullptr);
    ~TfrmEmbeddedShemeSetup() override;

    // Selects the node of the kind with this index (its first scheme when it has one).
    void SelectKind(int index);
    // The scheme of the selected node (a scheme or one of its tasks), or none.
    TEmbeddedSheme* CurrentSheme() const;
    // The selected task's number, 0 when no task node is selected.
    int CurrentTask() const;
    // Builds the tree again from the library, keeping the selection when it is still there.
    void Refresh();

    // Choose mode: only a scheme of this kind may be picked; its first scheme is selected.
    void SetChooseKind(const TEGUID& kind);
    // Selects a scheme's node, or its task's node when `task` > 0.
    void SelectSheme(const TEmbeddedSheme* sheme, int task = 0);
    // Settings other than the library's own (tests); none: the library's.
    void SetSetupItem(TConfigItemShemeSetup* item);
    // When the library has no scheme and the settings allow it, offers the default schemes (done
    // once, when the window first shows). True when defaults were made.
    bool OfferDefaults();
    // The text of the message label under the diagram (empty when it is hidden).
    QString MessageText() const;

    // The questions the window asks ("Удалить текущую схему?", the empty-library offer with its
    // check box "Больше не показывать" when `dontShowAgain` is given); true for "yes". Tests answer
    // through the hook; an empty hook brings the boxes back.
    using QuestionHook = std::function<bool(const QString& question, bool* dontShowAgain)>;
    static void SetQuestionHook(QuestionHook hook);
    // Runs the scheme-parameters dialog instead of exec() (tests fill it in); true for OK.
    using ParamsHook = std::function<bool(TfrmEmbeddedShemeEditParams& dialog)>;
    static void SetParamsHook(ParamsHook hook);

    QTreeWidget* tree = nullptr;
    TShemeDiagramView* diagram = nullptr;
    QWidget* messageBox = nullptr;
    QLabel* messagePicture = nullptr;
    QLabel* message = nullptr;
    QGroupBox* brokenBox = nullptr;
    QListWidget* brokenFiles = nullptr;
    QSplitter* splitter = nullptr;
    QPushButton* selectButton = nullptr;
    QPushButton* closeButton = nullptr;

    QAction* actNew = nullptr;
    QAction* actEdit = nullptr;
    QAction* actDelete = nullptr;
    QAction* actQueryAdd = nullptr;
    QAction* actQueryEdit = nullptr;
    QAction* actQueryDelete = nullptr;
    QAction* actQueryUp = nullptr;
    QAction* actQueryDown = nullptr;
    QAction* actSelect = nullptr;
    QAction* actClose = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void buildActions();
    void updateActions();
    void selectionChanged();
    void updateMessage();
    void updateBroken();
    QTreeWidgetItem* findNode(const TEmbeddedSheme* sheme, int task) const;
    bool ask(const QString& question, bool* dontShowAgain = nullptr);
    // An error box with the code when a save failed (code not 0).
    void reportSave(int code, const char* what);
    bool runParams(TfrmEmbeddedShemeEditParams& dialog);
    void newSheme();
    void editSheme();
    void deleteSheme();
    void addTask();
    void editTask();
    void deleteTask();
    void moveTask(int delta);
    TConfigItemShemeSetup* setup() const;

    IApplicationEmbeddedShemes& m_library;
    bool m_choose = false;
    std::optional<TEGUID> m_chooseKind;
    TConfigItemShemeSetup* m_setupOverride = nullptr;
    bool m_shown = false;
    bool m_refreshing = false;
};

// The window's first name, kept for the callers that use it.
using TfrmShemeLibrary = TfrmEmbeddedShemeSetup;

// Sets the library's window hooks (open, choose) to this window.
void InstallShemeLibraryWindow();
