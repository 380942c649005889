/*
 * Lists the stored measurements of one device as a grid, as cards or as thumbnails, three views
 * over one model and one selection, and carries out commands on the focused row. Make builds
 * everything, and Open calls it if that has not been done; select then lists the rows, and a
 * zero-interval timer loads them step by step. Rows are addressed in two ways, by index in m_rows
 * and by position on screen, with m_model translating between them. Showing and editing find their
 * row again by file path after the dialog, because the list may have been read anew meanwhile.
 */
#include "unitMeasureDataVide_ZORV.h"

#include "unitRES_Question.h"
#include "unitConfig_Directories.h"
#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"
#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitEDevice_MFD_ZORV_Dialog_MeasureEdit.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitGET_Date.h"
#include "unitGET_DatePeriod.h"
#include "unitMeasureDataVide_ZORV_Model.h"
#include "unitMeasureDataVide_ZORV_Paint.h"
#include "unitMeasureDataVide_ZORV_Settings.h"
#include "unitRES_controls.h"
#include "unitStorage.h"
#include "unitStorage_MeasureExportLas.h"
#include "unitStorage_MeasureExportXlsx.h"
#include "unitStorage_MFD_Codes.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitSystemConfig.h"
#include "unitZORV_Resource.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// readSettings and writeSettings copy the layout number between the two classes unconverted, so
// both must number the layouts alike.
static_assert(TMeasureDataVide_ZORV::kGrid == measurevide::TListSettings::kGrid &&
              TMeasureDataVide_ZORV::kThumbnails == measurevide::TListSettings::kThumbnails);

namespace {
constexpr int kRefreshEvery = 10;  // rows loaded between two repaints
// The stored task's chunks (its parameters): the channels and the period of a row.
constexpr std::int32_t kTaskFirstChunk = 4001;
constexpr std::int32_t kTaskLastChunk = 4021;

constexpr TStringEntry kStrings[] = {
    {32001, "Измерение"},
    {32004, "Время начала"},
};

// Indexed by the filter mode, which is also the tab's number; the order has to stay that of
// kFilterAll to kFilterPeriod.
const char* const kFilterCaptions[] = {"Все", "Сегодня", "За день", "За период"};

QString dayText(const QDate& day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

// On such a platform nobody can press a button, and a modal box would wait forever; inform
// therefore says nothing there.
bool offscreen()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal") || qEnvironmentVariableIsSet("VORLANE_NO_MODAL_BOXES");
}

// Adds the stored query to a row that loaded without error and has none yet, so a second call does
// nothing. If the chunks cannot be read, Query stays null and the row remains in the list as it
// is.
void loadTask(TMeasureListRow& row)
{
    if (!row.data || row.code != 0 || row.data->Query || !row.record) return;
    TStorage file;
    file.FileName = row.record->path;
    if (file.LoadOnly(kTaskFirstChunk, kTaskLastChunk) != 0) return;
    auto query = std::make_unique<TEDeviceZORVQuery>();
    query->LoadFromStorage(file);
    file.Clear();
    row.data->Query = std::move(query);
}
}  // namespace

// ---- Message window -------------------------------------------------------------------------------

TMeasureDataVide_ZORV_Window::TMeasureDataVide_ZORV_Window(std::function<void()> tick, QObject* parent)
    : QObject(parent), m_tick(std::move(tick))
{
    // A zero interval fires once the event loop has dealt with what was waiting, so loading gives
    // way to keys, mouse and painting.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // If a tick lets the event loop run, the timer can fire again inside it; the flag drops
        // that inner call, so a step is not entered twice.
        if (m_inTick) return;
        m_inTick = true;
        m_tick();
        m_inTick = false;
    });
}

void TMeasureDataVide_ZORV_Window::Start() { m_timer.start(); }
void TMeasureDataVide_ZORV_Window::Stop() { m_timer.stop(); }

// ---- Hooks ----------------------------------------------------------------------------------------

TMeasureDataVide_ZORV::THooks& TMeasureDataVide_ZORV::Hooks()
{
    // One set for the whole process: a hook that is set replaces the dialog in all lists, and an
    // empty one leaves the real dialog in place.
    static THooks hooks;
    return hooks;
}

void TMeasureDataVide_ZORV::SetHooks(THooks hooks) { Hooks() = std::move(hooks); }

bool TMeasureDataVide_ZORV::ask(const QString& question)
{
    if (Hooks().ask) return Hooks().ask(question);
    return question::Ask(this, QApplication::applicationName(), question);
}

void TMeasureDataVide_ZORV::inform(const QString& message)
{
    if (Hooks().inform) return Hooks().inform(message);
    if (offscreen()) return;
    QMessageBox::information(this, QApplication::applicationName(), message);
}

QDate TMeasureDataVide_ZORV::today() const { return Hooks().today ? Hooks().today() : QDate::currentDate(); }

// ---- Settings -------------------------------------------------------------------------------------

QString MeasureDataVideSettingsFile()
{
    // Without a configuration or a data path the name is empty, and readSettings and writeSettings
    // then do nothing.
    TSystemConfig* config = GetSystemConfig();
    const QString data = config ? config->Directories()->DataPath() : QString();
    if (data.isEmpty()) return {};
    return QDir(data).filePath(QStringLiteral("zorv.mlv"));
}

// Only fills the members. Make applies them through SetVide and applySort once the widgets exist,
// and SetVide also corrects a layout number that is out of range.
void TMeasureDataVide_ZORV::readSettings()
{
    if (m_settingsFile.isEmpty()) return;
    const measurevide::TListSettings s = measurevide::ReadListSettings(TIniFile(m_settingsFile));
    m_vide = s.vide;
    m_sortBy = s.sortBy;
    m_sortDirect = s.sortDirect;
}

