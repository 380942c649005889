/*
 * Lists the measurements held in a gauge, lets the user tick some and downloads them.
 * TZORVDownload does the work and reports through callbacks that fill the grid, where a row number
 * is also the entry's index in the list. Prepare must succeed before the dialog is shown; the
 * first show then starts ReadDirectory. Events still arrive during a read, so m_busy keeps a
 * second run out, and closing or losing the gauge only raises flags that are acted on when the run
 * returns. After the gauge is lost, m_lost stays set and only closing remains enabled.
 */
#include "unitEDevice_MFD_ZORV_Dialog_Download.h"

#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitGauge_DialogHooks.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_Process.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitRES_controls.h"
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

using gaugedialog::Grouped;
using gaugedialog::Tr;

namespace {
// The tool bar's pictures (the bundled Tango set).
QIcon Picture(const char* name)
{
    const QIcon icon(QStringLiteral(":/vorlane/32/%1.png").arg(QLatin1String(name)));
    // An icon whose resource is missing reports no sizes; the stock action icon then takes its
    // place, so the button is not left blank.
    return icon.availableSizes().isEmpty() ? ActionIcon(240) : icon;
}

QString EntryTime(std::uint32_t seconds)
{
    const TWallTime t = devicetime::fromDevice(seconds);
    // Wall time as the gauge counts it: no zone rule may shift it.
    return t.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + t.time().toString(QStringLiteral("hh:mm:ss"));
}
}  // namespace

