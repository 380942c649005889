/*
 * Runs the main window: it builds actions, panels, status bar and menus, shows the dictionary and
 * the connected gauges, and closes down in order. Start and exit are numbered steps posted to the
 * event loop: the first show posts 1, which runs on into 2, then 4 and, if a search is wanted,
 * 303; a confirmed close posts 998, then 999. Handlers, plug-ins and hooks come through static
 * setters into one process-wide set, and the plug-ins run in step 2. The manager's events and the
 * searches change m_gauges, after which UpdateConnectedPanel() and UpdateActions() bring the
 * window into line.
 */
#include "unitMain.h"

#include "unitRES_Question.h"
#include "unitMain_Actions.h"
#include "unitMain_FolderMonitor.h"
#include "unitMain_Mnemonics.h"
#include "unitMain_GaugePlace.h"
#include "unitMain_Splitter.h"
#include "unitSTD_AboutBox.h"

#include "unitApplicationDB.h"
#include "unitConfig_Directories.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_Strings.h"
#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitCore_SystemVersion.h"
#include "unitDevice.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Types.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitRES_controls.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitSystemConfig.h"
#include "unitUI_Boxes.h"
#include "unitUI_FormPlace.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kLogCode = 0x80017700;
// A gauge that arrives again is looked for this long after its arrival, and again a few times when
// it does not answer yet.
constexpr int kReconnectDelayMs = 100;
constexpr int kReconnectRetryMs = 500;
// Counts the tries after the first one: with 3 the gauge is tried about 100, 600, 1100 and 1600 ms
// after its arrival, plus the time the tries themselves take.
constexpr int kReconnectRetries = 3;

// What other modules have hung on the main window. An empty function means that the built-in
// behaviour applies, so each one is tested before it is called.
struct TPlugins {
    QHash<QString, TfrmMain::TActionHandler> handlers;
    std::vector<TfrmMain::TPlugin> plugins;
    TfrmMain::TGaugeWidgetFactory factory;
    std::function<bool(const QString&)> confirm;
    std::function<void()> splashCloser;
    TfrmMain::TGaugeChooser chooser;
    TfrmMain::TGaugeDialogOpener opener;
};
// Built at the first call, so the static setters work before a window exists; the set also
// outlives any window.
TPlugins& Plugins()
{
    static TPlugins p;
    return p;
}

QString Str(int number) { return ResString(number); }
QString Tr(const char* text) { return ResText(text); }

// Without a system log the text is dropped, so this can be called at any stage of start or exit.
void Log(const QString& text)
{
    if (auto log = GetSystemLog()) log->Write(kLogCode, text, 0);
}

// True where nobody could close a modal box: on the two platforms without a screen, or when the
// environment variable is set, whatever its value.
bool OffscreenPlatform()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal") || qEnvironmentVariableIsSet("VORLANE_NO_MODAL_BOXES");
}

// Null without a configuration. Callers test for it and then keep the built-in sizes and store
// nothing.
TConfigItemMain* MainSection()
{
    TSystemConfig* config = GetSystemConfig();
    return config ? config->Main() : nullptr;
}

// Empty without a configuration; step 2 treats that like a folder that does not exist.
QString DataFolder()
{
    TSystemConfig* config = GetSystemConfig();
    return config ? config->Directories()->DataPath() : QString();
}

}  // namespace

// ---- Plug-ins -----------------------------------------------------------------------------------

void TfrmMain::SetGaugeWidgetFactory(TGaugeWidgetFactory factory) { Plugins().factory = std::move(factory); }
// Keyed by the action's object name, for example "actSetupObject". The last handler set for a name
// wins, and it may be set after the window is built, because RunAction() looks it up at each
// trigger.
void TfrmMain::SetActionHandler(const QString& action, TActionHandler handler) { Plugins().handlers[action] = std::move(handler); }
// Plug-ins run in the order they were added, when step 2 comes to them; one added later is not
// called for a window that is past that step.
void TfrmMain::AddPlugin(TPlugin plugin) { Plugins().plugins.push_back(std::move(plugin)); }
void TfrmMain::SetGaugeChooser(TGaugeChooser chooser) { Plugins().chooser = std::move(chooser); }
void TfrmMain::SetGaugeDialogOpener(TGaugeDialogOpener opener) { Plugins().opener = std::move(opener); }
void TfrmMain::SetConfirmHook(std::function<bool(const QString&)> hook) { Plugins().confirm = std::move(hook); }
void TfrmMain::SetSplashCloser(std::function<void()> closer) { Plugins().splashCloser = std::move(closer); }
// The confirm hook and the splash closer are left as they are.
void TfrmMain::ResetPlugins()
{
    auto& p = Plugins();
    p.handlers.clear();
    p.plugins.clear();
    p.factory = {};
    p.chooser = {};
    p.opener = {};
}

// ---- Creation -----------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Closing only hides the window; destroying it stays with its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(968, 699);
    RES_controls();
    // The actions come first, because the tool bars, the status bar and the menus fetch them from
    // m_actions by name.
    CreateActions();
    CreateLayout();
    CreateStatusBar();
    BuildMainMenu();
    PrepareForm(this);

    // The creation's own work: the scheme library, then the folder monitor on the Data folder (the
    // switches and the command line are the program's preparations before the splash).
    LoadShemeLibrary();
    m_monitor = new TMainFolderMonitor(this);
    m_monitor->SetFolder(DataFolder());
    // A change in the Data folder refreshes the dictionary, which stops and restarts this monitor,
    // so the monitor has to exist before the first refresh.
    connect(m_monitor, &TMainFolderMonitor::changed, this, &TfrmMain::RefreshDictionary);

    if (auto locale = GetSystemLocale()) {
        // The locale service gives the number of the event it sends on a change of language;
        // event() compares with it.
        m_localeMessage = locale->ChangedMessage();
        locale->Subscribe(this, m_localeMessage);
    }
    // The timers are only connected here. Step 2 starts them and TearDown() stops them.
    connect(&m_clockTimer, &QTimer::timeout, this, &TfrmMain::UpdateClock);
    connect(&m_flagTimer, &QTimer::timeout, this, &TfrmMain::UpdateLanguagePane);
    // Both calls reach into the menus, the panes and the group boxes, so they come after
    // everything is built.
    Retranslate();
    UpdateActions();
}

// The library's folder, extension and window settings (Configuration.ShemeSetup), then every scheme
// of the folder: the library window, the scheme choice of the run-to-work wizard and the gauge
// dialog's "write the scheme" find the user's schemes from the first moment, and the window's
// "do not show again" lands in the configuration that is saved at exit.
void TfrmMain::LoadShemeLibrary()
{
    const std::shared_ptr<IApplicationEmbeddedShemes> library = GetApplicationEmbeddedShemes();
    if (!library) return;
    library->Initialise();
    const int count = library->LoadFolder();
    Log(QStringLiteral("Scheme library: %1 scheme(s) in %2").arg(count).arg(QDir::toNativeSeparators(library->Folder())));
}

TfrmMain::~TfrmMain()
{
    // A window destroyed without passing through step 998 still has to unsubscribe and let its
    // gauges go.
    if (!m_tornDown) TearDown();
    m_monitor->Stop();
}

// Sorted, so that the result does not depend on the order in which the container keeps its keys.
QStringList TfrmMain::ActionNames() const
{
    QStringList names = m_actions.keys();
    names.sort();
    return names;
}

