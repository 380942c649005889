/*
 * Runs the window that shows the scheme library as a tree of kinds, schemes and tasks beside a
 * diagram of the current scheme. The tree's current row is the shared state: the actions read the
 * scheme and task from it, change the library, call Refresh to build the tree again and then
 * choose the row to show. Every selection change goes through selectionChanged, which updates the
 * diagram, the messages and the enabled actions. Tree rows hold plain scheme pointers, so rows and
 * diagram must let go of a scheme before the library frees it. InstallShemeLibraryWindow connects
 * the window to the library through hooks.
 */
#include "unitSchemes_Library.h"

#include "unitRES_Question.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_DiagramView.h"
#include "unitSchemes_EditParams.h"
#include "unitSchemes_FolderCheck.h"

#include "unitConfig_Sections.h"
#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"
#include "unitUI_Boxes.h"
#include "unitUI_FormPlace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

// Tree node roles: the level, the kind's index, the scheme, the task's number.
enum NodeLevel { kKindNode = 0, kShemeNode = 1, kTaskNode = 2 };
constexpr int kLevelRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kShemeRole = Qt::UserRole + 2;
constexpr int kTaskRole = Qt::UserRole + 3;

// The pointer travels through the item data as an integer. Kind rows never set this role, so they
// read as 0 and give a null scheme, the same as no item at all. The tree does not own the scheme.
TEmbeddedSheme* shemeOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<TEmbeddedSheme*>(item->data(0, kShemeRole).value<quintptr>()) : nullptr;
}

// Without an item the level is -1, which matches no NodeLevel, so callers need no separate null
// check.
int levelOf(const QTreeWidgetItem* item) { return item ? item->data(0, kLevelRole).toInt() : -1; }

// The hook lives in a function static, so it is made on first use and shared by all windows of
// this class.
TfrmEmbeddedShemeSetup::QuestionHook& questionHook()
{
    static TfrmEmbeddedShemeSetup::QuestionHook hook;
    return hook;
}

TfrmEmbeddedShemeSetup::ParamsHook& paramsHook()
{
    static TfrmEmbeddedShemeSetup::ParamsHook hook;
    return hook;
}

}  // namespace

// An empty hook brings the real message box back, because ask tests the hook before each call.
void TfrmEmbeddedShemeSetup::SetQuestionHook(QuestionHook hook) { questionHook() = std::move(hook); }
void TfrmEmbeddedShemeSetup::SetParamsHook(ParamsHook hook) { paramsHook() = std::move(hook); }

