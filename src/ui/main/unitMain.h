#pragma once
// TfrmMain: the program's main window. The dictionary (left), the measurement area (right), the
// connected-gauges panel (bottom right), the main menu, the status bar; the deferred start-up
// steps, the device manager's connection events, the folder watching of the Data tree, the close
// query and the tear-down.
//
// Plug-in points for the windows built elsewhere (see README.md):
//   - SetDictionary(IMainDictionary*)  the dictionary tree and its information grid;
//   - SetMeasureArea(QWidget*)         the measurement list in the "Список измерений" box;
//   - SetGaugeWidgetFactory(...)       the widget of a connected gauge in the connected panel;
//   - Action("actName")                every action, to connect a window to it;
//   - SetActionHandler("actName", fn)  replaces what an action does (also before the window exists);
//   - AddPlugin(fn)                    runs with the window once its actions and places exist.
#include "unitCore_Status.h"
#include "unitDevice_Manager_Locate.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;
class QVBoxLayout;
class QHBoxLayout;
#include "unitEmbedded_Device.h"
class TEDeviceLocateList;
class TMainFolderMonitor;
struct TOnChangeMessage;

// The dictionary as the main window sees it (the dictionary window implements it).
class IMainDictionary {
public:
    virtual ~IMainDictionary() = default;
    // The tree placed under the dictionary tool bar, and the information grid under the group box
    // (null: the place stays empty). The main window takes both as children.
    virtual QWidget* Widget() = 0;
    virtual QWidget* InfoWidget() { return nullptr; }
    // Refills the tree from the measurement database (step 4, actDictRefresh, folder changes).
    virtual void Refresh() = 0;
    virtual bool HasItems() const = 0;
    virtual bool FocusedIsDevice() const = 0;
    // actDictEdit: the names dialog for the focused device.
    virtual void EditFocused() {}
    virtual bool Ascending() const { return true; }
    virtual void SetAscending(bool ascending) { (void)ascending; }
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // State bits.
    static constexpr std::uint32_t kMeasureListShown = 0x1;
    static constexpr std::uint32_t kCounting = 0x2;
    static constexpr std::uint32_t kCountAgain = 0x4;
    static constexpr std::uint32_t kCloseAllowed = 0x80000000u;

    using TGaugeWidgetFactory = std::function<QWidget*(TEDevice* device, QWidget* parent)>;
    using TActionHandler = std::function<void(TfrmMain& window)>;
    using TPlugin = std::function<void(TfrmMain& window)>;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Plug-in points ----
    void SetDictionary(std::unique_ptr<IMainDictionary> dictionary);
    IMainDictionary* Dictionary() const { return m_dictionary.get(); }
    void SetMeasureArea(QWidget* area);
    QWidget* MeasureArea() const { return m_measureArea; }
    // The menu heading "Измерения" that the measurement list fills.
    QMenu* MeasureMenu() const { return m_measureMenu; }
    static void SetGaugeWidgetFactory(TGaugeWidgetFactory factory);
    // The choice among the connected gauges: the index of the chosen entry, negative when cancelled
    // (the device choice dialog plugs in here; without it the first gauge is taken).
    using TGaugeChooser = std::function<int(const TEDeviceLocateList& list, QWidget* parent)>;
    static void SetGaugeChooser(TGaugeChooser chooser);
    // Opens a gauge's main dialog (the gauge family's windows plug in here).
    using TGaugeDialogOpener = std::function<void(TEDevice* device, QWidget* parent)>;
    static void SetGaugeDialogOpener(TGaugeDialogOpener opener);
    static void SetActionHandler(const QString& action, TActionHandler handler);
    static void AddPlugin(TPlugin plugin);
    // Drops every handler, plug-in and the factory (tests).
    static void ResetPlugins();

    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QStringList ActionNames() const;