void TfrmMain::CreateActions()
{
    for (const TMainActionRow& row : MainActionRows()) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(row.name));
        // A negative image number marks an action without an icon.
        if (row.image >= 0) a->setIcon(ActionIcon(row.image));
        m_actions.insert(a->objectName(), a);
    }
    // Binds an action to RunAction() with its name and built-in behaviour, and leaves the choice
    // between handler and fallback to the moment of the trigger. The name must be in
    // MainActionRows(), or there is no action to connect.
    auto on = [this](const char* name, const std::function<void()>& fallback) {
        const QString n = QString::fromLatin1(name);
        connect(m_actions.value(n), &QAction::triggered, this, [this, n, fallback] { RunAction(n, fallback); });
    };
    auto notYet = [this] { uibox::Show(uibox::Kind::Information, Str(corestrings::kNotImplemented), this); };
    // Goes through closeEvent(), so this way out asks the same question as the window's close
    // button.
    on("actFileExit", [this] { close(); });
    on("actFileAbout", [this] { ShowAbout(); });
    on("actFileUpdate", notYet);
    on("actDictNew", [this] { AddByHand(); });
    on("actDeviceConnect", [this] { AddByHand(); });
    on("actDictEdit", [this] {
        if (m_dictionary) m_dictionary->EditFocused();
    });
    on("actDictOrderBy", [this] {
        if (m_dictionary) m_dictionary->SetAscending(!m_dictionary->Ascending());
        // The order may have changed, so the ticks of the two order actions are set again.
        UpdateActions();
    });
    on("actDictOrderByAsc", [this] {
        if (m_dictionary) m_dictionary->SetAscending(true);
        UpdateActions();
    });
    on("actDictOrderByDesc", [this] {
        if (m_dictionary) m_dictionary->SetAscending(false);
        UpdateActions();
    });
    on("actDictRefresh", [this] { RefreshDictionary(); });
    // The panel steps are run at once and not posted: 202 shows the dictionary panel, 203 hides
    // it, 204 changes it to the other state.
    on("actDictShow", [this] { RunStep(202); });
    on("actDictHide", [this] { RunStep(203); });
    on("actDictShowHide", [this] { RunStep(204); });
    on("actDictConnectedArrange", [this] { UpdateConnectedPanel(); });
    on("actDictConnectedCloseAll", [this] { CloseAllGauges(); });
    on("actDeviceShemeEdit", notYet);
    on("actSetupBattery", [this] { uibox::Show(uibox::Kind::Information, Str(corestrings::kNoData), this); });
    on("actSetupObject", notYet);
    on("actSetupOwner", notYet);
    on("actSetupOrganization", notYet);
    // The rest do nothing on their own; a handler may give them work.
    for (const char* name : {"actFileReport", "actDictDelete", "actDictFind", "actDictOrderSwitch", "actDictExpand",
                             "actDictCollapse", "actSetupCommon", "actSetupAutomatic", "actDeviceShemeImport",
                             "actDeviceShemeExport"})
        on(name, {});
    m_actions.value(QStringLiteral("actDictOrderByAsc"))->setCheckable(true);
    m_actions.value(QStringLiteral("actDictOrderByDesc"))->setCheckable(true);
    m_actions.value(QStringLiteral("actDictRefresh"))->setShortcut(QKeySequence::Refresh);
    m_actions.value(QStringLiteral("actDictDelete"))->setShortcut(QKeySequence::Delete);
    // The key acts only while the focus is in a widget that carries this action or in one of its
    // children; elsewhere, as in an edit field, Delete keeps its usual meaning.
    m_actions.value(QStringLiteral("actDictDelete"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// A handler set from outside replaces the built-in behaviour, it is not added to it. The handler
// is copied before the call, so it may replace or remove its own entry while it runs.
void TfrmMain::RunAction(const QString& name, const std::function<void()>& fallback)
{
    const auto handler = Plugins().handlers.value(name);
    if (handler) handler(*this);
    else if (fallback) fallback();
}

void TfrmMain::CreateLayout()
{
    m_mainSplitter = new TClickSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("splitterDict"));
    m_mainSplitter->setHandleWidth(7);
    m_mainSplitter->setChildrenCollapsible(false);
    // A click on the handle does the same as actDictShowHide.
    connect(static_cast<TClickSplitter*>(m_mainSplitter), &TClickSplitter::handleClicked, this, [this] { RunStep(204); });

    // Left: the dictionary group box with its tool bar and tree place, the information grid place.
    m_leftPanel = new QWidget(m_mainSplitter);
    m_leftPanel->setObjectName(QStringLiteral("pnlDict"));
    auto* left = new QVBoxLayout(m_leftPanel);
    left->setContentsMargins(4, 4, 0, 4);
    m_dictGroup = new QGroupBox(m_leftPanel);
    m_dictGroup->setObjectName(QStringLiteral("gbDict"));
    auto* group = new QVBoxLayout(m_dictGroup);
    group->setContentsMargins(2, 2, 2, 2);
    m_dictToolbar = new QToolBar(m_dictGroup);
    m_dictToolbar->setObjectName(QStringLiteral("tbDict"));
    m_dictToolbar->setIconSize(QSize(16, 16));
    m_dictToolbar->addAction(m_actions.value(QStringLiteral("actDictNew")));
    m_dictToolbar->addAction(m_actions.value(QStringLiteral("actDictEdit")));
    m_dictToolbar->addAction(m_actions.value(QStringLiteral("actDictDelete")));
    m_dictToolbar->addSeparator();
    m_dictToolbar->addAction(m_actions.value(QStringLiteral("actDictRefresh")));
    group->addWidget(m_dictToolbar);
    m_dictPlace = new QVBoxLayout;
    group->addLayout(m_dictPlace, 1);
    // An empty frame holds the place of the tree until SetDictionary() puts a real one there; the
    // information grid below is prepared the same way.
    auto* emptyTree = new QFrame(m_dictGroup);
    emptyTree->setObjectName(QStringLiteral("placeDictionary"));
    emptyTree->setFrameShape(QFrame::StyledPanel);
    emptyTree->setAutoFillBackground(true);
    m_dictPlace->addWidget(emptyTree);
    left->addWidget(m_dictGroup, 3);
    m_infoPlace = new QVBoxLayout;
    auto* emptyInfo = new QFrame(m_leftPanel);
    emptyInfo->setObjectName(QStringLiteral("placeInfoGrid"));
    emptyInfo->setFrameShape(QFrame::StyledPanel);
    emptyInfo->setMinimumHeight(120);
    m_infoPlace->addWidget(emptyInfo);
    left->addLayout(m_infoPlace, 1);

    // Right: the measurement group box over the connected-gauges panel.
    m_rightSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_rightSplitter->setObjectName(QStringLiteral("splitterConnected"));
    m_rightSplitter->setHandleWidth(6);
    m_rightSplitter->setChildrenCollapsible(false);
    m_measureGroup = new QGroupBox(m_rightSplitter);
    m_measureGroup->setObjectName(QStringLiteral("gbMeasures"));
    m_measureGroup->setMinimumHeight(48);
    m_measurePlace = new QVBoxLayout(m_measureGroup);
    m_measurePlace->setContentsMargins(2, 2, 2, 2);

    m_connectedPanel = new QWidget(m_rightSplitter);
    m_connectedPanel->setObjectName(QStringLiteral("pnlConnected"));
    m_connectedPanel->setMinimumHeight(48);
    auto* connected = new QVBoxLayout(m_connectedPanel);
    connected->setContentsMargins(0, 0, 4, 0);
    connected->setSpacing(0);
    m_connectedToolbar = new QToolBar(m_connectedPanel);
    m_connectedToolbar->setObjectName(QStringLiteral("tbConnected"));
    m_connectedToolbar->setIconSize(QSize(16, 16));
    m_connectedToolbar->addAction(m_actions.value(QStringLiteral("actDeviceConnect")));
    m_connectedToolbar->addSeparator();
    m_connectedToolbar->addAction(m_actions.value(QStringLiteral("actDictConnectedArrange")));
    m_connectedToolbar->addAction(m_actions.value(QStringLiteral("actDictConnectedCloseAll")));
    connected->addWidget(m_connectedToolbar);
    m_scroll = new QScrollArea(m_connectedPanel);
    m_scroll->setObjectName(QStringLiteral("sbConnected"));
    m_scroll->setWidgetResizable(true);
    auto* row = new QWidget;
    m_gaugeRow = new QHBoxLayout(row);
    m_gaugeRow->setContentsMargins(4, 4, 4, 4);
    // The stretch stays last and pushes the gauges to the left; AddGauge() inserts before it.
    m_gaugeRow->addStretch();
    m_scroll->setWidget(row);
    connected->addWidget(m_scroll, 1);
    m_emptyLabel = new QLabel(m_connectedPanel);
    m_emptyLabel->setObjectName(QStringLiteral("lblNoDevices"));
    m_emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_searchLabel = new QLabel(m_connectedPanel);
    m_searchLabel->setObjectName(QStringLiteral("lblSearch"));
    m_searchLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_searchLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() picks up the mouse release. The two
    // clickable panes of the status bar work in the same way.
    m_searchLabel->installEventFilter(this);
    QPalette navy = m_searchLabel->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_searchLabel->setPalette(navy);
    QFont underline = m_searchLabel->font();
    underline.setUnderline(true);
    m_searchLabel->setFont(underline);
    connected->addWidget(m_emptyLabel, 1);
    connected->addWidget(m_searchLabel, 1);

    // These calls fix the order in the splitters. The stretch factors, the setSizes() calls and
    // the sizes[0] and sizes[1] in AddGauge() rely on the measurements being at index 0 and the
    // gauges at 1.
    m_rightSplitter->addWidget(m_measureGroup);
    m_rightSplitter->addWidget(m_connectedPanel);
    // Extra height goes to the measurement list, and the gauge panel keeps its own; in the main
    // splitter the right side takes the extra width.
    m_rightSplitter->setStretchFactor(0, 1);
    m_rightSplitter->setStretchFactor(1, 0);
    m_mainSplitter->addWidget(m_leftPanel);
    m_mainSplitter->addWidget(m_rightSplitter);
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_mainSplitter->setSizes({261, 700});
    m_rightSplitter->setSizes({520, 128});
    setCentralWidget(m_mainSplitter);
    // Gives the panel its first state, without gauges. It needs the scroll area, both labels and
    // the actions.
    UpdateConnectedPanel();
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbMain"));
    bar->setSizeGripEnabled(false);
    const QFontMetrics fm(font());
    // "Wj" has both a tall letter and a descender, so its height holds any usual text; 14 pixels
    // are added, so 15 becomes 29.
    bar->setFixedHeight(fm.boundingRect(QStringLiteral("Wj")).height() + 8 + 6);
    m_automationPane = new QLabel(bar);
    m_automationPane->setObjectName(QStringLiteral("paneAutomation"));
    m_clockPane = new QLabel(bar);
    m_clockPane->setObjectName(QStringLiteral("paneClock"));
    m_clockPane->setAlignment(Qt::AlignCenter);
    // Measured on a sample of wide characters, so the pane does not change its width as the time
    // goes on.
    m_clockPane->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("99:99 WW 99 WWW 9999")) + 12);
    m_clockPane->setCursor(Qt::PointingHandCursor);
    m_clockPane->installEventFilter(this);
    m_languagePane = new QLabel(bar);
    m_languagePane->setObjectName(QStringLiteral("paneLanguage"));
    // UpdateLanguagePane() draws its pixmap to this minimum width. If "RUS" takes 24 pixels, the
    // pane is 24 + 8 + 16 + 8 + 16 = 72 wide.
    m_languagePane->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("RUS")) + 2 * 4 + 16 + 8 + 16);
    m_languagePane->setCursor(Qt::PointingHandCursor);
    m_languagePane->installEventFilter(this);
    bar->addWidget(m_automationPane, 1);
    bar->addPermanentWidget(m_clockPane);
    bar->addPermanentWidget(m_languagePane);
    bar->setContentsMargins(0, 0, 16, 0);
    // Two menus with the same entries: this one hangs under actFileLocale, the pop-up below opens
    // from the language pane. BuildLanguageMenus() fills and ticks both.
    m_languageMenu = new QMenu(this);
    m_languageMenu->setObjectName(QStringLiteral("mnuLanguage"));
    m_languagePopup = new QMenu(this);
    m_languagePopup->setObjectName(QStringLiteral("pmLanguage"));
    m_actions.value(QStringLiteral("actFileLocale"))->setMenu(m_languageMenu);
    UpdateClock();
    UpdateLanguagePane();
}