TfrmEmbeddedShemeSetup::TfrmEmbeddedShemeSetup(IApplicationEmbeddedShemes& library, bool choose, QWidget* parent)
    : QDialog(parent), m_library(library), m_choose(choose)
{
    setWindowTitle(tr8("Схемы работы"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The actions must exist before the tool bar, the tree's menu and the two buttons below take
    // their pointers and texts.
    buildActions();
    auto* v = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->addActions({actNew, actEdit, actDelete});
    toolbar->addSeparator();
    toolbar->addActions({actQueryAdd, actQueryEdit, actQueryDelete, actQueryUp, actQueryDown});
    v->addWidget(toolbar);

    splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(splitter);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    tree = new QTreeWidget(left);
    tree->setColumnCount(1);
    tree->setHeaderLabels({tr8("Список схем/заданий")});
    // With this policy the right-click menu is made from the actions added to the tree, so it
    // follows their enabled state without code of its own.
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree->addActions({actNew, actEdit, actDelete, actQueryAdd, actQueryEdit, actQueryDelete, actQueryUp, actQueryDown});
    lv->addWidget(tree, 1);
    brokenBox = new QGroupBox(tr8("Файлы схем с ошибками"), left);
    auto* bl = new QVBoxLayout(brokenBox);
    brokenFiles = new QListWidget(brokenBox);
    brokenFiles->setWordWrap(true);
    brokenFiles->setMaximumHeight(110);
    bl->addWidget(brokenFiles);
    lv->addWidget(brokenBox);

    auto* right = new QGroupBox(tr8("Просмотр задания"), splitter);
    auto* rv = new QVBoxLayout(right);
    auto* scroll = new QScrollArea(right);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget hands it to the scroll area, which owns it and
    // places it in its viewport. selectionChanged relies on that parent to find the width for the
    // layout.
    diagram = new TShemeDiagramView;
    scroll->setWidget(diagram);
    rv->addWidget(scroll, 1);
    messageBox = new QWidget(right);
    auto* mh = new QHBoxLayout(messageBox);
    mh->setContentsMargins(0, 0, 0, 0);
    messagePicture = new QLabel(messageBox);
    messagePicture->setAlignment(Qt::AlignTop);
    message = new QLabel(messageBox);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mh->addWidget(messagePicture);
    mh->addWidget(message, 1);
    rv->addWidget(messageBox);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Stretch 0 and 1 give the extra width to the diagram side when the window grows, while the
    // list keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    v->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    selectButton = new QPushButton(actSelect->text(), this);
    closeButton = new QPushButton(actClose->text(), this);
    selectButton->setVisible(m_choose);
    buttons->addWidget(selectButton);
    buttons->addWidget(closeButton);
    v->addLayout(buttons);
    // The buttons only trigger the actions, so the work and its conditions stay in one place.
    // Triggering a disabled action does nothing.
    connect(selectButton, &QPushButton::clicked, actSelect, &QAction::trigger);
    connect(closeButton, &QPushButton::clicked, actClose, &QAction::trigger);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(diagram, &TShemeDiagramView::taskClicked, this, [this](int number) { SelectSheme(CurrentSheme(), number); });

    resize(960, 560);
    PrepareForm(this);
    if (TConfigItemShemeSetup* s = setup()) {
        ApplyFormPlace(*s, *this, false);
        // Read after the window place is applied, so width() is the current one. At 960 wide a
        // saved 300 gives 300 and 660; a saved 800 gives 800 and the floor of 200, and the
        // splitter scales both to the space it has.
        if (s->m_queryListWidth > 0) splitter->setSizes({s->m_queryListWidth, std::max(200, width() - s->m_queryListWidth)});
    }
    Refresh();
    // The first Refresh finds no earlier selection to restore, so a starting row is chosen here.
    SelectKind(0);
}

TfrmEmbeddedShemeSetup::~TfrmEmbeddedShemeSetup()
{
    // The children go after this body: no selection change may reach the window half gone.
    m_refreshing = true;
    tree->disconnect(this);
    diagram->disconnect(this);
    // Covers a window destroyed without passing through done. It has to run in this body, while
    // the diagram child still exists.
    diagram->TearDown();
}

void TfrmEmbeddedShemeSetup::buildActions()
{
    // Builds one action owned by the window, with the translated caption also used as its tool
    // tip. The window is the context of the connection, so the slot cannot run after the window is
    // gone.
    auto make = [this](const char* caption, QStyle::StandardPixmap icon, auto slot) {
        auto* a = new QAction(style()->standardIcon(icon), tr8(caption), this);
        a->setToolTip(a->text());
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actNew = make("Новая схема", QStyle::SP_FileIcon, [this] { newSheme(); });
    actEdit = make("Параметры схемы", QStyle::SP_FileDialogDetailedView, [this] { editSheme(); });
    actDelete = make("Удалить схему", QStyle::SP_TrashIcon, [this] { deleteSheme(); });
    actQueryAdd = make("Новое задание в схеме", QStyle::SP_FileDialogNewFolder, [this] { addTask(); });
    actQueryEdit = make("Изменить текущее задание", QStyle::SP_FileDialogContentsView, [this] { editTask(); });
    actQueryDelete = make("Удалить текущее задание", QStyle::SP_DialogDiscardButton, [this] { deleteTask(); });
    actQueryUp = make("Передвинуть задание вверх", QStyle::SP_ArrowUp, [this] { moveTask(-1); });
    actQueryDown = make("Передвинуть задание вниз", QStyle::SP_ArrowDown, [this] { moveTask(1); });
    // The lambda reads actSelect through the window when it is triggered, by which time the
    // assignment has been made.
    actSelect = make("Выбрать для работы", QStyle::SP_DialogApplyButton, [this] {
        if (actSelect->isEnabled()) accept();
    });
    actClose = make("Завершить работу", QStyle::SP_DialogCloseButton, [this] { reject(); });
    // A task row also carries its scheme, so with a task current this key still asks about the
    // whole scheme.
    actDelete->setShortcut(QKeySequence::Delete);
    actQueryEdit->setShortcut(Qt::Key_F2);
    actQueryUp->setShortcut(Qt::CTRL | Qt::Key_Up);
    actQueryDown->setShortcut(Qt::CTRL | Qt::Key_Down);
}

TConfigItemShemeSetup* TfrmEmbeddedShemeSetup::setup() const
{
    return m_setupOverride ? m_setupOverride : m_library.SetupItem();
}

// The item is kept as a plain pointer and written again in done, so it must stay valid until the
// window has closed. Null returns to the library's own item and leaves the split as it is.
void TfrmEmbeddedShemeSetup::SetSetupItem(TConfigItemShemeSetup* item)
{
    m_setupOverride = item;
    if (item && item->m_queryListWidth > 0)
        splitter->setSizes({item->m_queryListWidth, std::max(200, width() - item->m_queryListWidth)});
}

void TfrmEmbeddedShemeSetup::Refresh()
{
    // The selection is read before the tree is cleared. The old scheme pointer is later only
    // compared with those in the new rows, not followed.
    const TEmbeddedSheme* keepSheme = CurrentSheme();
    const int keepTask = CurrentTask();
    const int keepKind = levelOf(tree->currentItem()) == kKindNode ? tree->currentItem()->data(0, kKindRole).toInt() : -1;
    // Clearing and filling the tree changes the current item; the flag makes selectionChanged
    // return at once, so the diagram is not rebuilt from a half-filled tree.
    m_refreshing = true;
    tree->clear();
    for (int k = 0; k < m_library.KindCount(); ++k) {
        const TEmbeddedShemeIdentify* kind = m_library.Kind(k);
        if (!kind) continue;
        auto* kindNode = new QTreeWidgetItem(tree, {kind->Name});
        kindNode->setData(0, kLevelRole, kKindNode);
        kindNode->setData(0, kKindRole, k);
        kindNode->setToolTip(0, kind->Description);
        QFont bold = kindNode->font(0);
        bold.setBold(true);
        kindNode->setFont(0, bold);
        for (int i = 0; i < m_library.ShemeCount(); ++i) {
            TEmbeddedSheme* s = m_library.Sheme(i);
            // A scheme without a kind, or of a kind the library does not offer, matches no kind
            // row and stays out of the tree.
            if (!s || !s->Kind() || s->Kind()->Identifier != kind->Identifier) continue;
            auto* node = new QTreeWidgetItem(kindNode, {s->Name.isEmpty() ? s->FileName : s->Name});
            node->setData(0, kLevelRole, kShemeNode);
            node->setData(0, kKindRole, k);
            node->setData(0, kShemeRole, QVariant::fromValue(quintptr(s)));
            node->setToolTip(0, s->Description);
            // Task rows are added in number order from 1, so task n is child n - 1. findNode
            // depends on this.
            for (int n = 1; n <= s->Queries().Count(); ++n) {
                auto* task = new QTreeWidgetItem(node, {tr8("Задание № ") + QString::number(n)});
                task->setData(0, kLevelRole, kTaskNode);
                task->setData(0, kKindRole, k);
                task->setData(0, kShemeRole, QVariant::fromValue(quintptr(s)));
                task->setData(0, kTaskRole, n);
            }
        }
        kindNode->setExpanded(true);
    }
    // Cleared before the row is chosen again, so that the change of row is acted on.
    m_refreshing = false;
    QTreeWidgetItem* again = keepSheme ? findNode(keepSheme, keepTask) : nullptr;
    if (!again && keepKind >= 0 && keepKind < tree->topLevelItemCount()) again = tree->topLevelItem(keepKind);
    if (again) tree->setCurrentItem(again);
    // Called directly as well, because no signal comes when no row was found to select. For a
    // scheme that is still shown, this is also what redraws its changed tasks.
    selectionChanged();
    updateBroken();
}

QTreeWidgetItem* TfrmEmbeddedShemeSetup::findNode(const TEmbeddedSheme* sheme, int task) const
{
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        QTreeWidgetItem* kindNode = tree->topLevelItem(k);
        for (int i = 0; i < kindNode->childCount(); ++i) {
            QTreeWidgetItem* node = kindNode->child(i);
            if (shemeOf(node) != sheme) continue;
            // A number outside the scheme falls back to the scheme's row: with 3 tasks, 2 gives
            // the second child, while 0 and 5 give the scheme row. A null result therefore means
            // that the scheme itself has no row.
            if (task > 0 && task <= node->childCount()) return node->child(task - 1);
            return node;
        }
    }
    return nullptr;
}

void TfrmEmbeddedShemeSetup::SelectKind(int index)
{
    if (index < 0 || index >= tree->topLevelItemCount()) return;
    QTreeWidgetItem* kindNode = tree->topLevelItem(index);
    kindNode->setExpanded(true);
    // Prefers the first scheme of the kind, so that the diagram has something to show; the kind's
    // row is used when it has none.
    tree->setCurrentItem(kindNode->childCount() > 0 ? kindNode->child(0) : kindNode);
}

void TfrmEmbeddedShemeSetup::SetChooseKind(const TEGUID& kind)
{
    m_chooseKind = kind;
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        // The library index comes from the row's data, because Refresh skips null kinds and row
        // numbers can then differ from library indexes.
        const TEmbeddedShemeIdentify* id = m_library.Kind(tree->topLevelItem(k)->data(0, kKindRole).toInt());
        if (id && id->Identifier == kind) {
            SelectKind(k);
            break;
        }
    }
    // Needed even when the current row did not change or no kind matched, since no selection
    // signal would then apply the new limit to the select action.
    updateActions();
}

void TfrmEmbeddedShemeSetup::SelectSheme(const TEmbeddedSheme* sheme, int task)
{
    // A null scheme, or one without a row, leaves the current selection alone.
    if (QTreeWidgetItem* node = sheme ? findNode(sheme, task) : nullptr) {
        if (node->parent()) node->parent()->setExpanded(true);
        tree->setCurrentItem(node);
    }
}

TEmbeddedSheme* TfrmEmbeddedShemeSetup::CurrentSheme() const { return shemeOf(tree->currentItem()); }

// Gives the task's number counted from 1; 0 stands for a kind row, a scheme row or no row, which
// is why callers test for more than 0.
int TfrmEmbeddedShemeSetup::CurrentTask() const
{
    const QTreeWidgetItem* item = tree->currentItem();
    return levelOf(item) == kTaskNode ? item->data(0, kTaskRole).toInt() : 0;
}

void TfrmEmbeddedShemeSetup::selectionChanged()
{
    if (m_refreshing) return;
    // A kind row or a scheme of another class gives null here, which empties the diagram.
    auto* sheme = dynamic_cast<TEDeviceZORVSheme*>(CurrentSheme());
    // Moving between tasks of one scheme must not go through SetSheme, which tears the shown
    // scheme down and writes its box places to the file. Rebuild then picks up changes made to the
    // tasks.
    if (diagram->Sheme() != sheme) {
        const QWidget* viewport = diagram->parentWidget();
        // The rows are laid out for slightly less than the visible width: a viewport of 640 gives
        // 632. A width of 0 lets the view use its own.
        diagram->SetSheme(sheme, viewport ? viewport->width() - 8 : 0);
    } else {
        diagram->Rebuild();
    }
    diagram->SetSelected(CurrentTask());
    updateMessage();
    updateActions();
}

// Run after each selection change, as the methods behind the actions rely on the current row. With
// 3 tasks, task 1 can only move down, task 3 only up, and task 2 both ways.
void TfrmEmbeddedShemeSetup::updateActions()
{
    TEmbeddedSheme* s = CurrentSheme();
    const int task = CurrentTask();
    const int count = s ? s->Queries().Count() : 0;
    actNew->setEnabled(m_library.KindCount() > 0);
    actEdit->setEnabled(s != nullptr);
    actDelete->setEnabled(s != nullptr);
    actQueryAdd->setEnabled(s != nullptr && count < s->Queries().Capacity());
    actQueryEdit->setEnabled(task > 0);
    actQueryDelete->setEnabled(task > 0);
    actQueryUp->setEnabled(task > 1);
    actQueryDown->setEnabled(task > 0 && task < count);
    // Without a kind set by SetChooseKind any scheme fits; otherwise the scheme must have a kind
    // with the same identifier.
    const bool kindFits = s && (!m_chooseKind || (s->Kind() && s->Kind()->Identifier == *m_chooseKind));
    actSelect->setEnabled(m_choose && kindFits);
    selectButton->setEnabled(actSelect->isEnabled());
    actClose->setEnabled(true);
}

void TfrmEmbeddedShemeSetup::updateMessage()
{
    const auto* sheme = dynamic_cast<const TEDeviceZORVSheme*>(CurrentSheme());
    QStringList lines;
    bool anyError = false;
    // Goes through all tasks of the scheme, not only the selected one. A null scheme stops the
    // loop before its first step, which leads to the hidden box below.
    for (int i = 0; sheme && i < sheme->Queries().Count(); ++i) {
        const TEDeviceZORVQuery* task = sheme->Task(i);
        if (!task) continue;
        const TQueryValidation v = task->Validate(querygroup::kAll);
        if (v.messages.isEmpty()) continue;
        anyError = anyError || v.HasError();
        // Each task takes one line: its line breaks become spaces and its tabs are dropped, so the
        // only tab left is the leading one, which becomes four spaces when the text is set. The
        // loop counts from 0, the shown number from 1.
        lines << QStringLiteral("\t• ") + tr8("Задание #") + QString::number(i + 1) + QStringLiteral(": ")
                     + v.Text().replace(QLatin1Char('\n'), QStringLiteral(" ")).replace(QLatin1Char('\t'), QString());
    }
    if (lines.isEmpty()) {
        message->clear();
        messageBox->hide();
        return;
    }
    const bool error = anyError;
    // One error among the tasks is enough for the error heading and picture; with warnings alone
    // the milder pair is used.
    message->setText(tr8(error ? "Ошибка" : "Внимание") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')).replace(QLatin1Char('\t'), QStringLiteral("    ")));
    messagePicture->setPixmap(
        style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    messageBox->show();
}

// Tests isHidden rather than isVisible, because a child is not visible until its window is shown,
// while isHidden tells whether updateMessage hid the box.
QString TfrmEmbeddedShemeSetup::MessageText() const { return messageBox->isHidden() ? QString() : message->text(); }

void TfrmEmbeddedShemeSetup::updateBroken()
{
    brokenFiles->clear();
    std::vector<TBrokenShemeFile> files = FindBrokenShemeFiles(m_library);
    // Schemes that were read only in part follow the files that were not listed at all.
    for (TBrokenShemeFile& f : FindDamagedShemeFiles(m_library)) files.push_back(std::move(f));
    for (const TBrokenShemeFile& f : files) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxWarning), f.fileName + QStringLiteral(": ") + f.error, brokenFiles);
        const QString path = QDir::toNativeSeparators(QDir(m_library.Folder()).filePath(f.fileName));
        item->setToolTip(f.details.isEmpty() ? path : path + QLatin1Char('\n') + f.details);
    }
    brokenBox->setVisible(brokenFiles->count() > 0);
}