void TMeasureDataVide_ZORV::writeSettings() const
{
    if (m_settingsFile.isEmpty()) return;
    TIniFile ini(m_settingsFile);
    ini.SetFileName(m_settingsFile);
    measurevide::TListSettings s;
    s.vide = m_vide;
    s.sortBy = m_sortBy;
    s.sortDirect = m_sortDirect;
    measurevide::WriteListSettings(ini, s);
    // A failed write loses no more than the remembered layout and sort, so it goes to the log
    // without troubling the user.
    if (!ini.UpdateFile())
        if (auto log = GetSystemLog()) log->Write(0, QStringLiteral("The measurement list's settings could not be written to %1").arg(QDir::toNativeSeparators(m_settingsFile)));
}

// ---- Life -----------------------------------------------------------------------------------------

TMeasureDataVide_ZORV::TMeasureDataVide_ZORV(std::shared_ptr<IApplicationDB> db, const QString& settingsFile, QWidget* parent)
    : TMeasureDataVide(parent), m_db(db ? std::move(db) : GetApplicationDB()),
      m_settingsFile(settingsFile.isEmpty() ? MeasureDataVideSettingsFile() : settingsFile)
{
    setObjectName(QStringLiteral("MeasureDataVide"));
}

TMeasureDataVide_ZORV::~TMeasureDataVide_ZORV()
{
    // TearDown clears m_made, so a list its owner has already torn down does not write its
    // settings a second time.
    if (m_made) TearDown();
    // The views and their model read the rows: they go before the rows do.
    delete m_stack;
    delete m_model;
}

void TMeasureDataVide_ZORV::Make()
{
    if (m_made) return;
    RegisterBuiltinStrings(kStrings);
    // The order of the steps matters: the model built in buildWidgets refers to *m_rows, and both
    // the menus and the handlers need the actions of m_res.
    m_rows = std::make_unique<TMeasureListRows>(m_db);
    m_window = new TMeasureDataVide_ZORV_Window([this] { tick(); }, this);
    m_res = new TZORV_Resource(this);
    m_locale = new TMeasureDataVide_ZORV_Locale(*this);
    // The filter is not among the settings read back, so a new list starts with today's
    // measurements.
    m_range.kind = measurelist::TDateFilter::Today;
    m_range.today = today();
    readSettings();
    buildWidgets();
    installHandlers();
    m_made = true;
    // From here on the widgets exist, and the values from the settings are applied to them through
    // the same methods the user's commands use.
    SetVide(m_vide);
    applySort();
    updateTabs();
    UpdateActions();
}

void TMeasureDataVide_ZORV::TearDown()
{
    if (!m_made) return;
    Close();
    writeSettings();
    m_rows->Clear();
    // The model still describes rows that are gone now; resetting it keeps the views from asking
    // for them. The views themselves stay until the destructor.
    m_model->Reset(m_sortBy, m_sortDirect == 0);
    m_made = false;
}

void TMeasureDataVide_ZORV::Open(const TMeasureDataVideDevice& device)
{
    if (!m_made) Make();
    m_window->Stop();
    m_device = device;
    m_open = true;
    // Taken at each opening, so a program left running past midnight lists the new day under
    // "today".
    m_range.today = today();
    select();
}

// Can be called before Make, hence the null checks. The rows stay loaded, but with m_open false
// Reload does nothing and SetFilter only remembers its choice.
void TMeasureDataVide_ZORV::Close()
{
    if (m_window) m_window->Stop();
    m_open = false;
    if (m_menu) m_menu->hide();
}

void TMeasureDataVide_ZORV::Reload()
{
    if (m_open) select();
}

// ---- Widgets --------------------------------------------------------------------------------------