void TfrmMain::BuildMainMenu()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    // Gives null for a name that is not in MainActionRows(), and the callers below use the result
    // unchecked, so a new menu entry needs its row in that table first.
    auto A = [this](const char* name) { return m_actions.value(QString::fromLatin1(name)); };
    // Makes an action the heading of a new, empty menu. The object name follows from the action's:
    // "actFile" loses its first three letters and gives "mnuFile".
    auto heading = [&](const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(name).mid(3));
        QAction* a = A(name);
        a->setMenu(menu);
        RES_controls()->PrepareMenu(menu);
        // Entries put in later (the measurement list fills its menu) get their letters when shown.
        connect(menu, &QMenu::aboutToShow, menu, [menu] { AssignMnemonics(menu->actions()); });
        return menu;
    };
    QMenu* file = heading("actFile");
    file->addAction(A("actFileReport"));
    file->addSeparator();
    file->addAction(A("actFileLocale"));
    file->addSeparator();
    file->addAction(A("actFileExit"));
    bar->addAction(A("actFile"));

    // No entry is added here. The menu hangs on actDictFeature, so each menu that takes in this
    // action shows the same submenu.
    QMenu* feature = heading("actDictFeature");
    (void)feature;
    QMenu* device = heading("actDevice");
    device->addAction(A("actDeviceConnect"));
    device->addSeparator();
    device->addAction(A("actDictFeature"));
    device->addSeparator();
    bar->addAction(A("actDevice"));

    QMenu* dict = heading("actDict");
    QMenu* order = heading("actDictOrderByDuplo");
    order->addAction(A("actDictOrderByAsc"));
    order->addAction(A("actDictOrderByDesc"));
    // Used for the menu and the pop-up alike. Both get the same QAction objects, so texts, ticks
    // and enabled state agree without further work.
    auto fillDict = [&](QMenu* m) {
        m->addAction(A("actDictFeature"));
        m->addSeparator();
        for (const char* n : {"actDictNew", "actDictEdit", "actDictDelete", "actDictFind"}) m->addAction(A(n));
        m->addSeparator();
        m->addAction(A("actDictOrderSwitch"));
        m->addAction(A("actDictOrderByDuplo"));
        m->addSeparator();
        m->addAction(A("actDictExpand"));
        m->addAction(A("actDictCollapse"));
        m->addSeparator();
        m->addAction(A("actDictRefresh"));
        m->addSeparator();
        m->addAction(A("actDictShowHide"));
    };
    fillDict(dict);
    bar->addAction(A("actDict"));
    // The dictionary tree's pop-up menu repeats the dictionary menu.
    m_dictPopup = new QMenu(this);
    m_dictPopup->setObjectName(QStringLiteral("pmDict"));
    fillDict(m_dictPopup);
    RES_controls()->PrepareMenu(m_dictPopup);

    // Kept in a member because it starts empty and is filled from elsewhere.
    m_measureMenu = heading("actDeviceMeasure");
    bar->addAction(A("actDeviceMeasure"));

    QMenu* setup = heading("actSetup");
    QMenu* setupDict = heading("actSetupDict");
    setupDict->addAction(A("actSetupObject"));
    setupDict->addAction(A("actSetupOwner"));
    setupDict->addAction(A("actSetupBattery"));
    QMenu* sheme = heading("actDeviceSheme");
    sheme->addAction(A("actDeviceShemeEdit"));
    sheme->addAction(A("actDeviceShemeImport"));
    sheme->addAction(A("actDeviceShemeExport"));
    setup->addAction(A("actSetupOrganization"));
    setup->addAction(A("actSetupDict"));
    setup->addAction(A("actDeviceSheme"));
    setup->addSeparator();
    setup->addAction(A("actSetupCommon"));
    setup->addAction(A("actSetupAutomatic"));
    bar->addAction(A("actSetup"));

    QMenu* help = heading("actFileHelp");
    help->addAction(A("actFileUpdate"));
    help->addAction(A("actFileAbout"));
    bar->addAction(A("actFileHelp"));
    RES_controls()->PrepareMenu(bar);
}