bool TfrmEmbeddedShemeSetup::ask(const QString& question, bool* dontShowAgain)
{
    // A hook replaces the whole box and receives the question with its CR characters unchanged,
    // along with the pointer for the tick, which may be null.
    if (questionHook()) return questionHook()(question, dontShowAgain);
    // The texts break lines with CR; a message box breaks them at LF.
    QMessageBox box(QMessageBox::Question, windowTitle(), QString(question).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                    QMessageBox::Yes | QMessageBox::No, this);
    QCheckBox* check = nullptr;
    if (dontShowAgain) {
        check = new QCheckBox(tr8("Больше не показывать"), &box);
        box.setCheckBox(check);
    }
    question::Prepare(box);
    const bool yes = question::Run(box, QMessageBox::Yes) == QMessageBox::Yes;
    // The tick is passed back whichever button was pressed, so the caller decides what it means
    // together with No.
    if (dontShowAgain) *dontShowAgain = check->isChecked();
    return yes;
}

bool TfrmEmbeddedShemeSetup::runParams(TfrmEmbeddedShemeEditParams& dialog)
{
    if (paramsHook()) return paramsHook()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool TfrmEmbeddedShemeSetup::OfferDefaults()
{
    TConfigItemShemeSetup* s = setup();
    // Asks only while the library is empty and the setup item, if there is one, has not turned the
    // question off.
    if (m_library.ShemeCount() > 0 || (s && !s->m_emptyShemes)) return false;
    bool dontShowAgain = false;
    const bool yes = ask(tr8("Список схем работ не содержит записей") + QLatin1Char('\r') + tr8("Создать список по умолчанию?"),
                         &dontShowAgain);
    // The tick is looked at before the answer, so ticking the box creates nothing, even together
    // with Yes.
    if (dontShowAgain) {
        if (s) s->m_emptyShemes = false;
        return false;
    }
    if (!yes) return false;
    diagram->SetSheme(nullptr);  // the folder load replaces every scheme
    // The rows point to the schemes about to be replaced, so they go before the folder is loaded,
    // and Refresh cannot carry an old pointer over as the selection.
    tree->clear();
    m_library.CreateDefaults();
    m_library.LoadFolder();
    Refresh();
    SelectKind(0);
    return true;
}

void TfrmEmbeddedShemeSetup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown) return;
    // Set before the question, whose message box runs its own event loop, so another show event
    // during it cannot ask again.
    m_shown = true;
    OfferDefaults();
}