void TMeasureDataVide_ZORV::buildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbMeasures"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(m_toolbar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tsFilter"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    for (const char* caption : kFilterCaptions) m_tabs->addTab(ResText(caption));
    layout->addWidget(m_tabs);

    m_model = new TMeasureListModel(*m_rows, this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    // Grid: the group strip over the table's own header.
    m_gridPage = new QWidget(m_stack);
    auto* gridLayout = new QVBoxLayout(m_gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_grid = new QTableView(m_gridPage);
    m_grid->setObjectName(QStringLiteral("dgMeasures"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->setWordWrap(false);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    const auto& columns = measurevide::GridColumns();
    const QFontMetrics fm(m_grid->font());
    // Least widths in pixels, one entry for each of the grid's columns, so a new column needs its
    // entry here. A zero leaves the width to the measured texts. The largest value wins: a least
    // width of 110 with a caption 100 wide gives 100 + 24 = 124.
    const int widths[] = {48, 0, 150, 180, 150, 0, 110, 110, 110, 110, 110};
    for (int c = 0; c < int(columns.size()); ++c) {
        const int caption = fm.horizontalAdvance(measurevide::ColumnCaption(columns[size_t(c)])) + 24;
        const int group = columns[size_t(c)].key == measurevide::kKeyNew ? fm.horizontalAdvance(measurevide::GroupCaption(columns[size_t(c)])) + 24 : 0;
        m_grid->setColumnWidth(c, std::max({widths[c], caption, group,
                                            columns[size_t(c)].key == measurevide::kKeyStart ? fm.horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) + 16 : 0}));
    }
    header->setStretchLastSection(true);
    // The strip draws group captions over the header's sections; a section number outside the
    // columns gets an empty one.
    m_strip = new TColumnGroupStrip(header, [](int section) {
        const auto& cols = measurevide::GridColumns();
        return section >= 0 && section < int(cols.size()) ? measurevide::GroupCaption(cols[size_t(section)]) : QString();
    }, m_gridPage);
    // The strip is a separate widget and does not scroll with the table, so it has to repaint when
    // the columns move.
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_strip, qOverload<>(&QWidget::update));
    gridLayout->addWidget(m_strip);
    gridLayout->addWidget(m_grid, 1);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { HeaderClicked(section); });
    m_stack->addWidget(m_gridPage);

    auto makeCards = [this](bool thumbnail, const char* name) {
        auto* view = new QListView(m_stack);
        view->setObjectName(QString::fromLatin1(name));
        view->setModel(m_model);
        // All three views share the grid's selection, so the focus survives a change of layout,
        // and one currentChanged connection serves them all. The view needs the same model set
        // beforehand, since Qt refuses a selection model that works on another one.
        view->setSelectionModel(m_grid->selectionModel());
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        auto* delegate = new TMeasureCardDelegate(thumbnail, view);
        view->setItemDelegate(delegate);
        view->setUniformItemSizes(true);
        if (thumbnail) {
            view->setViewMode(QListView::IconMode);
            view->setFlow(QListView::LeftToRight);
            view->setWrapping(true);
            view->setResizeMode(QListView::Adjust);
            view->setMovement(QListView::Static);
            view->setGridSize(delegate->CellSize(view->font()));
            view->setSpacing(0);
        }
        m_stack->addWidget(view);
        return view;
    };
    // SetVide uses the layout number as the page index, so the pages have to be added in the order
    // grid, cards, thumbnails.
    m_ext = makeCards(false, "dgMeasuresExt");
    m_thumbs = makeCards(true, "dgMeasuresThumb");

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_grid), static_cast<QAbstractItemView*>(m_ext),
                                    static_cast<QAbstractItemView*>(m_thumbs)}) {
        view->installEventFilter(this);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            m_menu->popup(view->viewport()->mapToGlobal(at));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { ShowFocused(); });
    }
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // updateTabs also moves the tab; the flag keeps that from being taken for the user's
        // choice, which would ask its question again.
        if (m_changingTab) return;
        // When the question or the date dialog is declined, the tab bar has already moved on;
        // updateTabs puts it back on the filter still in force.
        if (!SetFilter(index)) updateTabs();
    });
    // A click on the day or period tab already chosen asks for its dates again.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == m_tabs->currentIndex() && (index == kFilterDay || index == kFilterPeriod)) SetFilter(index);
    });

    // Menus and tool bar over the family's actions.
    m_menu = new QMenu(this);
    // TDictionaryMeasureArea looks the menu up by this name to add its actions to the main
    // window's menu and to take them out again, so the name has to change in both places.
    m_menu->setObjectName(QStringLiteral("pmMeasures"));
    auto* addMenu = new QMenu(this);
    addMenu->addActions({m_res->actMeasureAddDevice, m_res->actMeasureAddFlash, m_res->actMeasureAddShare});
    m_res->actMeasureAdd->setMenu(addMenu);
    auto* sendMenu = new QMenu(this);
    sendMenu->addActions({m_res->actMeasureSendArchive, m_res->actMeasureSendSystem});
    m_res->actMeasureSend->setMenu(sendMenu);
    m_sortMenu = new QMenu(this);
    auto* sortGroup = new QActionGroup(this);
    for (const measurevide::TColumn& column : columns) {
        // Columns that cannot be sorted by get no entry, and a column without a caption of its own
        // is listed under its group's.
        if (!measurevide::KeySorts(column.key)) continue;
        QString caption = measurevide::ColumnCaption(column);
        if (caption.isEmpty()) caption = measurevide::GroupCaption(column);
        QAction* a = m_sortMenu->addAction(caption);
        a->setCheckable(true);
        // UpdateActions and Retranslate recognise the entry by this key, since its text changes
        // with the language.
        a->setData(column.key);
        sortGroup->addAction(a);
        // As a header click: the current column reverses the direction.
        connect(a, &QAction::triggered, this, [this, key = column.key] { SortByKey(key); });
    }
    m_res->actMeasureSortBy->setMenu(m_sortMenu);
    auto* orderMenu = new QMenu(this);
    orderMenu->addActions({m_res->actMeasureOrderByAsc, m_res->actMeasureOrderByDesc});
    m_res->actMeasureOrderBy->setMenu(orderMenu);
    for (QAction* a : {m_res->actMeasureVideGrid, m_res->actMeasureVideExtGrid, m_res->actMeasureVideTumbnail,
                       m_res->actMeasureOrderByAsc, m_res->actMeasureOrderByDesc})
        a->setCheckable(true);

    m_menu->addAction(m_res->actMeasureAdd);
    m_menu->addSeparator();
    m_menu->addActions({m_res->actMeasureShow, m_res->actMeasureEdit, m_res->actMeasureDelete});
    m_menu->addSeparator();
    m_menu->addActions({m_res->actMeasureGroup, m_res->actMeasureUnGroup, m_res->actMeasureSend});
    m_menu->addSeparator();
    m_menu->addActions({m_res->actMeasureSortBy, m_res->actMeasureOrderBy});
    m_menu->addSeparator();
    m_menu->addActions({m_res->actMeasureVideGrid, m_res->actMeasureVideExtGrid, m_res->actMeasureVideTumbnail});

    m_toolbar->addAction(m_res->actMeasureAdd);
    m_toolbar->addSeparator();
    m_toolbar->addActions({m_res->actMeasureShow, m_res->actMeasureEdit, m_res->actMeasureDelete});
    m_toolbar->addSeparator();
    m_toolbar->addActions({m_res->actMeasureOrderByAsc, m_res->actMeasureOrderByDesc});
    m_toolbar->addSeparator();
    m_toolbar->addActions({m_res->actMeasureVideGrid, m_res->actMeasureVideExtGrid, m_res->actMeasureVideTumbnail});
    // The layouts and "Просмотр" get the platform's view pictures where the family has none.
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {m_res->actMeasureVideGrid, QStyle::SP_FileDialogListView},
        {m_res->actMeasureVideExtGrid, QStyle::SP_FileDialogDetailedView},
        {m_res->actMeasureVideTumbnail, QStyle::SP_FileDialogContentsView},
        {m_res->actMeasureShow, QStyle::SP_FileDialogInfoView},
    };
    for (const auto& [action, pixmap] : pictures)
        if (action->icon().isNull()) action->setIcon(style()->standardIcon(pixmap));
    // Actions without a picture show their caption on the bar rather than a blank button.
    for (QAction* a : m_toolbar->actions())
        if (!a->isSeparator() && a->icon().isNull())
            if (auto* button = m_toolbar->widgetForAction(a)) static_cast<QToolButton*>(button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TMeasureDataVide_ZORV::installHandlers()
{
    using R = TZORV_Resource;
    // The list does not talk to a gauge itself; it passes the request to its owner, and without a
    // callback nothing happens.
    auto download = [this] { notify(Callbacks().workWithGauge); };
    m_res->SetHandler(R::MeasureAdd, this, download);
    m_res->SetHandler(R::MeasureAddDevice, this, download);
    for (R::TAction notYet : {R::MeasureAddFlash, R::MeasureAddShare, R::MeasureGroup, R::MeasureUnGroup, R::MeasureSend,
                              R::MeasureSendArchive})
        m_res->SetHandler(notYet, this, [this] { NotYet(); });
    m_res->SetHandler(R::MeasureSendSystem, this, [this] { ExportFocusedLas(); });
    m_res->SetHandler(R::MeasureShow, this, [this] { ShowFocused(); });
    m_res->SetHandler(R::MeasureEdit, this, [this] { EditFocused(); });
    m_res->SetHandler(R::MeasureDelete, this, [this] { DeleteFocused(); });
    // This action only carries the submenu, whose entries do the sorting. Triggering it just sets
    // the ticks right.
    m_res->SetHandler(R::MeasureSortBy, this, [this] { UpdateActions(); });
    m_res->SetHandler(R::MeasureOrderBy, this, [this] { SetSortDirect(m_sortDirect == 0 ? 1 : 0); });
    m_res->SetHandler(R::MeasureOrderByAsc, this, [this] { SetSortDirect(0); });
    m_res->SetHandler(R::MeasureOrderByDesc, this, [this] { SetSortDirect(1); });
    m_res->SetHandler(R::MeasureVideGrid, this, [this] { SetVide(kGrid); });
    m_res->SetHandler(R::MeasureVideExtGrid, this, [this] { SetVide(kExtGrid); });
    m_res->SetHandler(R::MeasureVideTumbnail, this, [this] { SetVide(kThumbnails); });
}

bool TMeasureDataVide_ZORV::eventFilter(QObject* watched, QEvent* event)
{
    // F5, Del and Enter belong to the list while it has the focus (the main window's own keys act
    // on the dictionary); Enter opens the focused measurement as a double click does.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // The Enter key of the number pad comes with KeypadModifier, which is masked out; Enter
        // with Ctrl, Shift or Alt is not taken.
        const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (key == Qt::Key_F5 || key == Qt::Key_Delete || enter) {
            // Qt asks first whether the focused widget wants a key that may be a shortcut.
            // Accepting here makes the key arrive as an ordinary KeyPress, and the work is done in
            // that second pass.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (key == Qt::Key_F5) Reload();
            else if (enter) {
                if (m_res->actMeasureShow->isEnabled()) ShowFocused();
            } else if (m_res->actMeasureDelete->isEnabled()) DeleteFocused();
            // The key counts as handled even if its action is disabled, so Delete on an empty list
            // goes no further.
            return true;
        }
    }
    return TMeasureDataVide::eventFilter(watched, event);
}