// Builds the actions, grid and callbacks without reading from the gauge. The device pointer is
// also kept as m_deviceKey, which HandleDeviceEvent only compares with the device of an event, so
// it still serves when the device itself is going away.
TfrmEDevice_MFD_ZORV_Dialog_Download::TfrmEDevice_MFD_ZORV_Dialog_Download(QWidget* parentDialog, TEDevice* device,
                                                                           std::shared_ptr<IApplicationDB> db)
    : QDialog(parentDialog),
      m_download(std::make_unique<TZORVDownload>(device, std::move(db))),
      // Only the gauge dialog tells of an unplug itself; opened from elsewhere this dialog does.
      m_parentDialog(qobject_cast<TfrmEDevice_MFD_ZORV_Dialog_Main*>(parentDialog)),
      m_deviceKey(device)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_Download"));
    m_manager = GetConnectDevices();
    auto make = [this](const char* name, const char* caption, const char* picture) {
        auto* a = new QAction(Picture(picture), Tr(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    actReload = make("actReload", "Обновить список измерений", "view-refresh");
    actSelectAll = make("actSelectAll", "Выбрать все измерения", "edit-select-all");
    actUnSelectAll = make("actUnSelectAll", "Убрать выбор у всех", "list-remove");
    actSelectNew = make("actSelectNew", "Выбрать новые измерения", "list-add");
    actDownload = make("actDownload", "Выгрузить измерения", "go-down");
    actEraseStorage = make("actEraseStorage", "Очистить память прибора", "edit-delete");
    actClose = make("actClose", "Закончить работу", "system-log-out");
    actReload->setShortcut(QKeySequence(Qt::Key_F5));

    // Wraps a method so that it starts 100 ms after the click, when the action's own signal
    // handling has finished, and not at all if the dialog has gone by then. The wrapped methods
    // check m_busy and Connected themselves, because either may have changed during the delay.
    auto later = [this](auto method) {
        return [this, method] {
            QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
            QTimer::singleShot(100, this, [self, method] {
                if (self) (self.data()->*method)();
            });
        };
    };
    connect(actReload, &QAction::triggered, this, later(&TfrmEDevice_MFD_ZORV_Dialog_Download::ReadDirectory));
    connect(actSelectAll, &QAction::triggered, this, &TfrmEDevice_MFD_ZORV_Dialog_Download::SelectAll);
    connect(actUnSelectAll, &QAction::triggered, this, &TfrmEDevice_MFD_ZORV_Dialog_Download::UnselectAll);
    connect(actSelectNew, &QAction::triggered, this, &TfrmEDevice_MFD_ZORV_Dialog_Download::SelectNew);
    connect(actDownload, &QAction::triggered, this, later(&TfrmEDevice_MFD_ZORV_Dialog_Download::Download));
    connect(actEraseStorage, &QAction::triggered, this,
            [this] { uibox::Show(uibox::Kind::Information, ResString(1009), this); });
    connect(actClose, &QAction::triggered, this, &QDialog::reject);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbDownload"));
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->addAction(actReload);
    m_toolbar->addSeparator();
    m_toolbar->addAction(actSelectAll);
    m_toolbar->addAction(actUnSelectAll);
    m_toolbar->addAction(actSelectNew);
    m_toolbar->addSeparator();
    m_toolbar->addAction(actDownload);
    m_toolbar->addAction(actEraseStorage);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_toolbar->addAction(actClose);

    m_grid = new QTableWidget(0, colCount_, this);
    m_grid->setObjectName(QStringLiteral("sgMeasures"));
    m_grid->setHorizontalHeaderLabels({QString(), Tr("Время создания"), Tr("Измерений"), Tr("Размер"), Tr("В системе"), Tr("Действия")});
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionResizeMode(colCheck, QHeaderView::Fixed);
    m_grid->setColumnWidth(colCheck, 28);
    QFont bold = m_grid->font();
    bold.setBold(true);  // the entry being read is shown in bold
    const QFontMetrics fm(bold);
    // Widths are measured in the bold font, because a row turns bold while it is read and would
    // otherwise be cut off.
    m_grid->setColumnWidth(colTime, fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
    for (int c : {colCount, colSize, colStored}) m_grid->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("99`999`999")) + 20);
    header->setStretchLastSection(true);  // "Действия" takes what the others leave
    // The signal comes for every change of an item, including those FillRow makes. m_filling
    // filters these out, so only the user's tick gets through to the entry.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != colCheck) return;
        TMeasureListMFD* list = m_download->List();
        TMeasureMFD* entry = list ? list->Item(item->row()) : nullptr;
        if (!entry || m_busy) {
            // The tick cannot be applied, so the row is redrawn from the entry and the box goes
            // back to its real state.
            FillRow(item->row());
            return;
        }
        // Toggle flips the flag, so it is called only when box and entry disagree. A ticked box on
        // an unselected entry flips it; a ticked box on a selected entry changes nothing.
        if ((item->checkState() == Qt::Checked) != entry->IsSelected()) entry->Toggle(TMeasure::kSelected);
        FillRow(item->row());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
    PrepareForm(this);
    resize(760, 380);

    // Entries show up while the directory is still being read: index 4 makes the grid five rows
    // long and fills the fifth.
    m_download->OnEntry = [this](int index, TMeasureMFD*) {
        m_grid->setRowCount(index + 1);
        FillRow(index);
    };
    m_download->OnFocus = [this](int index) { Focus(index); };
    m_download->OnEntryDone = [this](int index, int) { FillRow(index); };
    m_download->OnMessage = [this](const QString& text) { Message(text, true); };
    // The gauge's commands show on the program's panel; a read stops on its abort button or when
    // this dialog closes or loses its gauge (then without a question).
    m_download->Context.progress = GetProcess();
    // Reading the request also clears it, so one request is reported once and does not stop a
    // later command as well.
    m_download->Context.stopRequested = [this] { return std::exchange(m_abortRequested, false); };
    m_download->Context.confirmAbort = [this](const QString& question) {
        // The user has already decided to close, or there is no gauge left to go on with, so the
        // question would be pointless.
        if (m_closePending || m_lost) return true;
        return gaugedialog::AskYesNo(this, question);
    };
    UpdateActions();
}

TfrmEDevice_MFD_ZORV_Dialog_Download::~TfrmEDevice_MFD_ZORV_Dialog_Download()
{
    if (m_subscribed && m_manager) m_manager->Unsubscribe(this, devevent::kMessage);
    // These callbacks hold a bare pointer to the dialog. m_download is destroyed only after this
    // body, so they are cut first and nothing it does on its way out can reach a half-destroyed
    // dialog.
    m_download->OnEntry = nullptr;
    m_download->OnFocus = nullptr;
    m_download->OnEntryDone = nullptr;
    m_download->OnMessage = nullptr;
    m_download->Context = {};
}

// Must be called before the dialog is shown. A non-zero code from Check is returned as it is, with
// no title set and no subscription made; 0 means the dialog is ready to run.
int TfrmEDevice_MFD_ZORV_Dialog_Download::Prepare()
{
    // This comes before Check, so that Check judges the device as it is after the attempt to read.
    gaugedialog::ReadShemeWhenMissing(m_download->Device());
    const int code = m_download->Check();
    if (code != 0) return code;
    TEDeviceZORV* d = m_download->Device();
    setWindowTitle(d->Identity().name.Name + QStringLiteral(" --- № ") + d->factory.SerialText() + QStringLiteral(" --- ") +
                   Tr("Выгрузка данных"));
    // The flag makes a repeated call harmless: there is one subscription, and the destructor
    // removes it only if it was made.
    if (m_manager && !m_subscribed) {
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
        m_manager->Subscribe(this, devevent::kMessage, SubscriptionName(), [self](int, int c, const TOnChangeMessage& r) {
            if (self) self->HandleDeviceEvent(c, r);
        });
        m_subscribed = true;
    }
    UpdateActions();
    return 0;
}

bool TfrmEDevice_MFD_ZORV_Dialog_Download::Running() const { return m_busy; }
bool TfrmEDevice_MFD_ZORV_Dialog_Download::Connected() const { return !m_lost && m_download->Device(); }

// The actions that need the gauge are off during a run and after its loss. Closing stays enabled
// throughout, since it is also the way to abandon a running read. Has to be called after each
// change of m_busy or m_lost.
void TfrmEDevice_MFD_ZORV_Dialog_Download::UpdateActions()
{
    const bool on = Connected() && !m_busy;
    for (QAction* a : {actReload, actSelectAll, actUnSelectAll, actSelectNew, actDownload}) a->setEnabled(on);
    actEraseStorage->setEnabled(on && gaugedialog::ServiceLevel());
    actClose->setEnabled(true);
}

// Returns one string per grid row, so positions match row numbers. A ticked box reads "x"; an
// unticked one or a missing cell gives an empty string.
QStringList TfrmEDevice_MFD_ZORV_Dialog_Download::Column(int column) const
{
    QStringList out;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QTableWidgetItem* item = m_grid->item(r, column);
        if (column == colCheck) out << (item && item->checkState() == Qt::Checked ? QStringLiteral("x") : QString());
        else out << (item ? item->text() : QString());
    }
    return out;
}

