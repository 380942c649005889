#include "unitLocation_Setup.h"

#include "unitConfig_Sections.h"
#include "unitLocation_Edit.h"
#include "unitLocation_Services.h"
#include "unitLocation_Store.h"
#include "unitLocation_Strings.h"
#include "unitRES_TextKeeper.h"
#include "unitRES_controls.h"
#include "unitCore_SystemLocale.h"
#include "unitUI_Boxes.h"
#include "unitUI_FormPlace.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Local to the function, so it is constructed before its first use. All windows share the one
// hook; while it is empty the dialogs run exec().
std::function<bool(TfrmLocation_Edit&)>& editHook()
{
    static std::function<bool(TfrmLocation_Edit&)> h;
    return h;
}

// One picture per level, taken at level - 1. The constructor doesn't clamp the index, so the
// tables must cover every level of the store: three for objects, two for owners.
constexpr int kObjectImages[] = {1870, 1872, 1873};
constexpr int kOwnerImages[] = {1874, 1875};

// A node sorted by the window's order: 0 the whole ID (unsigned), 1 Caption, 2 Description (bytes).
class TLocationNode : public QTreeWidgetItem {
public:
    TLocationNode(const TLocation* location, const int* order) : m_location(location), m_order(order) {}
    const TLocation* Location() const { return m_location; }
    // Ignores the tree's sort column and reads *m_order. The cast holds because Refill puts only
    // TLocationNode items into the tree. By ID, letter 1 with number 5 is 16777221 and comes after
    // any number without a letter. Comparing UTF-8 bytes is case-sensitive: Z comes before a.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* o = static_cast<const TLocationNode*>(&other);
        const TDictItem& a = m_location->Item;
        const TDictItem& b = o->m_location->Item;
        switch (*m_order) {
        case 1: return a.Caption.toUtf8() < b.Caption.toUtf8();
        case 2: return a.Description.toUtf8() < b.Description.toUtf8();
        default: return a.ID < b.ID;
        }
    }

private:
    const TLocation* m_location;
    // Points at the window's m_sortOrder, so one assignment there changes the order for all nodes.
    const int* m_order;
};

// The path from the top level down to the location. For a third-level one, parts[2] is the
// location, parts[1] its parent and parts[0] the top; the root has level 0 and ends the loop.
std::vector<TLocationPart> chainOf(const TLocation& location)
{
    std::vector<TLocationPart> parts(size_t(location.Level()));
    for (const TLocation* l = &location; l && l->Level() > 0; l = l->Parent()) parts[size_t(l->Level() - 1)] = PartOf(*l);
    return parts;
}

}  // namespace

void TfrmLocation_Setup::SetEditHook(std::function<bool(TfrmLocation_Edit&)> hook) { editHook() = std::move(hook); }

TfrmLocation_Setup::TfrmLocation_Setup(TLocationSetupModel model, bool picker, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)), m_picker(picker)
{
    setObjectName(m_model.owner ? QStringLiteral("frmLocation_OwnerSetup") : QStringLiteral("frmLocation_ObjectSetup"));
    // The texts follow the language switch; those made from numbers and levels are set in retranslate().
    m_texts = new TTextKeeper(this, [this] { retranslate(); });
    m_texts->Keep(this, m_model.owner ? "Исполнители" : "Объекты учета");
    resize(640, 420);
    if (m_model.settings) {
        m_sortOrder = qBound(0, m_model.settings->m_sortOrder, 2);
        m_sortDirect = m_model.settings->m_sortDirect == 1 ? 1 : 0;
    }
    TRES_controls* res = RES_controls();
    auto icon = [res](int index) { return res ? res->ActionIcon(index) : QIcon(); };

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* addMenu = new QMenu(this);
    const int levels = m_model.store ? m_model.store->Levels() : 0;
    for (int l = 1; l <= levels; ++l) {
        QAction* a = addMenu->addAction(icon(m_model.owner ? kOwnerImages[l - 1] : kObjectImages[l - 1]), QString());
        connect(a, &QAction::triggered, this, [this, l] { addLevel(l); });
        m_add.push_back(a);
    }
    auto* addButton = new QToolButton(this);
    m_addButton = addButton;
    addButton->setMenu(addMenu);
    addButton->setPopupMode(QToolButton::InstantPopup);
    addButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(addButton);
    m_edit = m_texts->Kept(bar->addAction(QString(), this, [this] { editFocused(); }), "Изменить");
    m_delete = m_texts->Kept(bar->addAction(QString()), "Удалить");
    bar->addSeparator();
    m_pick = m_texts->Kept(bar->addAction(QString(), this,
                                          [this] {
                                              m_chosen = Focused();
                                              if (m_chosen) accept();
                                          }),
                           "Выбрать для работы");
    m_close = m_texts->Kept(bar->addAction(QString(), this, [this] { reject(); }), "Завершить работу");
    m_pick->setVisible(m_picker);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(3);
    m_tree->setRootIsDecorated(true);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(true);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &TfrmLocation_Setup::SortBy);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        // Fields and pads open and close; a well has nothing below it.
        if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_tree, 1);
    retranslate();
    if (res) res->PrepareForm(this);
    Refill();
}