// ---- Filter ---------------------------------------------------------------------------------------

QString TMeasureDataVide_ZORV::FilterCaption(int mode) const
{
    if (mode < 0 || mode > kFilterPeriod) return {};
    QString caption = ResText(kFilterCaptions[mode]);
    // Only the filter in force shows its dates; the other tabs keep the plain caption. An unknown
    // mode has already returned an empty text.
    if (mode == m_filterMode && mode == kFilterDay && m_range.first.isValid()) caption += QLatin1Char(' ') + dayText(m_range.first);
    if (mode == m_filterMode && mode == kFilterPeriod && m_range.first.isValid())
        caption += QLatin1Char(' ') + dayText(m_range.first) + QStringLiteral(" - ") + dayText(m_range.last);
    return caption;
}

void TMeasureDataVide_ZORV::updateTabs()
{
    if (!m_tabs) return;
    m_changingTab = true;
    for (int mode = kFilterAll; mode <= kFilterPeriod; ++mode) m_tabs->setTabText(mode, FilterCaption(mode));
    m_tabs->setCurrentIndex(m_filterMode);
    m_changingTab = false;
}

bool TMeasureDataVide_ZORV::SetFilter(int mode)
{
    // The choice is gathered in a local range and stored only at the end, so each early return
    // leaves the old filter, its dates and the listing untouched.
    measurelist::TDateRange range;
    range.today = today();
    switch (mode) {
    case kFilterAll:
        if (!ask(ResText("Загрузить все измерения?") + QLatin1Char('\n') + ResText("Это может занять длительное времяы"))) return false;
        range.kind = measurelist::TDateFilter::All;
        break;
    case kFilterToday:
        range.kind = measurelist::TDateFilter::Today;
        break;
    case kFilterDay: {
        // The dialog starts from the first day of the last choice. After a period it offers that
        // period's first day; after "all" or "today", which set no dates, it offers today.
        QDate day = m_range.first.isValid() ? m_range.first : range.today;
        const bool picked = Hooks().pickDay ? Hooks().pickDay(day) : GetDate(this, day);
        if (!picked || !day.isValid()) return false;
        range.kind = measurelist::TDateFilter::Day;
        range.first = range.last = day;
        break;
    }
    case kFilterPeriod: {
        QDate first = m_range.first.isValid() ? m_range.first : range.today;
        QDate last = m_range.last.isValid() ? m_range.last : range.today;
        const bool picked = Hooks().pickPeriod ? Hooks().pickPeriod(first, last) : GetDatePeriod(this, first, last);
        if (!picked || !first.isValid() || !last.isValid()) return false;
        // Shown and applied the right way round whatever order the dates were picked in.
        range.kind = measurelist::TDateFilter::Period;
        range.first = std::min(first, last);
        range.last = std::max(first, last);
        break;
    }
    default:
        return false;
    }
    m_filterMode = mode;
    m_range = range;
    updateTabs();
    // A closed list only remembers the filter; the next Open lists with it.
    if (m_open) select();
    return true;
}

