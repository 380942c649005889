/*
 * Builds the update dialog and passes control between its actions and a single TUpdateRun. An
 * action starts a listing or a fetch; the run's signals then fill the status line and the grid,
 * and its Finished signal refreshes the actions and may open a box. A row carries its package's
 * id, by which a fetch finds the package in the run's list again. The closing paths set m_closing
 * before they abort, so that a run ended that way opens no box over a window that is going.
 */
#include "unitApplicationUpdate.h"

#include "unitUpdate_Strings.h"

#include "unitCore_DateFormat.h"
#include "unitCore_Process.h"
#include "unitRES_controls.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace updatestring;

namespace {

// The dead log's name for the place of the connection failure box.
const char* const kConnectFailedId = "{3859DF81-9C46-4193-AAE1-46751104FAB2}";
constexpr int kPauseMs = 500;
// These values index the header sections and the cells alike, so they must keep the order of the
// labels given to setHeaderLabels.
enum Column { kTitle = 0, kVersion = 1, kSize = 2 };

}  // namespace

QString TfrmApplicationUpdate::SizeText(std::uint32_t size) { return GroupDigitsU(size, QChar('`')); }

TfrmApplicationUpdate::TfrmApplicationUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmApplicationUpdate");
    setWindowTitle(UpdateText(kCaption));
    // Read once here: listing and fetching both use m_options, so a server configured later
    // reaches this window only through SetRunOptions.
    m_options = UpdateRunOptionsFor(ConfiguredUpdateServer());
    m_options.connectPauseMs = kPauseMs;

    m_actRefresh = new QAction(ActionIcon(787), UpdateText(kActRefresh), this);
    m_actRefresh->setObjectName("actRefresh");
    m_actRefresh->setShortcut(QKeySequence::Refresh);
    m_actFetch = new QAction(ActionIcon(797), UpdateText(kActFetch), this);
    m_actFetch->setObjectName("actGetUpdate");
    m_actClose = new QAction(ActionIcon(45), UpdateText(kActClose), this);
    m_actClose->setObjectName("actClose");
    connect(m_actRefresh, &QAction::triggered, this, &TfrmApplicationUpdate::StartList);
    connect(m_actFetch, &QAction::triggered, this, &TfrmApplicationUpdate::StartFetch);
    connect(m_actClose, &QAction::triggered, this, &QDialog::close);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(m_actRefresh);
    toolBar->addAction(m_actFetch);
    toolBar->addSeparator();
    toolBar->addAction(m_actClose);

    auto* group = new QGroupBox(UpdateText(kGroupList), this);
    m_grid = new QTreeWidget(group);
    m_grid->setObjectName("gridUpdates");
    m_grid->setRootIsDecorated(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setHeaderLabels({UpdateText(kColumnTitle), UpdateText(kColumnVersion), UpdateText(kColumnSize)});
    m_grid->headerItem()->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView* header = m_grid->header();
    // With the last section stretching, the size column would take the spare width that is meant
    // for the title.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    header->setSectionResizeMode(kVersion, QHeaderView::Fixed);
    header->setSectionResizeMode(kSize, QHeaderView::Fixed);
    const QFontMetrics metrics(m_grid->font());
    // The fixed widths are measured from sample texts in the grid's own font, so they follow the
    // font's size; 16 pixels are left as padding.
    header->resizeSection(kVersion, metrics.horizontalAdvance("999.999.999.999") + 16);
    header->resizeSection(kSize, metrics.horizontalAdvance("999`999`999") + 16);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_grid);

    m_status = new QLabel(this);
    m_status->setObjectName("lblStatus");
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar);
    layout->addWidget(group, 1);
    layout->addWidget(m_status);
    resize(560, 320);

    // The runs show on the program's panel with its abort button, which ends the run.
    m_run.SetContext(TOperationContext{GetProcess(), {}, {}});
    connect(&m_run, &TUpdateRun::StatusLine, m_status, &QLabel::setText);
    connect(&m_run, &TUpdateRun::PackageAdded, this, &TfrmApplicationUpdate::OnPackage);
    connect(&m_run, &TUpdateRun::Finished, this, &TfrmApplicationUpdate::OnFinished);
    connect(m_grid, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    PrepareForm(this);
    UpdateActions();
}