void TfrmLocation_Setup::retranslate()
{
    m_tree->setHeaderLabels({ResText("Номер"), ResText("Наименование"), ResText("Описание")});
    m_addButton->setText(locstrings::Text(locstrings::kAdd, "Добавить"));
    for (size_t i = 0; i < m_add.size(); ++i) m_add[i]->setText(levelText(int(i) + 1));
}

TfrmLocation_Setup::~TfrmLocation_Setup() = default;

QString TfrmLocation_Setup::levelText(int level) const
{
    const QString text = m_model.owner ? locationlevel::OwnerLevelText(level) : locationlevel::ObjectLevelText(level);
    auto locale = GetSystemLocale();
    return locale ? locale->Translate(text) : text;
}

void TfrmLocation_Setup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Place and widths are applied only once, so showing the window again keeps what the user has
    // set.
    if (m_placed) return;
    m_placed = true;
    if (m_model.settings) ApplyFormPlace(*m_model.settings, *this, false);
    const int width = m_tree->viewport()->width();
    // A main column width of 0 counts as nothing stored. Then a viewport of 600 gives the first
    // two columns 200 each and the stretched last one the rest.
    if (m_model.settings && m_model.settings->m_mainColumn != 0) {
        m_tree->setColumnWidth(0, m_model.settings->m_mainColumn);
        m_tree->setColumnWidth(1, m_model.settings->m_captionWidth);
    } else {
        m_tree->setColumnWidth(0, width / 3);
        m_tree->setColumnWidth(1, width / 3);
    }
}

void TfrmLocation_Setup::done(int result)
{
    // Every way out (pick, close, Escape, the title bar) ends here.
    storeSettings();
    QDialog::done(result);
}

void TfrmLocation_Setup::storeSettings()
{
    if (!m_model.settings) return;
    m_model.settings->m_mainColumn = m_tree->columnWidth(0);
    m_model.settings->m_captionWidth = m_tree->columnWidth(1);
    m_model.settings->m_sortOrder = m_sortOrder;
    m_model.settings->m_sortDirect = m_sortDirect;
    StoreFormPlace(*m_model.settings, *this);
}