// ---- Listing and loading --------------------------------------------------------------------------

void TMeasureDataVide_ZORV::select()
{
    // Loading must stand still while the rows it walks through are replaced.
    m_window->Stop();
    // Listed anew (a change in the Data folder, F5, another filter), the focus stays on the
    // measurement it was on while that is still listed.
    const int before = focusedRow();
    const QString focusedFile = before >= 0 && m_rows->Row(before).record ? m_rows->Row(before).record->path : QString();
    m_rows->Select(m_device.model, m_device.serial, m_range);
    m_loadedSinceRefresh = 0;
    m_model->Reset(m_sortBy, m_sortDirect == 0);
    const int again = rowOf(focusedFile);
    // rowOf gives an index in m_rows, while SetFocused wants a position on screen, hence
    // PositionOf. If the measurement is no longer listed, the first row gets the focus; in an
    // empty list -1 clears it.
    SetFocused(again >= 0 ? m_model->PositionOf(again) : Count() > 0 ? 0 : -1);
    if (m_rows->Count() > 0) m_window->Start();
    UpdateActions();
}

void TMeasureDataVide_ZORV::tick()
{
    const bool more = m_rows->LoadStep(true);
    // Loaded() is taken as a count, so the row just read is one below it: after the third step
    // that is row 2. Its query is read in the same step, as LoadStep does not supply it.
    const int loaded = m_rows->Loaded() - 1;
    if (loaded >= 0 && loaded < m_rows->Count()) loadTask(m_rows->Row(loaded));
    // With 25 rows the views repaint after the 10th and the 20th, and once more at the end.
    // Repainting for each row would slow the loading down.
    if (++m_loadedSinceRefresh >= kRefreshEvery) {
        m_loadedSinceRefresh = 0;
        m_model->Refresh();
    }
    if (!more) {
        m_window->Stop();
        // select ordered the rows before their files were read; values that were unknown then can
        // now change the order. applySort keeps the focus on its row.
        applySort();
        m_model->Refresh();
        UpdateActions();
    }
}

bool TMeasureDataVide_ZORV::Loading() const { return m_window && m_window->Active(); }

// Does the remaining steps at once, without returning to the event loop. It ends because the last
// tick stops the timer that Loading() looks at.
void TMeasureDataVide_ZORV::LoadAll()
{
    while (Loading()) tick();
}

// ---- Rows -----------------------------------------------------------------------------------------

int TMeasureDataVide_ZORV::Count() const { return m_model ? m_model->rowCount() : 0; }

// The position is that on screen, after sorting. The pointer leads into m_rows and must not be
// kept past the next listing or deletion; an unknown position gives null.
const TMeasureListRow* TMeasureDataVide_ZORV::DisplayRow(int position) const
{
    const int row = m_model ? m_model->RowAt(position) : -1;
    return row < 0 ? nullptr : &m_rows->Row(row);
}

QString TMeasureDataVide_ZORV::Cell(int position, int key) const
{
    const TMeasureListRow* row = DisplayRow(position);
    return row ? measurevide::CellText(*row, key) : QString();
}

// Gives the position on screen, not the index in m_rows; focusedRow converts it. The check against
// Count() turns an index left over from a longer list into -1.
int TMeasureDataVide_ZORV::Focused() const
{
    if (!m_grid) return -1;
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    return current.isValid() && current.row() < Count() ? current.row() : -1;
}