TfrmApplicationUpdate::~TfrmApplicationUpdate()
{
    // Set before Abort, so that OnFinished stays silent if the run reports its end from inside the
    // call. The abort belongs in the destructor's body, where the label, grid and actions that the
    // slots touch still exist.
    m_closing = true;
    if (m_run.IsRunning()) m_run.Abort();
}

QString TfrmApplicationUpdate::StatusText() const { return m_status->text(); }

void TfrmApplicationUpdate::UpdateActions()
{
    const bool running = m_run.IsRunning();
    m_actRefresh->setEnabled(!running);
    // A fetch needs an idle run and a listed package, so a new window starts with this action
    // disabled until a listing has brought something.
    m_actFetch->setEnabled(!running && !m_run.Packages().IsEmpty());
    m_actClose->setEnabled(!running);
}

void TfrmApplicationUpdate::StartList()
{
    if (m_run.IsRunning()) return;
    // Emptied before the run starts, because OnPackage only appends and would add the new rows
    // below the old ones.
    m_grid->clear();
    m_run.StartList(m_options);
    UpdateActions();
}

void TfrmApplicationUpdate::StartFetch()
{
    if (m_run.IsRunning() || m_run.Packages().IsEmpty()) return;
    const QTreeWidgetItem* item = m_grid->currentItem();
    // Without a current row the first one is fetched; an empty grid ends the call.
    if (!item) item = m_grid->topLevelItem(0);
    if (!item) return;
    // The lookup goes by id and not by row position, so it holds whatever order the rows are in.
    const TUpdatePackage* package = m_run.Packages().Find(item->data(kTitle, Qt::UserRole).toUInt());
    if (!package) return;
    m_run.StartFetch(m_options, *package);
    UpdateActions();
}

void TfrmApplicationUpdate::OnPackage(const TUpdatePackage& package)
{
    auto* item = new QTreeWidgetItem(m_grid);
    item->setText(kTitle, package.title);
    item->setData(kTitle, Qt::UserRole, package.id);
    item->setText(kVersion, package.version);
    item->setText(kSize, SizeText(package.size));
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    // The first package to arrive becomes current, and later ones leave that choice alone, so a
    // fetch has a target without a click.
    if (!m_grid->currentItem()) m_grid->setCurrentItem(item);
}

void TfrmApplicationUpdate::OnFinished(const TUpdateRunResult& result)
{
    // Comes before the boxes, which are modal: the actions are already up to date while one is
    // open.
    UpdateActions();
    if (m_closing) return;
    switch (result.kind) {
    case TUpdateRunResult::Kind::Listed: break;
    case TUpdateRunResult::Kind::Saved: uibox::Show(uibox::Kind::Information, result.message, this); break;
    // Of the failures only this one also goes to the dead log; the other two just show their
    // message.
    case TUpdateRunResult::Kind::ConnectFailed:
        uibox::ShowLoggedError(result.message, QString::fromLatin1(kConnectFailedId), this);
        break;
    case TUpdateRunResult::Kind::Failed:
    case TUpdateRunResult::Kind::SaveFailed: uibox::Show(uibox::Kind::Error, result.message, this); break;
    }
}

void TfrmApplicationUpdate::closeEvent(QCloseEvent* event)
{
    // Closing during a run ends the run first; nothing half-received is kept.
    if (m_run.IsRunning()) {
        m_closing = true;
        m_run.Abort();
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the run has to be ended here as well.
void TfrmApplicationUpdate::reject()
{
    if (m_run.IsRunning()) {
        m_closing = true;
        m_run.Abort();
    }
    QDialog::reject();
}

void ShowApplicationUpdate(QWidget* parent)
{
    // The window lives on the stack for one exec(), so the next opening starts with an empty grid
    // and a fresh run.
    TfrmApplicationUpdate window(parent);
    window.exec();
}
