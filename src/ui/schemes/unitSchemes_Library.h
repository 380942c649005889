#pragma once
// The scheme library window: the schemes of the chosen kind, the focused scheme's tasks (grid line
// form 2) and the operations on them - create a scheme, add/edit/delete a task, check, delete the
// scheme. In "choose" mode "OK" hands back the focused scheme.
#include <QDialog>

class IApplicationEmbeddedShemes;
class QComboBox;
class QListWidget;
class QPushButton;
class QTableWidget;
class TEmbeddedSheme;

class TfrmShemeLibrary : public QDialog {
    Q_OBJECT
public:
    TfrmShemeLibrary(IApplicationEmbeddedShemes& library, bool choose, QWidget* parent = nullptr);

    void SelectKind(int index);
    TEmbeddedSheme* CurrentSheme() const;
    void Refresh();

    QComboBox* kinds = nullptr;
    QListWidget* schemes = nullptr;
    QTableWidget* tasks = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* addTaskButton = nullptr;
    QPushButton* editTaskButton = nullptr;
    QPushButton* deleteTaskButton = nullptr;
    QPushButton* checkButton = nullptr;
    QPushButton* deleteButton = nullptr;

private:
    void fillTasks();
    void createSheme();
    IApplicationEmbeddedShemes& m_library;
};

// Sets the library's window hooks (open, choose) to this window.
void InstallShemeLibraryWindow();