void TfrmEmbeddedShemeSetup::done(int result)
{
    if (TConfigItemShemeSetup* s = setup()) {
        // Has to come before QDialog::done, which hides the window; the place of a window that was
        // not on screen is not stored.
        if (isVisible()) StoreFormPlace(*s, *this);
        const QList<int> sizes = splitter->sizes();
        // A list collapsed to width 0 is not stored, so the last useful width remains.
        if (!sizes.isEmpty() && sizes.first() > 0) s->m_queryListWidth = sizes.first();
    }
    diagram->TearDown();
    QDialog::done(result);
}

void TfrmEmbeddedShemeSetup::newSheme()
{
    if (m_library.KindCount() == 0) return;
    TfrmEmbeddedShemeEditParams dialog(m_library, TfrmEmbeddedShemeEditParams::Mode::Add, CurrentSheme(), this);
    if (!CurrentSheme() && tree->currentItem())
        if (const TEmbeddedShemeIdentify* k = m_library.Kind(tree->currentItem()->data(0, kKindRole).toInt()))
            dialog.SetKind(k->Identifier);
    // Comes last so that it wins: the dialog starts from the current scheme's kind, or from the
    // kind row when no scheme is current, and a kind being chosen for replaces both.
    if (m_chooseKind) dialog.SetKind(*m_chooseKind);
    if (!runParams(dialog)) return;
    int code = 0;
    TEmbeddedSheme* created = m_library.CreateSheme(dialog.KindId(), dialog.ShemeName(), dialog.ShemeDescription(), &code);
    if (!created) {
        uibox::Show(uibox::Kind::Error, tr8("Схема не создана") + QLatin1Char('\r') + tr8("Код: ") + QString::number(code), this);
        return;
    }
    // The new scheme has no row until the tree is built again, so SelectSheme can find it only
    // after this.
    Refresh();
    SelectSheme(created);
}