    // ---- Behaviour ----
    // Recomputes the enabled state of every action (after start-up steps, focus changes and
    // connection events; a dictionary calls it when its focus changes).
    void UpdateActions();
    // Re-sets the texts of the actions, menus, panes and labels in the current language.
    void Retranslate();
    // Refreshes the dictionary with the folder monitor stopped.
    void RefreshDictionary();
    int RefreshCount() const { return m_refreshCount; }
    // The deferred steps (1, 2, 4, 303, 202-204, 998, 999).
    void PostStep(int step);
    void RunStep(int step);
    // Step 303: finds the gauges present and adds a place for each; the number added.
    int SearchGauges();
    // Adds a connected gauge to the panel (registers it in the database).
    void AddGauge(TEDevice* device);
    // Working with a connected gauge (the measurement list's "Загрузить" and "Из прибора"): one of
    // the gauges the device manager holds (the device choice when there are several), or, when it
    // holds none, the gauge added by hand after "Нет подключенных приборов" / "Выполнить поиск?";
    // the gauge obtained opens its main dialog. Returns it (none when there is none or the operator
    // declined).
    TEDevice* WorkWithConnectedGauge();
    int GaugeCount() const;
    QWidget* GaugeWidget(int index) const;
    // Closes every gauge widget (their gauges are released through the device manager).
    void CloseAllGauges();
    void UpdateConnectedPanel();
    bool LeftPanelVisible() const;
    bool EmptyLabelsShown() const;
    TEStatus& State() { return m_state; }
    TMainFolderMonitor* FolderMonitor() const { return m_monitor; }
    QMenu* LanguageMenu() const { return m_languageMenu; }
    QMenu* LanguagePopup() const { return m_languagePopup; }
    QLabel* ClockPane() const { return m_clockPane; }
    QLabel* LanguagePane() const { return m_languagePane; }
    // Step 303 runs at the end of the start-up (off in tests that connect gauges themselves).
    void SetSearchOnStartup(bool on) { m_searchOnStartup = on; }
    // Whether the start-up reached step 303 (and finished it).
    bool StartupDone() const { return m_startupDone; }

    // ---- Seams ----
    // The window's Yes/No questions (closing, searching when no gauge is connected); without a hook:
    // a Yes/No box (Yes on the off-screen platforms).
    static void SetConfirmHook(std::function<bool(const QString& text)> hook);
    // Closes the splash at step 4 (the program sets it).
    static void SetSplashCloser(std::function<void()> closer);

Q_SIGNALS:
    void stepDone(int step);
    void dictionaryRefreshed();
    void gaugesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateLayout();
    void CreateStatusBar();
    void LoadShemeLibrary();
    void BuildMainMenu();
    void BuildLanguageMenus();
    void RunAction(const QString& name, const std::function<void()>& fallback);
    void OnDeviceEvent(int message, int code, const TOnChangeMessage& record);
    void RemoveGaugeWidget(TEDevice* device, bool release);
    void ShowLeftPanel(bool visible);
    void TearDown();
    void UpdateClock();
    void UpdateLanguagePane();
    void ClockClicked();
    void AddByHand();
    // A Yes/No question of the window (the confirm hook answers it when set); true for Yes.
    bool Ask(const QString& text);
    void ShowAbout();
    void RememberLostGauge(TEDevice* device);
    void ReconnectArrived(const QString& path);
    void ReconnectAttempt(const std::shared_ptr<TGaugeSeat>& seat, int left);
    void FocusGauge(TEDevice* device);

    TEStatus m_state;
    int m_pendingStep = 0;
    bool m_firstShow = true;
    bool m_searchOnStartup = true;
    bool m_startupDone = false;
    bool m_subscribed = false;
    bool m_tornDown = false;
    int m_refreshCount = 0;
    int m_localeMessage = 0;

    QHash<QString, QAction*> m_actions;
    std::unique_ptr<IMainDictionary> m_dictionary;

    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    QWidget* m_leftPanel = nullptr;
    QGroupBox* m_dictGroup = nullptr;
    QToolBar* m_dictToolbar = nullptr;
    QVBoxLayout* m_dictPlace = nullptr;
    QVBoxLayout* m_infoPlace = nullptr;
    QGroupBox* m_measureGroup = nullptr;
    QVBoxLayout* m_measurePlace = nullptr;
    QPointer<QWidget> m_measureArea;
    QWidget* m_connectedPanel = nullptr;
    QToolBar* m_connectedToolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_gaugeRow = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLabel* m_automationPane = nullptr;
    QLabel* m_clockPane = nullptr;
    QLabel* m_languagePane = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_languagePopup = nullptr;
    QMenu* m_measureMenu = nullptr;
    QMenu* m_dictPopup = nullptr;
    QString m_languagePaneKey;  // what the language pane shows now
    QTimer m_clockTimer;
    QTimer m_flagTimer;
    TMainFolderMonitor* m_monitor = nullptr;

    struct GaugePlace {
        QPointer<TEDevice> device;
        QPointer<QWidget> widget;
    };
    std::vector<GaugePlace> m_gauges;
    QPointer<TEDevice> m_lastAdded;  // the gauge AddGauge placed last
    // Gauges of the panel that left by an unplug: the same gauge arriving on the same path comes
    // back (a replug, or its restart into new firmware).
    std::vector<TGaugeSeat> m_lostGauges;
};