// A position outside the list clears both the focus and the selection; callers rely on this when
// the list has become empty and they pass -1.
void TMeasureDataVide_ZORV::SetFocused(int position)
{
    if (!m_grid) return;
    if (position < 0 || position >= Count()) {
        m_grid->selectionModel()->clearCurrentIndex();
        m_grid->selectionModel()->clearSelection();
    } else {
        // Current index and selection are set together and for the whole row, so the grid's
        // highlight and the cards agree on the focused measurement.
        m_grid->selectionModel()->setCurrentIndex(m_model->index(position, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (QAbstractItemView* view = CurrentView()) view->scrollTo(m_model->index(position, 0));
    }
    UpdateActions();
}

// The file path is the lasting identity of a measurement: row indexes change with each listing.
// Gives -1 for an empty path, for a file no longer listed, and while the list is not made.
int TMeasureDataVide_ZORV::rowOf(const QString& file) const
{
    if (!m_made || file.isEmpty()) return -1;
    for (int row = 0; row < m_rows->Count(); ++row)
        if (const TdbMeasure* record = m_rows->Row(row).record; record && record->path == file) return row;
    return -1;
}

int TMeasureDataVide_ZORV::focusedRow() const { return m_model ? m_model->RowAt(Focused()) : -1; }

QAbstractItemView* TMeasureDataVide_ZORV::CurrentView() const
{
    switch (m_vide) {
    case kExtGrid:
        return m_ext;
    case kThumbnails:
        return m_thumbs;
    }
    return m_grid;
}

// ---- Layout and sorting ---------------------------------------------------------------------------

void TMeasureDataVide_ZORV::SetVide(int vide)
{
    // The number may come from the settings file; one that names no layout falls back to the grid
    // instead of an absent page.
    m_vide = vide >= kGrid && vide <= kThumbnails ? vide : kGrid;
    if (m_stack) m_stack->setCurrentIndex(m_vide);
    UpdateActions();
}

void TMeasureDataVide_ZORV::applySort()
{
    if (!m_model) return;
    // The index in m_rows does not change by sorting, the position on screen does. It is taken
    // before the sort and turned into the new position afterwards, so the focus follows the
    // measurement.
    const int row = focusedRow();
    m_model->Sort(m_sortBy, m_sortDirect == 0);
    const auto& columns = measurevide::GridColumns();
    int section = -1;
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].key == m_sortBy) section = c;
    // A sort key that belongs to no grid column hides the arrow rather than leaving it on the
    // wrong column.
    m_grid->horizontalHeader()->setSortIndicatorShown(section >= 0);
    if (section >= 0) m_grid->horizontalHeader()->setSortIndicator(section, m_sortDirect == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (row >= 0) SetFocused(m_model->PositionOf(row));
}

void TMeasureDataVide_ZORV::SortByKey(int key)
{
    // A new key keeps the direction: from one column descending, choosing another sorts that one
    // descending, and choosing it again turns it ascending.
    if (key == m_sortBy) m_sortDirect = m_sortDirect == 0 ? 1 : 0;
    else m_sortBy = key;
    applySort();
    UpdateActions();
}

void TMeasureDataVide_ZORV::HeaderClicked(int section)
{
    const auto& columns = measurevide::GridColumns();
    if (section < 0 || section >= int(columns.size())) return;
    SortByKey(columns[size_t(section)].key);
}

void TMeasureDataVide_ZORV::SetSortDirect(int direct)
{
    m_sortDirect = direct == 1 ? 1 : 0;
    applySort();
    UpdateActions();
}

// ---- Actions --------------------------------------------------------------------------------------

void TMeasureDataVide_ZORV::UpdateActions()
{
    // Called from many places, also before Make has created the actions; it then does nothing.
    if (!m_res) return;
    m_res->actMeasureVideGrid->setChecked(m_vide == kGrid);
    m_res->actMeasureVideExtGrid->setChecked(m_vide == kExtGrid);
    m_res->actMeasureVideTumbnail->setChecked(m_vide == kThumbnails);
    m_res->actMeasureOrderByAsc->setChecked(m_sortDirect == 0);
    m_res->actMeasureOrderByDesc->setChecked(m_sortDirect == 1);
    for (QAction* a : {m_res->actMeasureAdd, m_res->actMeasureAddDevice, m_res->actMeasureAddShare}) a->setEnabled(true);
    // One listed row is enough to enable these. Whether the focused row can be used is checked by
    // the commands themselves, which report a measurement that was not read.
    const bool any = Count() > 0;
    for (QAction* a : {m_res->actMeasureEdit, m_res->actMeasureDelete, m_res->actMeasureShow, m_res->actMeasureGroup,
                       m_res->actMeasureUnGroup, m_res->actMeasureSend, m_res->actMeasureSendArchive, m_res->actMeasureSendSystem})
        a->setEnabled(any);
    // The entries sort on triggered, which setChecked does not emit, so setting the ticks here
    // does not start another sort.
    if (m_sortMenu)
        for (QAction* a : m_sortMenu->actions()) a->setChecked(a->data().toInt() == m_sortBy);
}

void TMeasureDataVide_ZORV::NotYet() { inform(ResString(1009)); }

void TMeasureDataVide_ZORV::ShowFocused()
{
    int row = focusedRow();
    if (row < 0) return;
    const TMeasureListRow& shown = m_rows->Row(row);
    if (!shown.data || !shown.record) {
        inform(ResString(1010));
        return;
    }
    // Copied, because `shown` refers into m_rows and may be gone once the chart window has been
    // open.
    const QString file = shown.record->path;
    // Turns null if the list is deleted while the chart is open; nothing of the object may be
    // touched after that.
    QPointer<TMeasureDataVide_ZORV> self(this);
    if (Hooks().showChart) Hooks().showChart(file, this);
    else TfrmEDevice_MFD_ZORV_Dialog_ChartView::Open(file, this);
    // The list may have been closed, or listed anew while the chart window was open (closing the
    // chart writes its picture, and the Data folder's change re-reads the list): the measurement
    // is found again by its file.
    if (!self) return;
    const int again = rowOf(file);
    if (again < 0) return;
    row = again;
    TMeasureListRow& r = m_rows->Row(row);
    // A listing redone meanwhile may not have reached this row yet, so it is loaded now instead of
    // waiting for its tick.
    if (!r.done) m_rows->Reload(row);
    if (r.data && r.code == 0 && r.data->Info.IsNew()) {
        // A measurement that has been looked at is no longer new. Only this bit is cleared; the
        // rest of the status stays.
        r.data->Info.Status &= ~TMeasureInfoMFD::kStatusNew;
        if (const int rc = r.data->SaveInfo(); rc != 0)
            if (auto log = GetSystemLog()) log->Write(0, QStringLiteral("Measurement %1 could not be saved (code %2)").arg(QDir::toNativeSeparators(file)).arg(rc));
    }
    // Read back from the file, so the row shows what is stored whether or not the save worked;
    // loadTask then supplies the query if the row has none.
    m_rows->Reload(row);
    loadTask(m_rows->Row(row));
    m_model->Refresh();
    UpdateActions();
    // The dictionary answers this notice by counting again, which brings its number of new
    // measurements up to date.
    notify(Callbacks().added);
}

void TMeasureDataVide_ZORV::EditFocused()
{
    const int row = focusedRow();
    if (row < 0) return;
    const TMeasureListRow& edit = m_rows->Row(row);
    if (!edit.data || edit.code != 0 || !edit.record) {
        inform(ResString(1010));
        return;
    }
    const QString file = edit.record->path;
    // The dialog works on a copy, so cancelling it leaves the row as it was.
    TMeasureInfoMFD edited;
    edited.Assign(edit.data->Info);
    QPointer<TMeasureDataVide_ZORV> self(this);
    const bool confirmed = Hooks().editInfo ? Hooks().editInfo(edited, this) : EditMeasurement(edited, this);
    if (!confirmed || !self) return;
    // The list may have been listed anew while the dialog was open (a change in the Data folder
    // re-reads it): the edit goes to its measurement, found again by its file.
    const int again = rowOf(file);
    if (again < 0) {
        inform(ResText("Изменения не сохранены: измерение больше не в списке") + QLatin1Char('\n') +
               QDir::toNativeSeparators(file));
        return;
    }
    TMeasureListRow& r = m_rows->Row(again);
    if (!r.done) m_rows->Reload(again);
    if (!r.data || r.code != 0) {
        inform(ResText("Изменения не сохранены") + QLatin1Char('\n') + ResText("Ошибка в работе") + QLatin1Char('\n') +
               ResText("Код: ") + QString::number(r.code));
        return;
    }
    // Kept for the way back: the row takes the edit before the save, because SaveInfo writes what
    // the row holds.
    TMeasureInfoMFD before;
    before.Assign(r.data->Info);
    r.data->Info.Assign(edited);
    if (const int rc = r.data->SaveInfo(); rc != 0) {
        if (auto log = GetSystemLog()) log->Write(0, QStringLiteral("Measurement %1 could not be saved (code %2)").arg(QDir::toNativeSeparators(file)).arg(rc));
        // -3003: the file holds the edit, only its cache could not be written (and is gone): the
        // row shows what the file holds. Any other code: the file is as it was, and so is the row.
        if (rc != mfdcode::kCacheWrite) {
            r.data->Info.Assign(before);
            inform(ResText("Изменения не сохранены") + QLatin1Char('\n') + ResText("Ошибка в работе") + QLatin1Char('\n') +
                   ResText("Код: ") + QString::number(rc));
        }
    }
    m_model->Refresh();
    UpdateActions();
    notify(Callbacks().changed);
}

void TMeasureDataVide_ZORV::ExportFocusedLas()
{
    const int row = focusedRow();
    if (row < 0) return;
    const TMeasureListRow& r = m_rows->Row(row);
    if (!r.record) return;
    const QString source = r.record->path;
    QString suggested = QFileInfo(source).completeBaseName();
    // completeBaseName removes the last extension only: "a.vl.data" gives "a.vl", and dropping
    // three more characters gives "a", so "a.las" is suggested.
    if (suggested.endsWith(QLatin1String(".vl"))) suggested.chop(3);
    suggested = QDir(QDir::homePath()).filePath(suggested + QStringLiteral(".las"));
    // The file's kind follows the filter chosen (or the name's extension): LAS or an Excel workbook.
    const QString lasFilter = QStringLiteral("LAS 2.0 (*.las)");
    const QString xlsxFilter = QStringLiteral("Книга Excel (*.xlsx)");
    QString filter = lasFilter;
    QString target = Hooks().pickExportFile
                         ? Hooks().pickExportFile(suggested, this)
                         : QFileDialog::getSaveFileName(this, m_res->actMeasureSendSystem->text(), suggested,
                                                        lasFilter + QStringLiteral(";;") + xlsxFilter, &filter);
    if (target.isEmpty()) return;
    // A typed extension outranks the chosen filter: "x.las" stays LAS under the Excel filter, and
    // "x.xlsx" is a workbook under the LAS one. Without either extension the filter decides, so
    // "x" becomes "x.xlsx" under Excel. With the hook the filter stays LAS, and the name alone
    // decides.
    const bool excel = target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
                       (filter == xlsxFilter && !target.endsWith(QLatin1String(".las"), Qt::CaseInsensitive));
    if (excel && !target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) target += QStringLiteral(".xlsx");
    // Never over the measurement itself (or any other stored file of the program).
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath() || target.endsWith(QLatin1String(".vl.data"))) {
        inform(QStringLiteral("Файл %1 - это файл измерения; выберите другое имя").arg(QDir::toNativeSeparators(target)));
        return;
    }
    int code = 0;
    // Read afresh from the file rather than taken from the row; nothing is written to the target
    // until this has succeeded.
    const auto vide = mfdfile::LoadAny(source, &code);
    if (!vide || code != 0) {
        inform(QStringLiteral("Не удалось прочитать измерение %1 (код %2)").arg(QDir::toNativeSeparators(source)).arg(code));
        return;
    }
    if (excel) {
        mfdexport::TXlsxSummary book;
        mfdexport::TXlsxFailure failure;
        if (!mfdexport::WriteXlsx(*vide, target, &book, &failure)) {
            inform(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(target), failure.text));
            return;
        }
        QString done = QStringLiteral("Измерение записано в книгу Excel %1: %2 строк").arg(QDir::toNativeSeparators(target)).arg(book.rows);
        if (book.dataSheets > 1) done += QStringLiteral(" на %1 листах данных").arg(book.dataSheets);
        inform(done);
        return;
    }
    TSafeFile out(target);
    mfdexport::TLasSummary summary;
    // The three steps depend on each other: a failed Open or WriteLas means that Commit is not
    // reached.
    if (!out.Open() || !mfdexport::WriteLas(*vide, out.Device(), &summary) || !out.Commit()) {
        inform(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(target), out.ErrorString()));
        return;
    }
    QString done = QStringLiteral("Измерение записано в файл LAS %1: %2 строк").arg(QDir::toNativeSeparators(target)).arg(summary.rows);
    if (summary.leftOut > 0)
        done += QStringLiteral("; %1 строк пропущено: время в них не позже предыдущей строки (часы прибора переводились назад)")
                    .arg(summary.leftOut);
    inform(done);
}