void TfrmEmbeddedShemeSetup::editSheme()
{
    TEmbeddedSheme* s = CurrentSheme();
    if (!s) return;
    TfrmEmbeddedShemeEditParams dialog(m_library, TfrmEmbeddedShemeEditParams::Mode::Edit, s, this);
    if (!runParams(dialog)) return;
    s->Name = dialog.ShemeName();
    s->Description = dialog.ShemeDescription();
    const int code = s->Save();
    if (code != 0)
        uibox::Show(uibox::Kind::Error, tr8("Схема не сохранена") + QLatin1Char('\r') + tr8("Код: ") + QString::number(code), this);
    // Runs whether or not the save succeeded, so the tree shows the name the scheme now holds in
    // memory.
    Refresh();
}

void TfrmEmbeddedShemeSetup::deleteSheme()
{
    TEmbeddedSheme* s = CurrentSheme();
    if (!s || !ask(tr8("Удалить текущую схему?"))) return;
    // Read while the row still exists, since it is deleted below.
    const int kindIndex = tree->currentItem()->data(0, kKindRole).toInt();
    // The order matters: the diagram lets go of the scheme while it still exists, then its row is
    // deleted, and only then does the library delete it. Otherwise a selection change could reach
    // a freed scheme.
    diagram->SetSheme(nullptr);
    delete findNode(s, 0);
    m_library.DeleteSheme(s);
    Refresh();
    if (kindIndex < tree->topLevelItemCount()) tree->setCurrentItem(tree->topLevelItem(kindIndex));
}