void TfrmLocation_Setup::Refill()
{
    // Points to a location in the store, not to a tree node, so clear() doesn't delete it.
    const TLocation* keep = Focused();
    m_tree->clear();
    if (!m_model.store) return;
    // Walks the store depth-first; the root gets no node, so its children become top-level items.
    std::function<void(const TLocation&, QTreeWidgetItem*)> fill = [&](const TLocation& node, QTreeWidgetItem* parent) {
        for (const auto& c : node.Children()) {
            auto* item = new TLocationNode(c.get(), &m_sortOrder);
            item->setText(0, c->Item.DisplayNumber());
            item->setText(1, c->Item.Caption);
            item->setText(2, c->Item.Description);
            TRES_controls* res = RES_controls();
            const int image = m_model.owner ? kOwnerImages[qBound(1, c->Level(), 2) - 1] : kObjectImages[qBound(1, c->Level(), 3) - 1];
            if (res) item->setIcon(0, res->ActionIcon(image));
            if (parent) parent->addChild(item);
            else m_tree->addTopLevelItem(item);
            fill(*c, item);
        }
    };
    fill(m_model.store->Root(), nullptr);
    m_tree->sortItems(m_sortOrder, m_sortDirect == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_tree->header()->setSortIndicatorShown(true);
    m_tree->header()->setSortIndicator(m_sortOrder, m_sortDirect == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_tree->expandAll();
    Focus(keep);
    updateActions();
}

const TLocation* TfrmLocation_Setup::Focused() const
{
    auto* item = static_cast<TLocationNode*>(m_tree->currentItem());
    return item ? item->Location() : nullptr;
}

// Compares addresses and doesn't read the location; without a match the focus stays as it is.
void TfrmLocation_Setup::Focus(const TLocation* location)
{
    if (!location) return;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (static_cast<TLocationNode*>(*it)->Location() == location) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

// A click on the current column flips the direction, another column keeps it. From column 0
// ascending, clicking 0 gives descending, and clicking 1 next sorts by Caption, still descending.
void TfrmLocation_Setup::SortBy(int column)
{
    if (column == m_sortOrder) m_sortDirect = m_sortDirect == 0 ? 1 : 0;
    else m_sortOrder = qBound(0, column, 2);
    Refill();
}

void TfrmLocation_Setup::updateActions()
{
    const TLocation* f = Focused();
    const int levels = int(m_add.size());
    // The top level always; the second under any focused node (it goes under that node's top);
    // the third when a node of the second level or below is focused.
    for (int l = 1; l <= levels; ++l) {
        const bool on = l == 1 || (l == 2 && f) || (l == 3 && f && f->Level() >= 2);
        m_add[size_t(l - 1)]->setEnabled(on);
    }
    m_edit->setEnabled(f != nullptr);
    m_pick->setEnabled(f != nullptr);
    m_delete->setEnabled(false);  // how deletion should work is not settled
    m_close->setEnabled(true);
}

// Builds one part per level, ancestors first and the new location last. If level 2 is asked for
// while a third-level node is focused, the walk climbs twice to the top-level node, and parts
// holds that node and the new one. Level 1 needs no focus.
void TfrmLocation_Setup::addLevel(int level)
{
    const TLocation* f = Focused();
    std::vector<TLocationPart> parts(static_cast<size_t>(level));
    if (level > 1) {
        // The parent: the focused node's ancestor (or itself) one level up.
        const TLocation* parent = f;
        while (parent && parent->Level() > level - 1) parent = parent->Parent();
        // Catches a focus that is missing or too high, such as level 3 with a top-level node;
        // updateActions disables the entry in those cases.
        if (!parent || parent->Level() != level - 1) {
            uibox::Show(uibox::Kind::Error, locstrings::Text(locstrings::kDamaged, "Данные повреждены"), this);
            return;
        }
        const std::vector<TLocationPart> chain = chainOf(*parent);
        for (size_t i = 0; i < chain.size(); ++i) parts[i] = chain[i];
    }
    const bool letter = m_model.store->Level(level).showLetter;
    TfrmLocation_Edit dialog(letter, locstrings::Text(locstrings::kAdd, "Добавить") + QStringLiteral(" [ ") + levelText(level) + QStringLiteral(" ]"), this);
    const bool accepted = editHook() ? editHook()(dialog) : dialog.exec() == QDialog::Accepted;
    // Checked again because an edit hook can answer accepted without passing the OK button's
    // check.
    if (!accepted || !dialog.Acceptable()) return;
    TLocationPart& own = parts[size_t(level - 1)];
    own.ID = dialog.ID();
    own.Caption = dialog.CaptionText();
    own.Description = dialog.DescriptionText();
    TLocation* added = m_model.add ? m_model.add(level, parts) : nullptr;
    if (!added) {
        uibox::Show(uibox::Kind::Error, locstore::SaveFailedText(), this);
        return;
    }
    Refill();
    // The new node exists only after the rebuild; this replaces the focus that Refill restored.
    Focus(added);
}

void TfrmLocation_Setup::editFocused()
{
    const TLocation* f = Focused();
    if (!f) {
        uibox::Show(uibox::Kind::Error, locstrings::Text(locstrings::kDamaged, "Данные повреждены"), this);
        return;
    }
    const int level = f->Level();
    // The letter field follows the item itself here, while addLevel asks the store's level.
    TfrmLocation_Edit dialog(f->Item.ShowLetter,
                             locstrings::Text(locstrings::kEdit, "Изменить") + QStringLiteral(" [ ") + levelText(level) + QStringLiteral(" ]"), this);
    dialog.SetID(f->Item.ID);
    dialog.SetCaptionText(f->Item.Caption);
    dialog.SetDescriptionText(f->Item.Description);
    const bool accepted = editHook() ? editHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted || !dialog.Acceptable()) return;
    // The whole chain is sent, but only its last part is changed, so update gets the ancestors as
    // they are and can use them to find the location.
    std::vector<TLocationPart> parts = chainOf(*f);
    TLocationPart& own = parts[size_t(level - 1)];
    own.ID = dialog.ID();
    own.Caption = dialog.CaptionText();
    own.Description = dialog.DescriptionText();
    if (!m_model.update || !m_model.update(level, parts)) {
        uibox::Show(uibox::Kind::Error, locstore::SaveFailedText(), this);
        return;
    }
    Refill();
    // Found by address, so the focus returns only if update kept the same object in the store.
    Focus(f);
}