void TMeasureDataVide_ZORV::DeleteFocused()
{
    // Taken before the deletion, to put the focus on the row that moves up into the gap. Deleting
    // position 1 of 5 leaves the focus at 1; deleting position 4 gives min(4, 3) = 3; deleting the
    // only row gives -1, which clears the focus.
    const int position = Focused();
    const int row = focusedRow();
    if (row < 0) return;
    if (!ask(ResString(1005))) return;
    if (const int rc = m_rows->Delete(row); rc != 0) {
        if (auto log = GetSystemLog()) log->Write(0, QStringLiteral("A measurement could not be retired (code %1)").arg(rc));
        inform(ResText("Данные не удалены") + QLatin1Char('\n') + ResText("Ошибка в работе") + QLatin1Char('\n') +
               ResText("Код: ") + QString::number(rc));
        // A refused deletion leaves rows, focus and counts as they were, and the owner is not
        // notified.
        return;
    }
    // The model's order still describes the list before the deletion, so it is rebuilt before the
    // new focus is set.
    m_model->Reset(m_sortBy, m_sortDirect == 0);
    SetFocused(std::min(position, Count() - 1));
    UpdateActions();
    notify(Callbacks().deleted);
}

void TMeasureDataVide_ZORV::Retranslate()
{
    if (!m_made) return;
    m_res->Retranslate();
    updateTabs();
    // Makes the header ask for its captions again; the tabs, sort entries and group strip have to
    // be renewed separately.
    m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
    const auto& columns = measurevide::GridColumns();
    // Entries are matched to columns by key, with the same fallback to the group's caption as when
    // the menu was built.
    for (QAction* a : m_sortMenu->actions())
        for (const measurevide::TColumn& column : columns)
            if (column.key == a->data().toInt()) {
                const QString caption = measurevide::ColumnCaption(column);
                a->setText(caption.isEmpty() ? measurevide::GroupCaption(column) : caption);
            }
    m_strip->update();
    m_model->Refresh();
}