// Called on each Retranslate(), so it rebuilds only when the number of languages differs from the
// number of entries. Otherwise entry i is taken as language i and only the tick is moved, which
// leaves the actions and their connections in place. Without a locale service both menus stay as
// they are.
void TfrmMain::BuildLanguageMenus()
{
    auto locale = GetSystemLocale();
    if (!locale) return;
    if (m_languageMenu->actions().size() == locale->Count()) {
        // The same languages: only the tick moves.
        for (QMenu* menu : {m_languageMenu, m_languagePopup}) {
            const QList<QAction*> entries = menu->actions();
            for (int i = 0; i < entries.size(); ++i) entries[i]->setChecked(i == locale->CurrentIndex());
        }
        return;
    }
    m_languageMenu->clear();
    m_languagePopup->clear();
    for (QMenu* menu : {m_languageMenu, m_languagePopup}) {
        // Each menu needs its own exclusive group: in a shared one, ticking an entry in one menu
        // would untick its twin in the other.
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        for (int i = 0; i < locale->Count(); ++i) {
            const TLanguageEntry* entry = locale->Language(i);
            if (!entry) continue;
            QAction* a = menu->addAction(entry->shortName);
            a->setObjectName(QStringLiteral("actLanguage_") + QString::number(i));
            a->setCheckable(true);
            a->setChecked(i == locale->CurrentIndex());
            group->addAction(a);
            // The entry keeps the language's index, not its place in the menu, so a skipped
            // language does not shift the ones after it.
            connect(a, &QAction::triggered, this, [this, i] {
                if (auto l = GetSystemLocale()) l->SelectIndex(i);
                // Not inside the entry's own signal: re-translating rebuilds the menus.
                QTimer::singleShot(0, this, &TfrmMain::Retranslate);
            });
        }
        RES_controls()->PrepareMenu(menu);
    }
}

// ---- Texts --------------------------------------------------------------------------------------

void TfrmMain::Retranslate()
{
    // A positive string number goes before the text in the row; a row with neither gets an empty
    // caption.
    for (const TMainActionRow& row : MainActionRows()) {
        QAction* a = m_actions.value(QString::fromLatin1(row.name));
        if (!a) continue;
        QString text;
        if (row.stringNumber > 0) text = Str(row.stringNumber);
        else if (row.text) text = Tr(row.text);
        SetActionText(a, text);
    }
    // actDictShowHide takes the caption, hint and image of the one it stands for now.
    QAction* showHide = m_actions.value(QStringLiteral("actDictShowHide"));
    // The action offers what can be done next: with the panel visible it looks like actDictHide,
    // otherwise like actDictShow. This has to follow the loop above, or it would copy the captions
    // of the former language.
    QAction* model = m_actions.value(LeftPanelVisible() ? QStringLiteral("actDictHide") : QStringLiteral("actDictShow"));
    showHide->setText(model->text());
    showHide->setToolTip(model->toolTip());
    showHide->setStatusTip(model->statusTip());
    showHide->setIcon(model->icon());

    m_measureGroup->setTitle(Tr("Список измерений"));
    m_emptyLabel->setText(Tr("Нет подключенных приборов"));
    m_searchLabel->setText(m_actions.value(QStringLiteral("actDeviceConnect"))->text());
    m_clockPane->setToolTip(Tr("Системная дата и время") + QLatin1Char('\n') + Tr("Щелкните") + QLatin1Char(' ') + Tr("что бы изменить"));
    m_languagePane->setToolTip(Tr("Текущий язык программы") + QLatin1Char('\n') + Tr("Щелкните") + QLatin1Char(' ') + Tr("что бы изменить"));
    const QString product = GetSystemVersion() ? GetSystemVersion()->ProductName() : QString();
    // Step 1 shows "*" as the title. The product name may come only from step 2 on, when
    // m_pendingStep has reached 2, and afterwards at any time.
    if (m_pendingStep >= 2 || m_startupDone) setWindowTitle(product);
    BuildLanguageMenus();
    // The captions are set anew above: the menus get their Alt+letter mnemonics again.
    AssignMnemonics(menuBar());
    AssignMnemonics(m_dictPopup);
    UpdateLanguagePane();
    UpdateClock();
    PrepareForm(this);
}

void TfrmMain::UpdateClock()
{
    // The date is written in Russian whatever language the program shows.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    m_clockPane->setText(ru.toString(QDateTime::currentDateTime(), QStringLiteral("HH:mm ddd dd MMM yyyy")));
}

