#pragma once
// TMeasureDataVide_ZORV: the gauge family's measurement list. The date filter tabs (all, today, a
// day, a period), the three layouts (grid with column groups, extended grid, thumbnails), sorting by
// a column key, the background loading of each row's fields and thumbnail one row per timer tick,
// and the family's measurement actions (TZORV_Resource): show as a chart, edit, delete by retiring,
// layouts and sort order. Its layout and sort order live in "zorv.mlv" in the Data folder.
#include "unitMeasureDataVide.h"
#include "unitMeasureList_Rows.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractItemView;
class QListView;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolBar;
class TColumnGroupStrip;
class TMeasureListModel;
class TZORV_Resource;

// The message window of the list: its timer drives the background loading, one row per tick.
class TMeasureDataVide_ZORV_Window : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoadMessage = 275;
    explicit TMeasureDataVide_ZORV_Window(std::function<void()> tick, QObject* parent = nullptr);
    void Start();
    void Stop();
    bool Active() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
    bool m_inTick = false;  // a tick while one runs is skipped
};

class TMeasureDataVide_ZORV;

// Re-applies the list's texts when the language changes (subscribed to the locale service).
class TMeasureDataVide_ZORV_Locale : public QObject {
    Q_OBJECT
public:
    explicit TMeasureDataVide_ZORV_Locale(TMeasureDataVide_ZORV& view);
    ~TMeasureDataVide_ZORV_Locale() override;

protected:
    bool event(QEvent* event) override;

private:
    TMeasureDataVide_ZORV& m_view;
    int m_message = 0;
};

class TMeasureDataVide_ZORV : public TMeasureDataVide {
    Q_OBJECT
public:
    enum TVide { kGrid = 0, kExtGrid = 1, kThumbnails = 2 };
    enum TFilterMode { kFilterAll = 0, kFilterToday = 1, kFilterDay = 2, kFilterPeriod = 3 };

    // Without a database the process's one is asked; without a settings file, "zorv.mlv" in the
    // configuration's Data folder.
    explicit TMeasureDataVide_ZORV(std::shared_ptr<IApplicationDB> db = {}, const QString& settingsFile = {},
                                   QWidget* parent = nullptr);
    ~TMeasureDataVide_ZORV() override;

    QString ClassName() const override { return QStringLiteral("TMeasureDataVide_ZORV"); }
    void Make() override;
    void TearDown() override;
    void Open(const TMeasureDataVideDevice& device) override;
    void Close() override;

    // Lists the current device again (F5).
    void Reload();

    // Layout and sorting.
    int Vide() const { return m_vide; }
    void SetVide(int vide);
    int SortBy() const { return m_sortBy; }
    int SortDirect() const { return m_sortDirect; }
    // A click on a column (by key): the sort column reverses its direction, another becomes it.
    void SortByKey(int key);
    void SetSortDirect(int direct);
    void HeaderClicked(int section);

    // Date filter. SetFilter asks what its mode needs (the question, the date dialogs) and lists
    // again; false when the operator cancelled (the filter stays).
    int FilterMode() const { return m_filterMode; }
    const measurelist::TDateRange& Range() const { return m_range; }
    bool SetFilter(int mode);
    // The caption of a filter tab (modes 2 and 3 show their dates).
    QString FilterCaption(int mode) const;

    // Loading.
    bool Loading() const;
    void LoadAll();  // finishes the background loading at once (tests, the screens)

    // The rows in display order.
    int Count() const;
    const TMeasureListRow* DisplayRow(int position) const;
    QString Cell(int position, int key) const;
    int Focused() const;
    void SetFocused(int position);

    // Actions on the focused measurement.
    void ShowFocused();
    void EditFocused();
    void DeleteFocused();
    // "В другую систему": the focused measurement as a LAS 2.0 file, what log-analysis software reads,
    // or as an Excel workbook when the operator picks that kind (or a name ending in .xlsx).
    void ExportFocusedLas();
    void NotYet();
    // Recomputes the actions' enabled and checked states.
    void UpdateActions();
    // Sets every text again in the current language.
    void Retranslate();

    TZORV_Resource* Resource() const { return m_res; }
    QMenu* Menu() const { return m_menu; }
    QTableView* Grid() const { return m_grid; }
    QListView* ExtGrid() const { return m_ext; }
    QListView* Thumbnails() const { return m_thumbs; }
    QTabBar* FilterTabs() const { return m_tabs; }
    TColumnGroupStrip* GroupStrip() const { return m_strip; }
    QAbstractItemView* CurrentView() const;
    TMeasureListRows& Rows() { return *m_rows; }
    const QString& SettingsFile() const { return m_settingsFile; }
    const TMeasureDataVideDevice& Device() const { return m_device; }

    // Seams: what the view asks and opens (tests answer; unset: the operator is asked).
    struct THooks {
        std::function<bool(const QString& question)> ask;
        std::function<void(const QString& message)> inform;
        std::function<bool(QDate& day)> pickDay;
        std::function<bool(QDate& first, QDate& last)> pickPeriod;
        std::function<void(const QString& measureFile, QWidget* parent)> showChart;
        std::function<bool(TMeasureInfoMFD& info, QWidget* parent)> editInfo;
        std::function<QDate()> today;
        // The file "В другую систему" writes (empty: cancelled); by default a save dialog.
        std::function<QString(const QString& suggested, QWidget* parent)> pickExportFile;
    };
    static void SetHooks(THooks hooks);
    static THooks& Hooks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void installHandlers();
    void readSettings();
    void writeSettings() const;
    void select();
    void tick();
    void applySort();
    void updateTabs();
    int focusedRow() const;
    // The row of a measurement file, or -1 (the list may have been listed anew while a window waited).
    int rowOf(const QString& file) const;
    bool ask(const QString& question);
    void inform(const QString& message);
    QDate today() const;

    std::shared_ptr<IApplicationDB> m_db;
    QString m_settingsFile;
    std::unique_ptr<TMeasureListRows> m_rows;
    TMeasureListModel* m_model = nullptr;
    TMeasureDataVide_ZORV_Window* m_window = nullptr;
    TMeasureDataVide_ZORV_Locale* m_locale = nullptr;
    TZORV_Resource* m_res = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QToolBar* m_toolbar = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_grid = nullptr;
    TColumnGroupStrip* m_strip = nullptr;
    QWidget* m_gridPage = nullptr;
    QListView* m_ext = nullptr;
    QListView* m_thumbs = nullptr;
    bool m_made = false;
    bool m_open = false;
    bool m_changingTab = false;
    int m_loadedSinceRefresh = 0;
    TMeasureDataVideDevice m_device;
    int m_vide = kGrid;
    int m_sortBy = 1;
    int m_sortDirect = 0;
    int m_filterMode = kFilterToday;
    measurelist::TDateRange m_range;
};

// The file of the list's settings: "zorv.mlv" in the configuration's Data folder.
QString MeasureDataVideSettingsFile();
// Fills the measurement-view slot of the family's registered models with this list.
void RegisterMeasureDataVide_ZORV();