void TfrmEmbeddedShemeSetup::addTask()
{
    TEmbeddedSheme* s = CurrentSheme();
    if (!s || s->Queries().Count() >= s->Queries().Capacity()) return;
    TEmbeddedQuery* created = nullptr;
    int code = 0;
    // A null query asks for a new task. The code is reported only when this returns true, so
    // leaving the editor without a task brings no save message.
    const bool ok = s->EditQuery(nullptr, &created, &code);
    Refresh();
    // The number is asked from the list rather than assumed, and the row exists only after the
    // Refresh above.
    if (ok && created) SelectSheme(s, s->Queries().NumberOf(created));
    if (ok) reportSave(code, "Задание не сохранено");
}

void TfrmEmbeddedShemeSetup::reportSave(int code, const char* what)
{
    if (code == 0) return;
    uibox::Show(uibox::Kind::Error, tr8(what) + QLatin1Char('\r') + tr8("Код: ") + QString::number(code), this);
}

void TfrmEmbeddedShemeSetup::editTask()
{
    TEmbeddedSheme* s = CurrentSheme();
    const int number = CurrentTask();
    if (!s || number <= 0) return;
    int code = 0;
    const bool ok = s->EditQuery(s->Queries().ByNumber(number), nullptr, &code);
    Refresh();
    if (ok) reportSave(code, "Задание не сохранено");
}