void TfrmMain::UpdateLanguagePane()
{
    auto locale = GetSystemLocale();
    const QString name = locale ? locale->CurrentLanguage().shortName : QString();
    // Redrawn every 100 ms, but drawn anew only when the language or the pane's look has changed:
    // an idle program neither rebuilds the flag nor repaints the pane.
    const QString key = name + QLatin1Char('|') + QString::number(locale ? locale->CurrentIndex() : -1) + QLatin1Char('|') +
                        m_languagePane->font().key() + QLatin1Char('|') + QString::number(m_languagePane->minimumWidth()) +
                        QLatin1Char('|') + QString::number(palette().color(QPalette::WindowText).rgba());
    // Without a locale service the key holds an empty name and the index -1, so an empty pane is
    // drawn once and then kept as well.
    if (key == m_languagePaneKey) return;
    m_languagePaneKey = key;
    const QImage flag = RES_controls()->LanguageFlag();
    const QFontMetrics fm(m_languagePane->font());
    // At least 16 pixels high: a font of height 13 still gives 16, and a flag 11 high is then
    // drawn from y = 2.
    QPixmap pixmap(m_languagePane->minimumWidth(), qMax(fm.height(), 16));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The left edge of the next thing to draw. With a flag 16 wide the text begins at 4 + 16 + 4 =
    // 24, without a flag at 4.
    int x = 4;
    if (!flag.isNull()) {
        p.drawImage(x, (pixmap.height() - flag.height()) / 2, flag);
        x += flag.width() + 4;
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(m_languagePane->font());
    p.drawText(QRect(x, 0, pixmap.width() - x, pixmap.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    m_languagePane->setPixmap(pixmap);
    // The pane shows a picture, so a screen reader gets the language from this name.
    m_languagePane->setAccessibleName(name);
}

// ---- Enabled state ------------------------------------------------------------------------------

void TfrmMain::UpdateActions()
{
    // No dictionary counts as one without items. "device" can be true only together with "items",
    // so the focus is not asked about in an empty dictionary.
    const bool items = m_dictionary && m_dictionary->HasItems();
    const bool device = items && m_dictionary->FocusedIsDevice();
    const bool gauges = GaugeCount() > 0;
    for (const TMainActionRow& row : MainActionRows()) {
        QAction* a = m_actions.value(QString::fromLatin1(row.name));
        if (!a) continue;
        bool on = true;
        // The state is worked out anew from the row's rule on each call, so whatever changes the
        // dictionary or the gauges has to call this method afterwards.
        switch (row.rule) {
        case TMainActionRule::kAlways: on = true; break;
        case TMainActionRule::kNever: on = false; break;
        case TMainActionRule::kDictItems: on = items; break;
        case TMainActionRule::kDictDevice: on = device; break;
        case TMainActionRule::kGauges: on = gauges; break;
        }
        a->setEnabled(on);
    }
    // Without a dictionary the ascending order is ticked. Exactly one of the two order actions is
    // ticked after this.
    const bool ascending = !m_dictionary || m_dictionary->Ascending();
    m_actions.value(QStringLiteral("actDictOrderByAsc"))->setChecked(ascending);
    m_actions.value(QStringLiteral("actDictOrderByDesc"))->setChecked(!ascending);
}

// ---- Plug-in places -----------------------------------------------------------------------------

void TfrmMain::SetDictionary(std::unique_ptr<IMainDictionary> dictionary)
{
    // The window takes ownership, and the former dictionary object is destroyed here. With null
    // the places are left as they are.
    m_dictionary = std::move(dictionary);
    if (!m_dictionary) return;
    if (QWidget* tree = m_dictionary->Widget()) {
        // takeAt() hands the layout item over, so it is deleted by hand. Its widget goes by
        // deleteLater(), since events for it may still be waiting.
        while (QLayoutItem* item = m_dictPlace->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        m_dictPlace->addWidget(tree);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position comes in the tree's own coordinates and has to be turned into a screen
        // position for the pop-up.
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
            m_dictPopup->popup(tree->mapToGlobal(pos));
        });
    }
    if (QWidget* info = m_dictionary->InfoWidget()) {
        while (QLayoutItem* item = m_infoPlace->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        m_infoPlace->addWidget(info);
    }
    PrepareForm(this);
    UpdateActions();
}

void TfrmMain::SetMeasureArea(QWidget* area)
{
    // The window disposes of the former area; null takes it away without a successor. The
    // kMeasureListShown flag follows whether there is an area now.
    if (m_measureArea) m_measureArea->deleteLater();
    m_measureArea = area;
    if (area) m_measurePlace->addWidget(area);
    m_state.Change(kMeasureListShown, area != nullptr);
    PrepareForm(this);
}

// ---- Deferred steps -----------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later shows, for example after the window was hidden, must not run the start-up again.
    if (m_firstShow) {
        m_firstShow = false;
        PostStep(1);
    }
}

// The step runs from the event loop, after the present handler has returned. m_pendingStep holds
// the number from now on, not only once the step runs, and Retranslate() reads it.
void TfrmMain::PostStep(int step)
{
    m_pendingStep = step;
    QTimer::singleShot(0, this, [this, step] { RunStep(step); });
}

// Runs one step. stepDone() is emitted after the step's work, except that step 1 is reported only
// as 2, and 999 is reported before close(). An unknown number does nothing.
void TfrmMain::RunStep(int step)
{
    switch (step) {
    case 1:
        setWindowTitle(QStringLiteral("*"));
        // Set before the fall-through, because Retranslate() in step 2 needs it to show the
        // product name.
        m_pendingStep = 2;
        [[fallthrough]];
    case 2: {
        if (TConfigItemMain* main = MainSection()) {
            ApplyFormPlace(*main, *this, true);
            const int width = main->DictView()->m_width;
            // A stored height under 48, or none, is raised to the panel's minimum height.
            const int height = qMax(48, main->ConnectVidget()->m_height);
            // Leaves at least 96 pixels for the measurements. With a splitter height of 600 and a
            // stored 128 the sizes are 472 and 128; with a height of 100 the total becomes 224 and
            // they are 96 and 128.
            const int total = qMax(m_rightSplitter->height(), height + 96);
            m_rightSplitter->setSizes({total - height, height});
            // A stored width of 0 keeps the default split. Otherwise the right side gets the rest,
            // but at least 200: a splitter 968 wide with 261 stored gives 261 and 707.
            if (width > 0) m_mainSplitter->setSizes({width, qMax(200, m_mainSplitter->width() - width)});
        }
        Retranslate();
        m_clockTimer.start(1000);
        // Ten times a second is cheap, as UpdateLanguagePane() returns early while nothing has
        // changed.
        m_flagTimer.start(100);
        setWindowTitle(GetSystemVersion() ? GetSystemVersion()->ProductName() : QStringLiteral("Vorlane"));
        QApplication::setApplicationDisplayName(QString());
        // Cleared before the plug-ins run; one that calls SetMeasureArea() below sets the flag
        // again.
        m_state.Clear(kMeasureListShown);
        // m_subscribed keeps the window from subscribing twice and tells TearDown() that there is
        // something to undo.
        if (auto manager = GetConnectDevices(); manager && !m_subscribed) {
            manager->Subscribe(this, devevent::kMessage, QStringLiteral("Main"),
                               [this](int message, int code, const TOnChangeMessage& record) { OnDeviceEvent(message, code, record); });
            m_subscribed = true;
        }
        UpdateConnectedPanel();
        // Opened before the plug-ins and the search, since AddGauge() registers each new gauge in
        // it.
        if (auto db = GetApplicationDB()) db->Open();
        const QString data = DataFolder();
        const QFileInfo dataInfo(data);
        if (data.isEmpty() || !dataInfo.isDir())
            Log(QStringLiteral("Data folder ") + data + QStringLiteral(" does not exist: the dictionary stays empty"));
        else if (!dataInfo.isReadable())
            Log(QStringLiteral("Data folder ") + data + QStringLiteral(" cannot be read: the dictionary stays empty"));
        else if (QDir(data).isEmpty())
            Log(QStringLiteral("Data folder ") + data + QStringLiteral(" is empty"));
        // Only reported. The start goes on, so the dictionary and stored measurements can still be
        // used.
        if (!GetConnectionHelperUSB().IsAvailable())
            uibox::Show(uibox::Kind::Error,
                        Tr("Системная библиотека USB") + Tr(" недоступна или повреждена.") + QLatin1Char('\n') +
                            Tr("Работа с USB устройствами невозможна"),
                        this);
        // The plug-ins join now that the actions and places exist.
        for (const TPlugin& plugin : Plugins().plugins)
            if (plugin) plugin(*this);
        // Without a configuration the panel is shown. ShowLeftPanel() also brings the caption of
        // actDictShowHide into line.
        const bool visible = MainSection() ? MainSection()->DictView()->m_visible : true;
        ShowLeftPanel(visible);
        UpdateActions();
        Q_EMIT stepDone(2);
        PostStep(4);
        break;
    }
    case 4:
        RefreshDictionary();
        // The splash goes only after the first refresh, so the user meets a window with its
        // dictionary already loaded.
        if (Plugins().splashCloser) Plugins().splashCloser();
        Q_EMIT stepDone(4);
        // The search is a step of its own, so the event loop gets a turn before it. m_startupDone
        // is set only when the last wanted step is through.
        if (m_searchOnStartup) {
            PostStep(303);
        } else {
            m_startupDone = true;
        }
        break;
    case 303:
        SearchGauges();
        m_startupDone = true;
        Q_EMIT stepDone(303);
        break;
    case 202:
    case 203:
    case 204: {
        TConfigItemMain* main = MainSection();
        bool visible = step == 202 ? true : step == 203 ? false : !LeftPanelVisible();
        // The choice goes into the configuration at once, and step 2 of the next start reads it
        // there.
        if (main) main->DictView()->m_visible = visible;
        ShowLeftPanel(visible);
        UpdateActions();
        Q_EMIT stepDone(step);
        break;
    }
    case 998:
        // Everything is released while the window still refuses to close. Step 999 comes in a
        // later turn of the event loop.
        TearDown();
        Q_EMIT stepDone(998);
        PostStep(999);
        break;
    case 999:
        // This flag makes closeEvent() accept the close() below instead of asking again.
        m_state.Set(kCloseAllowed);
        Q_EMIT stepDone(999);
        close();
        break;
    default:
        break;
    }
}

void TfrmMain::ShowLeftPanel(bool visible)
{
    m_leftPanel->setVisible(visible);
    // The caption, hint and image of actDictShowHide depend on the panel's state, so the texts are
    // set again after each change.
    Retranslate();
}

// isHidden() tells whether the panel itself was hidden. isVisible() would also be false while the
// main window is not shown yet, and the caption would then be chosen wrongly.
bool TfrmMain::LeftPanelVisible() const { return m_leftPanel && !m_leftPanel->isHidden(); }

// ---- Dictionary ---------------------------------------------------------------------------------

void TfrmMain::RefreshDictionary()
{
    // The monitor is stopped first, so that file changes made while the dictionary is read do not
    // start another refresh. kCounting marks the time of the reading for others, and the signal
    // comes last, when the actions already match the new contents.
    m_monitor->Stop();
    m_state.Set(kCounting);
    if (m_dictionary) m_dictionary->Refresh();
    m_state.Clear(kCounting);
    ++m_refreshCount;
    UpdateActions();
    m_monitor->Start();  // a failure to start again (the folder went) is swallowed
    Q_EMIT dictionaryRefreshed();
}

// ---- Connected gauges ---------------------------------------------------------------------------

int TfrmMain::GaugeCount() const
{
    // A widget can be deleted while its entry is still in the list, so only live ones are counted.
    return int(std::count_if(m_gauges.begin(), m_gauges.end(), [](const GaugePlace& g) { return !g.widget.isNull(); }));
}

// The index counts live widgets only: with live A, a dead entry and live B, index 1 gives B. An
// index out of range gives null.
QWidget* TfrmMain::GaugeWidget(int index) const
{
    int i = 0;
    for (const GaugePlace& g : m_gauges)
        if (g.widget && i++ == index) return g.widget;
    return nullptr;
}

bool TfrmMain::EmptyLabelsShown() const { return !m_emptyLabel->isHidden() && !m_searchLabel->isHidden(); }

void TfrmMain::UpdateConnectedPanel()
{
    // Dead entries are dropped here, so this method changes m_gauges. A loop over that list must
    // not call it, directly or through RemoveGaugeWidget().
    m_gauges.erase(std::remove_if(m_gauges.begin(), m_gauges.end(), [](const GaugePlace& g) { return g.widget.isNull(); }),
                   m_gauges.end());
    const bool any = GaugeCount() > 0;
    // Either the row of gauges is shown or the two labels with the offer to search.
    m_scroll->setVisible(any);
    m_emptyLabel->setVisible(!any);
    m_searchLabel->setVisible(!any);
    for (const char* n : {"actDictFeature", "actDictConnectedArrange", "actDictConnectedCloseAll"})
        m_actions.value(QString::fromLatin1(n))->setEnabled(any);
    Q_EMIT gaugesChanged();
}

// Shows a started device in the row. A device already shown is only focused, and a second object
// for the same gauge is released in favour of the first, so a caller must not count on its device
// still existing afterwards.
void TfrmMain::AddGauge(TEDevice* device)
{
    if (!device) return;
    for (const GaugePlace& g : m_gauges)
        if (g.device == device && g.widget) {
            FocusGauge(device);
            return;
        }
    // The same gauge connected a second time (another device object on its path): the first one
    // stays, the second is let go.
    if (auto manager = PeekConnectDevices())
        if (TEDevice* first = FindSameGauge(*manager, *device)) {
            QPointer<TEDevice> second(device);
            manager->ReleaseDevice(second);
            // Goes round once more with the first object, which is focused if it is on display and
            // gets a widget if it is not.
            AddGauge(first);
            return;
        }
    if (auto db = GetApplicationDB()) {
        const TdbIdentity identity = DbIdentityOf(device->Identity());
        db->RegisterDevice(&identity);
    }
    QWidget* row = m_scroll->widget();
    QWidget* w = nullptr;
    if (Plugins().factory) w = Plugins().factory(device, row);
    // Without a factory, or when it returns null, the plain gauge place is used.
    if (!w) w = new TMainGaugePlace(device, row);
    // Inserted before the closing stretch: with two gauges and the stretch count() is 3, so the
    // new widget goes to index 2, to the right of the others.
    m_gaugeRow->insertWidget(m_gaugeRow->count() - 1, w);
    m_gauges.push_back({device, w});
    // WorkWithConnectedGauge() reads this to learn which gauge a search has brought in.
    m_lastAdded = device;
    PrepareForm(this);
    // A stored panel height smaller than a gauge's widget would clip it: once the layouts have
    // settled, the panel grows to show the widget whole; a taller one is kept.
    QTimer::singleShot(0, this, [this, widget = QPointer<QWidget>(w)] {
        // The widget may be gone by the time this runs.
        if (!widget || m_rightSplitter->count() != 2) return;
        const int missing = widget->sizeHint().height() + m_scroll->horizontalScrollBar()->sizeHint().height() +
                            2 * m_scroll->frameWidth() + 4 - m_scroll->height();
        if (missing <= 0) return;
        QList<int> sizes = m_rightSplitter->sizes();
        // The measurements above keep at least 100 pixels. If the widget lacks 132 and the panes
        // are 520 and 128 high, they become 388 and 260; from an upper pane of 150 only 50 can be
        // taken.
        const int grow = qMin(missing, qMax(0, sizes[0] - 100));
        m_rightSplitter->setSizes({sizes[0] - grow, sizes[1] + grow});
    });
    UpdateConnectedPanel();
    UpdateActions();
}

// Scrolls to the gauge's widget and gives it the keyboard; a device without a live widget is
// ignored.
void TfrmMain::FocusGauge(TEDevice* device)
{
    for (const GaugePlace& g : m_gauges)
        if (g.device == device && g.widget) {
            m_scroll->ensureWidgetVisible(g.widget);
            g.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Keeps what is needed to find the gauge again after its device object is gone. Only a gauge on
// display is remembered, so this must be called before its widget is removed.
void TfrmMain::RememberLostGauge(TEDevice* device)
{
    if (!device) return;
    bool shown = false;
    for (const GaugePlace& g : m_gauges) shown = shown || (g.device == device && g.widget);
    if (!shown) return;
    TGaugeSeat seat = SeatOf(*device);
    if (!seat.Valid()) return;
    // One seat for each path, compared without regard to case; a newer loss on the same path
    // replaces the older one.
    m_lostGauges.erase(std::remove_if(m_lostGauges.begin(), m_lostGauges.end(),
                                      [&](const TGaugeSeat& s) { return s.Path().compare(seat.Path(), Qt::CaseInsensitive) == 0; }),
                       m_lostGauges.end());
    m_lostGauges.push_back(std::move(seat));
}

// Only a path noted by RememberLostGauge() leads to a reconnection; a gauge that was closed by the
// user or is new here is left alone.
void TfrmMain::ReconnectArrived(const QString& path)
{
    auto it = std::find_if(m_lostGauges.begin(), m_lostGauges.end(),
                           [&](const TGaugeSeat& s) { return s.Path().compare(path, Qt::CaseInsensitive) == 0; });
    if (it == m_lostGauges.end()) return;
    // Taken out now: the gauge comes back once, however many arrivals are told meanwhile.
    auto seat = std::make_shared<TGaugeSeat>(std::move(*it));
    m_lostGauges.erase(it);
    // A gauge that has just come onto the bus may need a moment before it answers.
    QTimer::singleShot(kReconnectDelayMs, this, [this, seat] { ReconnectAttempt(seat, kReconnectRetries); });
}

void TfrmMain::ReconnectAttempt(const std::shared_ptr<TGaugeSeat>& seat, int left)
{
    // A timer set earlier may fire while the window is closing, when no gauge may be added any
    // more.
    if (m_tornDown || m_state.Any(kCloseAllowed)) return;
    auto manager = PeekConnectDevices();
    if (!manager) return;
    // The window may be gone when ReconnectGauge() returns. Then no member may be touched, and a
    // device that was obtained is given back through the local manager pointer.
    QPointer<TfrmMain> self(this);
    QPointer<TEDevice> device = ReconnectGauge(*manager, *seat);
    if (!self) {
        if (device) manager->ReleaseDevice(device);
        return;
    }
    if (device) {
        Log(QStringLiteral("Gauge ") + device->Identity().model.name + QStringLiteral(" connected again"));
        AddGauge(device);
        return;
    }
    // Another road connected it meanwhile (a device of a failed start does not count).
    if (left <= 0 || FindConnectedGauge(*manager, seat->Path(), seat->typeCode, seat->serial)) return;
    // The same seat travels through all the tries, and "left" goes down by one each time until 0
    // ends them.
    QTimer::singleShot(kReconnectRetryMs, this, [this, seat, left] { ReconnectAttempt(seat, left - 1); });
}

// Takes the device's widget off the row. "release" also gives the device back to the manager and
// is false when the call answers the manager's own message that the device is going.
void TfrmMain::RemoveGaugeWidget(TEDevice* device, bool release)
{
    for (GaugePlace& g : m_gauges) {
        if (g.device != device) continue;
        if (g.widget) {
            // Hidden at once but deleted later, because the call may come from a signal of this
            // very widget.
            g.widget->hide();
            g.widget->deleteLater();
        }
        // Clearing the pointer makes the entry count as dead now, not only when the deletion
        // happens, so UpdateConnectedPanel() below can drop it.
        g.widget.clear();
    }
    if (release && device)
        if (auto manager = PeekConnectDevices()) manager->ReleaseDevice(device);
    UpdateConnectedPanel();
    UpdateActions();
}

void TfrmMain::CloseAllGauges()
{
    // The devices are copied first, because RemoveGaugeWidget() drops entries from m_gauges and
    // would upset a loop over it. The copies are QPointers, as a device may vanish while others
    // are being released.
    std::vector<QPointer<TEDevice>> devices;
    for (const GaugePlace& g : m_gauges)
        if (g.widget) devices.push_back(g.device);
    for (const QPointer<TEDevice>& d : devices) RemoveGaugeWidget(d, true);
    // Picks up any widget that was not matched by its device above.
    for (GaugePlace& g : m_gauges)
        if (g.widget) {
            g.widget->deleteLater();
            g.widget.clear();
        }
    UpdateConnectedPanel();
    UpdateActions();
}

// Looks for attached gauges, connects those not in use yet and returns how many were added.
// Finding and starting are separate: the manager first fills the list, then each entry gets a
// device, its connection point and a start.
int TfrmMain::SearchGauges()
{
    auto manager = GetConnectDevices();
    if (!manager) return 0;
    TDeviceSocketParamList points;
    // One search point for each kind of connection, all of them over USB.
    for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = kLinkClassUSB;
        p->connectionKind = kind;
        p->selected = true;
        p->path = ConnectionKindText(kind);
        points.Add(std::move(p));
    }
    TEDeviceLocateList list;
    QPointer<TfrmMain> self(this);
    manager->LocatePoints(points, list);
    // The window may have been destroyed during the search, so its members are not touched after
    // that.
    if (!self) return 0;
    int added = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TEDeviceLocate* entry = list.Item(i);
        if (!entry || !entry->identity) continue;
        // A gauge some window already works with stays with it.
        bool inUse = false;
        // The same gauge means the same path, without regard to case, and the same serial number;
        // another gauge on a known path is still connected.
        for (int d = 0; d < manager->DeviceCount(); ++d) {
            TEDevice* known = manager->DeviceItem(d);
            if (known && known->Link() && entry->point &&
                known->Link()->Point().path.compare(entry->point->path, Qt::CaseInsensitive) == 0 &&
                known->Identity().factory.serial == entry->identity->factory.serial)
                inUse = true;
        }
        if (inUse) continue;
        QPointer<TEDevice> device = manager->CreateDevice(*entry->identity);
        if (!device) continue;
        if (device->Link() && entry->point) {
            TDevice* link = device->Link();
            // The point found replaces the link's own, but a type code the new device already
            // expects is kept, unless it is 0.
            const std::uint32_t expected = link->Point().expectedTypeCode;
            link->Point().CopyFrom(*entry->point);
            if (expected) link->Point().expectedTypeCode = expected;
        }
        const int rc = manager->StartDevice(device);
        if (!self) return added;
        // A start can fail with a code or lose the device altogether; either way the search goes
        // on with the next entry.
        if (rc != 0 || !device) {
            Log(QStringLiteral("Gauge ") + entry->identity->model.name + QStringLiteral(" did not answer at start-up"));
            if (device) manager->ReleaseDevice(device);
            continue;
        }
        AddGauge(device);
        ++added;
    }
    UpdateConnectedPanel();
    UpdateActions();
    return added;
}

void TfrmMain::AddByHand()
{
    // Without the connection wizard, the search of step 303 finds what is attached now.
    SearchGauges();
}

// Finds the gauge to work with and opens its window: a single one is taken at once, among several
// the chooser decides, and with none a search is offered. Null means that the user declined,
// nothing was found or the window went away meanwhile.
TEDevice* TfrmMain::WorkWithConnectedGauge()
{
    QPointer<TfrmMain> self(this);
    QPointer<TEDevice> device;
    auto manager = PeekConnectDevices();
    std::vector<QPointer<TEDevice>> held;
    // Devices the manager is already freeing are left out, so they can neither be chosen nor count
    // as connected.
    if (manager)
        for (int i = 0; i < manager->DeviceCount(); ++i)
            if (TEDevice* d = manager->DeviceItem(i); d && !d->Freeing()) held.emplace_back(d);
    if (held.size() == 1) {
        device = held.front();
    } else if (!held.empty()) {
        // Each gauge with its identification and the channel it is connected on.
        TEDeviceLocateList list;
        // The list gets copies of identity and point, in the order of "held", so the chooser's
        // index can be used on "held" directly.
        for (const QPointer<TEDevice>& d : held) {
            auto entry = std::make_unique<TEDeviceLocate>();
            entry->identity = d->Identity().Clone();
            entry->identity->factory = d->factory;
            entry->resolved = true;
            if (TDevice* link = d->Link()) entry->point = link->Point().Clone();
            list.Add(std::move(entry));
        }
        // Without a chooser the first gauge is taken. An index outside the list, such as -1, means
        // no choice.
        const int index = Plugins().chooser ? Plugins().chooser(list, this) : 0;
        if (!self) return nullptr;
        // The device may have gone while the chooser was open; the QPointer is then null and the
        // check further down ends the call.
        if (index >= 0 && index < int(held.size())) device = held[size_t(index)];
    } else {
        const bool yes = Ask(Tr("Нет подключенных приборов") + QLatin1Char('\n') + Tr("Выполнить поиск?"));
        if (!yes || !self) return nullptr;
        // Cleared first, so that only a gauge added by this very action is taken and not one from
        // an earlier search.
        m_lastAdded = nullptr;
        RunAction(QStringLiteral("actDeviceConnect"), [this] { AddByHand(); });
        if (!self) return nullptr;
        device = m_lastAdded;
    }
    if (!device) return nullptr;
    if (Plugins().opener) Plugins().opener(device, this);
    else Log(QStringLiteral("No window opens a gauge's main dialog"));
    // Read from the QPointer after the opener has returned, so a device freed meanwhile gives
    // null.
    return device.data();
}

// Follows the manager's messages about devices. On leaving, the seat has to be remembered before
// the widget is removed, since RememberLostGauge() takes only gauges on display; an arrival then
// looks the path up among those seats.
void TfrmMain::OnDeviceEvent(int message, int code, const TOnChangeMessage& record)
{
    (void)message;
    if (code == devevent::kLeaving && record.device) {
        // Unplugged (not closed): the same gauge is taken back when it arrives again.
        if (record.kind == TOnChangeMessage::kInterface) RememberLostGauge(record.device);
        // Its widget goes before the device does.
        RemoveGaugeWidget(record.device, false);
    } else if (code == devevent::kRemoved && record.device) {
        RemoveGaugeWidget(record.device, false);
        // Freed by the manager once no script of it runs and no window holds it.
        if (!record.device->Freeing())
            if (auto manager = PeekConnectDevices()) manager->ReleaseDevice(record.device);
    }
    if (code == devevent::kArrival && record.kind == TOnChangeMessage::kInterface && !record.path.isEmpty())
        ReconnectArrived(record.path);
    if (code == devevent::kArrival || code == devevent::kLeaving || code == devevent::kRemoved) {
        UpdateActions();
        QThread::yieldCurrentThread();
        UpdateConnectedPanel();
    }
}

// ---- Closing ------------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Only step 999 sets this flag, so the first close request is always turned down below and
    // comes back as close() once everything is released.
    if (m_state.Any(kCloseAllowed)) {
        event->accept();
        return;
    }
    event->ignore();
    const auto system = GetApplicationSystem();
    // In this mode the program closes without a question.
    if (system && system->IsIdeMode()) {
        PostStep(998);
        return;
    }
    // After "no" nothing is posted, and the window stays as it was.
    if (Ask(Str(corestrings::kConfirmExit))) PostStep(998);
}

bool TfrmMain::Ask(const QString& text)
{
    // A hook answers in place of the message box, for each question asked through this method.
    if (Plugins().confirm) return Plugins().confirm(text);
    // "Нет" is the default: Enter on a stray close keeps the program.
    QMessageBox box(QMessageBox::Question, Str(corestrings::kConfirmation), text, QMessageBox::Yes | QMessageBox::No, this);
    question::Prepare(box, QMessageBox::No);
    return question::Run(box, QMessageBox::Yes) == QMessageBox::Yes;
}

// Lets go of devices, timers and the monitor and stores the layout. It runs once, from step 998 or
// from the destructor, and m_tornDown also stops reconnections that are still waiting.
void TfrmMain::TearDown()
{
    if (m_tornDown) return;
    m_tornDown = true;
    if (auto manager = PeekConnectDevices()) {
        // Unsubscribed before the gauges are released below, so that their removal does not come
        // back through OnDeviceEvent().
        if (m_subscribed) manager->Unsubscribe(this, devevent::kMessage);
        m_subscribed = false;
    }
    TConfigItemMain* main = MainSection();
    // Read before the gauges go, while the panel still has the height the user left. The floor of
    // 48 is the same as in step 2.
    if (main && m_connectedPanel->height() > 0) main->ConnectVidget()->m_height = qMax(48, m_connectedPanel->height());
    // The gauges shown here are released (disconnected and freed once nothing waits on them).
    std::vector<QPointer<TEDevice>> devices;
    for (const GaugePlace& g : m_gauges)
        if (g.widget) devices.push_back(g.device);
    // Works on a copy, since each removal changes m_gauges.
    for (const QPointer<TEDevice>& d : devices) RemoveGaugeWidget(d, true);
    // A hidden panel leaves the stored width alone, so the panel comes back as wide as it was.
    if (main && m_leftPanel->width() > 0 && LeftPanelVisible()) main->DictView()->m_width = m_leftPanel->width();
    m_clockTimer.stop();
    m_flagTimer.stop();
    m_monitor->Stop();
    // The form's place is stored only while the window is on screen; a window that was not shown
    // must not overwrite the stored one.
    if (main && isVisible()) StoreFormPlace(*main, *this);
}

// ---- Events -------------------------------------------------------------------------------------

bool TfrmMain::event(QEvent* event)
{
    // The number is above 0 only when the constructor found a locale service and it gave one;
    // otherwise no event is taken for a change of language.
    if (m_localeMessage > 0 && event->type() == QEvent::Type(m_localeMessage)) {
        Retranslate();
        return true;
    }
    return QMainWindow::event(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_searchLabel) {
            // Delayed, so that the handling of the mouse click is over before the action starts a
            // search or opens a window.
            QTimer::singleShot(100, this, [this] { m_actions.value(QStringLiteral("actDeviceConnect"))->trigger(); });
            return true;
        }
        if (watched == m_clockPane) {
            ClockClicked();
            return true;
        }
        if (watched == m_languagePane) {
            // Above the pane, its right edge at the pane's right edge.
            const QSize size = m_languagePopup->sizeHint();
            // For a pane 80 wide and a menu of 120x60 the menu's corner is at (-40, -60) in the
            // pane's coordinates: it ends at the pane's right edge and sits on its top.
            m_languagePopup->popup(m_languagePane->mapToGlobal(QPoint(m_languagePane->width() - size.width(), -size.height())));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::ClockClicked()
{
    // A known settings tool of the desktop, started with an argument list (never through a shell).
    const TClockTool tool = FindClockTool();
    // No tool found and a tool that does not start lead to the same message.
    if (tool.program.isEmpty() || !QProcess::startDetached(tool.program, tool.arguments))
        uibox::Show(uibox::Kind::Information, Tr("Настройка системных даты и времени здесь недоступна"), this);
}

void TfrmMain::ShowAbout()
{
    TSTD_AboutBox box(this);
    // The box is still built, but exec() would wait for ever where nobody can close it.
    if (OffscreenPlatform()) return;
    box.exec();
}
