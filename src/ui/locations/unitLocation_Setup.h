#pragma once
// TfrmLocation_Setup: the setup window of the object locations ("Объекты учета": fields, pads,
// wells) or of the owners ("Исполнители": shops, crews), also used as a picker.
// A tree with "Номер", "Наименование", "Описание"; sorting by SortOrder (0 the whole ID compared
// unsigned, so the letter decides before the number; 1 Caption; 2 Description, as byte strings) and
// SortDirect; actions "Добавить" (one entry per level), "Изменить", "Удалить" (always disabled),
// "Выбрать для работы" (picker), "Завершить работу".
#include <QDialog>

#include <functional>
#include <vector>

#include "unitLocation_Tree.h"

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TConfigItemLocationSetup;
class TLocationStore;
class TfrmLocation_Edit;
class TTextKeeper;

// What the window needs of one manager.
struct TLocationSetupModel {
    bool owner = false;
    const TLocationStore* store = nullptr;
    TConfigItemLocationSetup* settings = nullptr;  // may be none
    // Add / Update a location of `level` described by parts[0..level-1]; none / false on failure.
    std::function<TLocation*(int level, const std::vector<TLocationPart>& parts)> add;
    std::function<bool(int level, const std::vector<TLocationPart>& parts)> update;
};

class TfrmLocation_Setup : public QDialog {
    Q_OBJECT
public:
    TfrmLocation_Setup(TLocationSetupModel model, bool picker, QWidget* parent = nullptr);
    ~TfrmLocation_Setup() override;

    // Rebuilds the tree from the store and sorts it; the focus stays on the same location.
    void Refill();
    // The location of the focused node (none without one) and focusing one.
    const TLocation* Focused() const;
    void Focus(const TLocation* location);
    // The location the picker closed with.
    const TLocation* Chosen() const { return m_chosen; }
    QTreeWidget* Tree() const { return m_tree; }
    QAction* AddAction(int level) const { return m_add[size_t(level - 1)]; }
    QAction* EditAction() const { return m_edit; }
    QAction* DeleteAction() const { return m_delete; }
    QAction* PickAction() const { return m_pick; }
    QAction* CloseAction() const { return m_close; }
    int SortOrder() const { return m_sortOrder; }
    int SortDirect() const { return m_sortDirect; }
    void SortBy(int column);  // a header click

    // Replaces the edit dialog's exec() (tests): the hook fills the dialog and answers accepted.
    static void SetEditHook(std::function<bool(TfrmLocation_Edit&)> hook);

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateActions();
    void addLevel(int level);
    void editFocused();
    void storeSettings();
    QString levelText(int level) const;
    void retranslate();

    TLocationSetupModel m_model;
    bool m_picker;
    QTreeWidget* m_tree;
    QToolButton* m_addButton = nullptr;
    TTextKeeper* m_texts = nullptr;
    std::vector<QAction*> m_add;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_pick;
    QAction* m_close;
    int m_sortOrder = 0;
    int m_sortDirect = 0;
    bool m_placed = false;
    const TLocation* m_chosen = nullptr;
};