// Redraws one row from its entry, creating the cells on first use. The entry is the source of
// truth: the grid is written from it and never the other way round, except for the user's tick.
void TfrmEDevice_MFD_ZORV_Dialog_Download::FillRow(int row)
{
    if (row < 0 || row >= m_grid->rowCount()) return;
    TMeasureListMFD* list = m_download->List();
    const TMeasureMFD* entry = list ? list->Item(row) : nullptr;
    // Creating and changing cells emits itemChanged. The flag has to be up before the first of
    // them and down again on both ways out, or the user's later ticks would be ignored.
    m_filling = true;
    for (int c = 0; c < colCount_; ++c)
        if (!m_grid->item(row, c)) {
            auto* item = new QTableWidgetItem;
            // Setting exactly these flags leaves the cell tickable but neither selectable nor
            // editable.
            if (c == colCheck) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The test relies on the count, size and stored columns standing next to each other in
            // the enumeration.
            if (c >= colCount && c <= colStored) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(row, c, item);
        }
    // A row without an entry keeps its place with empty texts, and its tick is left alone.
    if (!entry) {
        for (int c = colTime; c < colActions; ++c) m_grid->item(row, c)->setText(QString());
        m_grid->item(row, colActions)->setText(download::ActionText(nullptr));
        m_filling = false;
        return;
    }
    m_grid->item(row, colCheck)->setCheckState(entry->IsSelected() ? Qt::Checked : Qt::Unchecked);
    m_grid->item(row, colTime)->setText(EntryTime(entry->Entry.OnTime));
    m_grid->item(row, colCount)->setText(Grouped(entry->Entry.Count));
    m_grid->item(row, colSize)->setText(Grouped(entry->Entry.Size));
    m_grid->item(row, colStored)->setText(Grouped(entry->Entry.StoredSize));
    m_grid->item(row, colActions)->setText(download::ActionText(entry));
    QFont font = m_grid->font();
    // Set in both directions, so the row goes back to normal weight once its entry is no longer
    // busy.
    font.setBold(entry->IsBusy());
    for (int c = colTime; c < colCount_; ++c) m_grid->item(row, c)->setFont(font);
    m_filling = false;
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::RefreshGrid()
{
    TMeasureListMFD* list = m_download->List();
    // During a run the row count belongs to OnEntry, which adds rows as entries arrive; here it
    // follows the list only when idle.
    if (list && !m_busy) m_grid->setRowCount(list->Count());
    // Rows of entries that are gone (the gauge and its list went away) are dropped.
    if (!list) m_grid->setRowCount(0);
    for (int r = 0; r < m_grid->rowCount(); ++r) FillRow(r);
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::Focus(int row)
{
    // Out-of-range rows are ignored, which lets SelectNew ask for row 0 even when the grid is
    // empty.
    if (row < 0 || row >= m_grid->rowCount()) return;
    m_grid->setCurrentCell(row, colTime);
    m_grid->scrollToItem(m_grid->item(row, colTime));
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::Message(const QString& text, bool error)
{
    m_messages << text;
    // A text that begins with the first line of error 0, the part before the first carriage
    // return, goes to the box for logged errors with its place id. For a message "A\rB" the part
    // compared would be "A".
    if (text.startsWith(download::ErrorText(0).section(QLatin1Char('\r'), 0, 0)))
        uibox::ShowLoggedError(text, EntryPlaceId(), this);
    else
        uibox::Show(error ? uibox::Kind::Error : uibox::Kind::Information, text, this);
}

// Clears the grid and reads the gauge's list anew. Returns the result of the read, or -1 without
// touching anything when a run is on or the gauge is gone.
int TfrmEDevice_MFD_ZORV_Dialog_Download::ReadDirectory()
{
    if (m_busy || !Connected()) return -1;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
    m_busy = true;
    UpdateActions();
    m_grid->setRowCount(0);
    const int rc = m_download->ReadDirectory();
    // The dialog may have been destroyed while the read was handling events; from here on no
    // member may be touched unless it still exists.
    if (!self) return rc;
    // The flag has to drop before RefreshGrid and UpdateActions, since both behave differently
    // while it is set. The loss message comes next, and a postponed close last.
    m_busy = false;
    RefreshGrid();
    UpdateActions();
    TellLost();
    FinishRun();
    return rc;
}

// Like the other two selection commands, changes the entries first and then redraws the whole grid
// from them. Does nothing during a run or without a list.
void TfrmEDevice_MFD_ZORV_Dialog_Download::SelectAll()
{
    if (m_busy || !m_download->List()) return;
    download::SelectAll(*m_download->List());
    RefreshGrid();
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::UnselectAll()
{
    if (m_busy || !m_download->List()) return;
    download::UnselectAll(*m_download->List());
    RefreshGrid();
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::SelectNew()
{
    if (m_busy || !m_download->List()) return;
    const int last = download::SelectNew(*m_download->List());
    RefreshGrid();
    // A negative result means nothing new was found: the view goes to the top and the user is
    // told. Otherwise the result is a row number to scroll to.
    if (last < 0) {
        Focus(0);
        Message(Tr("Новых измерений нет"), false);
        return;
    }
    Focus(last);
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::Download()
{
    if (m_busy || !Connected()) return;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
    m_busy = true;
    // A stop request left over from earlier would end this download at its first check, so it is
    // cleared before the start.
    m_abortRequested = false;
    UpdateActions();
    m_download->Download();
    // Same guard as in ReadDirectory: the dialog may not have survived the run.
    if (!self) return;
    m_busy = false;
    RefreshGrid();
    UpdateActions();
    TellLost();
    FinishRun();
}

// Carries out a close that reject postponed because a run was on. Both runs call it as their last
// step.
void TfrmEDevice_MFD_ZORV_Dialog_Download::FinishRun()
{
    if (!m_closePending) return;
    m_closePending = false;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
    // The zero delay lets the finished run return through its callers before the dialog closes.
    QTimer::singleShot(0, this, [self] {
        if (self) self->done(QDialog::Rejected);
    });
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::HandleDeviceEvent(int code, const TOnChangeMessage& record)
{
    // The gauge is announced twice, as leaving and then as removed. m_lost lets only the first
    // through; the second falls to the last line, where Connected is already false.
    if ((code == devevent::kLeaving || code == devevent::kRemoved) && record.device == m_deviceKey && !m_lost) {
        // What was stored so far stays; nothing touches the gauge any more.
        m_lost = true;
        m_download->DeviceRemoved();
        UpdateActions();
        // The grid keeps no row of an entry that went with the gauge's list.
        RefreshGrid();
        // The message is only noted here and shown by TellLost, at once when idle or after the run
        // has ended.
        if (!m_parentDialog) m_tellLost = true;
        if (m_busy) {
            // The running command ends at its next report; its progress goes now, and the message
            // follows once the command has ended (never behind the progress window).
            m_abortRequested = true;
            if (m_download->Context.progress) m_download->Context.progress->Hide();
            return;
        }
        TellLost();
        return;
    }
    // Any other event of the manager may have changed what the rows show, so they are redrawn, but
    // not in the middle of a run.
    if (!m_busy && Connected()) RefreshGrid();
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::TellLost()
{
    if (!m_tellLost) return;
    // Cleared before the box opens, because events handled while it is up could lead here again
    // and show the message twice.
    m_tellLost = false;
    uibox::Show(uibox::Kind::Information, Tr("Устройство было отключено"), this);
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the automatic read
    // belongs to the first time only.
    if (m_firstShown) return;
    m_firstShown = true;
    // The directory is read once the window is up.
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Download> self(this);
    QTimer::singleShot(100, this, [self] {
        if (self) self->ReadDirectory();
    });
}

// The close action and Escape come through here. During a run it only leaves two marks:
// m_abortRequested stops the command and m_closePending suppresses the question and makes
// FinishRun close the dialog afterwards.
void TfrmEDevice_MFD_ZORV_Dialog_Download::reject()
{
    if (m_busy) {
        // A running download is abandoned first; the dialog closes once it has stopped.
        m_closePending = true;
        m_abortRequested = true;
        return;
    }
    QDialog::reject();
}

void TfrmEDevice_MFD_ZORV_Dialog_Download::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // The window must stay until the run has returned, so the close is refused and turned into
        // the postponed one of reject.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs the whole download dialog modally. Returns the code of Prepare when that fails, after
// showing the error, and 0 once the dialog has closed, whether or not anything was downloaded.
int ShowDownloadDialog(QWidget* parentDialog, TEDevice* device)
{
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(parentDialog, device);
    const int code = dialog.Prepare();
    if (code != 0) {
        uibox::ShowLoggedError(uibox::WorkErrorText(code), TfrmEDevice_MFD_ZORV_Dialog_Download::ErrorPlaceId(), parentDialog);
        return code;
    }
    gaugedialog::RunModal(dialog);
    // Called after each dialog that was shown, even if the user closed it without a download.
    gaugedialog::AfterDownload();
    return 0;
}