// ---- Locale ---------------------------------------------------------------------------------------

TMeasureDataVide_ZORV_Locale::TMeasureDataVide_ZORV_Locale(TMeasureDataVide_ZORV& view) : QObject(&view), m_view(view)
{
    if (auto locale = GetSystemLocale()) {
        m_message = locale->ChangedMessage();
        // A message number of zero or less means there is nothing to subscribe to; the destructor
        // and event() make the same check.
        if (m_message > 0) locale->Subscribe(this, m_message);
    }
}

TMeasureDataVide_ZORV_Locale::~TMeasureDataVide_ZORV_Locale()
{
    // The locale is asked for again rather than remembered, since it may already be gone when the
    // view is destroyed.
    if (m_message > 0)
        if (auto locale = GetSystemLocale()) locale->Unsubscribe(this);
}

bool TMeasureDataVide_ZORV_Locale::event(QEvent* event)
{
    // The change of language arrives as an event whose type is the locale's message number; other
    // events go on to QObject.
    if (m_message > 0 && event->type() == QEvent::Type(m_message)) {
        m_view.Retranslate();
        return true;
    }
    return QObject::event(event);
}

// ---- Registry -------------------------------------------------------------------------------------

void RegisterMeasureDataVide_ZORV()
{
    const auto registry = GetApplicationDevices();
    if (!registry) return;
    for (const TZORVModelInfo& model : zorvmodel::Models()) {
        TEDeviceIdentify* type = registry->FindType(model.subclass);
        // A model the registry does not know is passed over, and the others still get their list.
        if (!type) continue;
        // The view is created without arguments, so it uses the process's database and the
        // standard settings file. The cast to the base class before void* is needed because
        // RegistryList casts back to exactly that type. Registering again merely replaces the hook
        // with an equal one.
        type->hooks[size_t(zorvmodel::kViewHook)] = [] {
            return static_cast<void*>(static_cast<TMeasureDataVide*>(new TMeasureDataVide_ZORV));
        };
    }
}
