/*
 * Drives a paged dialog with a description panel and Back, Next and Finish buttons. TWizard finds
 * the shared parts of a window by object name and updates them; TWizardDialog builds such a window
 * and then puts a TWizard over itself. Each page's texts sit in m_texts at the page's stack index,
 * and Next records the page it leaves so that Back can retrace the path taken. Virtual hooks
 * decide where Next leads, whether a page may be left and when Finish is allowed.
 */
#include "unitWizard.h"

#include "unitDialogs_Common.h"
#include "unitRES_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Tries the window itself, then its descendants, and returns the first match or null. The
// candidates are fetched by type alone because the name argument of findChildren compares with
// regard to case.
template <typename T>
T* FindByName(QWidget* window, const char* name)
{
    if (!window) return nullptr;
    const QString wanted = QString::fromLatin1(name);
    if (auto* self = qobject_cast<T*>(window); self && window->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return self;
    for (T* w : window->findChildren<T*>())
        if (w->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}
}  // namespace

TWizard::TWizard(QWidget* window)
{
    m_panel = FindByName<QWidget>(window, "wizardDescription");
    // A stack wins over a tab widget of the same name, which is looked for only when no stack is
    // found.
    if (QWidget* pages = FindByName<QStackedWidget>(window, "wizardPages")) m_pages = pages;
    else m_pages = FindByName<QTabWidget>(window, "wizardPages");
    m_master = FindByName<QLabel>(window, "lblMasterDescription");
    m_second = FindByName<QLabel>(window, "lblSecondDescription");
    UpdateDescriptionPanel();
    SetDescription(QString(), QString());
}

// Gives -1 when there is no page widget, when it has been destroyed (the QPointer is then null) or
// when it holds no pages.
int TWizard::CurrentIndex() const
{
    if (auto* s = qobject_cast<QStackedWidget*>(m_pages.data())) return s->currentIndex();
    if (auto* t = qobject_cast<QTabWidget*>(m_pages.data())) return t->currentIndex();
    return -1;
}

void TWizard::UpdateDescriptionPanel()
{
    if (!m_panel || !m_pages) return;
    // An empty stack reports -1, which counts as not 0, so the panel is left visible until page 0
    // is shown.
    m_panel->setVisible(CurrentIndex() != 0);
}

void TWizard::SetDescription(const QString& main, const QString& second)
{
    if (m_master) m_master->setText(main);
    if (m_second) m_second->setText(second);
}

// ---- TWizardDialog ------------------------------------------------------------------------------

TWizardDialog::TWizardDialog(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("wizardDescription"));
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::StyledPanel);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* master = new QLabel(panel);
    master->setObjectName(QStringLiteral("lblMasterDescription"));
    QFont bold = master->font();
    bold.setBold(true);
    master->setFont(bold);
    auto* second = new QLabel(panel);
    second->setObjectName(QStringLiteral("lblSecondDescription"));
    second->setWordWrap(true);
    panelLayout->addWidget(master);
    panelLayout->addWidget(second);
    layout->addWidget(panel);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("wizardPages"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("_BTNPREV"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("_BTNNEXT"));
    m_finish = new QPushButton(dialogs::Str(164), this);
    m_finish->setObjectName(QStringLiteral("btnFinish"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    // Push buttons in a QDialog are auto-default and would claim Enter when focused; with that
    // off, UpdateButtons alone picks the default button.
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &TWizardDialog::Back);
    connect(m_next, &QPushButton::clicked, this, &TWizardDialog::Next);
    connect(m_finish, &QPushButton::clicked, this, &TWizardDialog::FinishWizard);
    // _BTNCANCEL rejects through PrepareForm.
    PrepareForm(this);
    // TWizard searches just once, in its constructor, so the named widgets must already exist
    // under this dialog.
    m_frame = std::make_unique<TWizard>(this);
    UpdateButtons();
}

TWizardDialog::~TWizardDialog() = default;

int TWizardDialog::AddPage(QWidget* page, const QString& main, const QString& second)
{
    const int index = m_stack->addWidget(page);
    // Must come before SetPage(0), which reads the texts at the page's index.
    m_texts.push_back({main, second});
    PrepareForm(this);
    // The stack makes its first page current by itself, but only SetPage fills the panel and calls
    // PageShown. A derived class adding page 0 in its constructor therefore gets PageShown before
    // that constructor has ended.
    if (index == 0) SetPage(0);
    // A new page changes the rules for the current one: with the default hooks, adding page 1
    // enables Next on page 0 and disables Finish.
    UpdateButtons();
    return index;
}

int TWizardDialog::PageCount() const { return m_stack->count(); }
int TWizardDialog::CurrentPage() const { return m_stack->currentIndex(); }

// Leaves m_history alone, so after a direct jump Back still leads to the page last left through
// Next.
void TWizardDialog::SetPage(int index)
{
    if (index < 0 || index >= PageCount()) return;
    m_stack->setCurrentIndex(index);
    // Needs the new index in the stack, since the panel's visibility is worked out from it.
    m_frame->UpdateDescriptionPanel();
    const PageTexts& t = m_texts[size_t(index)];
    m_frame->SetDescription(t.main, t.second);
    UpdateButtons();
    PageShown(index);
}

void TWizardDialog::Next()
{
    const int page = CurrentPage();
    const int next = NextPageOf(page);
    if (next < 0 || !CanLeave(page, true)) return;
    // Pushed before SetPage, whose UpdateButtons enables Back from the history. A path 0, 2, 3
    // leaves {0, 2}, so Back goes to 2 and then 0 without stopping at page 1.
    m_history.push_back(page);
    SetPage(next);
}

void TWizardDialog::Back()
{
    if (m_history.empty() || !CanLeave(CurrentPage(), false)) return;
    const int previous = m_history.back();
    m_history.pop_back();
    SetPage(previous);
}

void TWizardDialog::FinishWizard()
{
    // The method is public, so the rule behind the button's enabled state is tested again here.
    if (!FinishEnabled(CurrentPage()) || !CanFinish()) return;
    accept();
}

void TWizardDialog::UpdateButtons()
{
    const int page = CurrentPage();
    m_back->setEnabled(!m_history.empty());
    m_next->setEnabled(page >= 0 && NextPageOf(page) >= 0);
    m_finish->setEnabled(page >= 0 && FinishEnabled(page));
    // Enter goes to Next while a page follows, otherwise to Finish.
    m_next->setDefault(m_next->isEnabled());
    m_finish->setDefault(!m_next->isEnabled());
}