void TfrmEmbeddedShemeSetup::deleteTask()
{
    TEmbeddedSheme* s = CurrentSheme();
    const int number = CurrentTask();
    if (!s || number <= 0 || !ask(tr8("Удалить текущее задание?"))) return;
    const int code = s->DeleteQuery(s->Queries().ByNumber(number));
    Refresh();
    // Refresh tries to keep the same task number, which now belongs to another task or to none, so
    // the scheme's row is selected instead.
    SelectSheme(s);
    reportSave(code, "Схема не сохранена");
}

void TfrmEmbeddedShemeSetup::moveTask(int delta)
{
    TEmbeddedSheme* s = CurrentSheme();
    const int number = CurrentTask();
    const int other = number + delta;
    if (!s || number <= 0) return;
    // Each step names the check that failed, so a report tells where the tree and the list parted.
    int error = 0;
    // The chain stops at the first failure, so the swap runs only for two valid numbers and the
    // save only after a swap. Moving task 1 up gives 0 and error 1; moving task 3 of 3 down gives
    // 4 and error 2.
    if (other < 1) error = 1;
    else if (other > s->Queries().Count()) error = 2;
    else if (!findNode(s, number)) error = 3;
    else if (!s->SwapQueries(number, other)) error = 4;
    else if (s->Save() != 0) error = 5;
    if (error) {
        uibox::Show(uibox::Kind::Error, QStringLiteral("Error:") + QString::number(error), this);
        return;
    }
    Refresh();
    if (!findNode(s, other)) {
        uibox::Show(uibox::Kind::Error, QStringLiteral("Error:6"), this);
        return;
    }
    // Selects the new position, so repeated moves keep carrying the same task.
    SelectSheme(s, other);
}

void InstallShemeLibraryWindow()
{
    // The hooks go to the library that exists at this moment, so it must be made before this call;
    // without one nothing is installed.
    if (const std::shared_ptr<IApplicationEmbeddedShemes> library = GetApplicationEmbeddedShemes()) {
        TShemeWindowHooks hooks;
        hooks.open = [](IApplicationEmbeddedShemes& lib) {
            TfrmEmbeddedShemeSetup window(lib, false, QApplication::activeWindow());
            window.exec();
        };
        hooks.choose = [](IApplicationEmbeddedShemes& lib, const TEGUID& kindId) -> TEmbeddedSheme* {
            TfrmEmbeddedShemeSetup window(lib, true, QApplication::activeWindow());
            window.SetChooseKind(kindId);
            // The row is read while the window still exists. The returned scheme belongs to the
            // library, not to the window, so it outlives the window's end here; null means that
            // nothing was chosen.
            return window.exec() == QDialog::Accepted ? window.CurrentSheme() : nullptr;
        };
        library->SetWindowHooks(std::move(hooks));
    }
}
