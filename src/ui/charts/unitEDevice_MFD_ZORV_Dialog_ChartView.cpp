/*
 * Shows a stored measurement as a chart, with a sensor tree, a cursor grid and a marker list
 * around it. The constructor builds the controls, then stepCaption, stepInit, stepOpen, stepFill
 * and stepReady run one after another from the event loop; until the last sets kReady, drawing and
 * mouse input do nothing. Redraw renders the chart into m_image, and the paint box copies that
 * image and draws the cursors over it. User changes go into m_settings or m_markers, are saved at
 * once and then shown through the refresh methods. Closing asks, writes a thumbnail and stores the
 * window's placement.
 */
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"

#include "unitCore_Strings.h"

#include "unitRES_Question.h"
#include "unitChartView_Language.h"
#include "unitChartView_Texts.h"

#include "unitEDevice_MFD_ZORV_Dialog_ChartSetup.h"
#include "unitExChart_StoredMeasure.h"
#include "unitMarker_Edit.h"
#include "unitRES_controls.h"
#include "unitUI_Boxes.h"
#include "unitUI_FormPlace.h"
#include "unitWellTest_Window.h"

#include "unitCore_Process.h"
#include "unitCore_ProgramEnd.h"
#include "unitCore_SystemLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace chartview;

namespace {

// Each hook lives in a function-local static, so it is made on first use and is shared by every
// window of the process. An empty hook means the built-in dialog is used; printing has no built-in
// way, so without this hook actPrint stays disabled.
TfrmEDevice_MFD_ZORV_Dialog_ChartView::PrintHook& printHook()
{
    static TfrmEDevice_MFD_ZORV_Dialog_ChartView::PrintHook hook;
    return hook;
}
TfrmEDevice_MFD_ZORV_Dialog_ChartView::AskHook& askHook()
{
    static TfrmEDevice_MFD_ZORV_Dialog_ChartView::AskHook hook;
    return hook;
}
TfrmEDevice_MFD_ZORV_Dialog_ChartView::MarkerEditHook& markerHook()
{
    static TfrmEDevice_MFD_ZORV_Dialog_ChartView::MarkerEditHook hook;
    return hook;
}
TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetupHook& setupHook()
{
    static TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetupHook hook;
    return hook;
}
// Milliseconds that writeThumbnail waits before it draws the picture; 0 means no wait.
int& thumbnailDelay()
{
    static int ms = 500;
    return ms;
}

// These ids go to the logged error and tell which opening step failed: the first stands for
// opening the measurement, the second for filling the chart.
const QString kOpenFailedId = QStringLiteral("{3CE71688-E9F8-4A47-9717-07F95660B08C}");
const QString kFillFailedId = QStringLiteral("{0A043DDD-EFA1-4284-AFF7-02F1147E59CF}");
constexpr int kTreeColumn = 18;
constexpr TColorRef kRootColor = 0xF48542;
constexpr std::uint32_t kLogCode = 0x80060001;  // the chart window's log lines

// Tree item roles.
constexpr int kRoleKind = Qt::UserRole + 1;  // chartitem kind, 0 for the details node

}  // namespace

// The paint box: shows the chart's image, the cross-hair and the two cursor slots, and hands its
// mouse and wheel events to the window.
class TChartPaintBox : public QWidget {
public:
    explicit TChartPaintBox(TfrmEDevice_MFD_ZORV_Dialog_ChartView* owner) : QWidget(owner), m_owner(owner)
    {
        // Move events must come without a pressed button too, because the cross-hair and the
        // cursor readouts follow the bare mouse.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(320, 240);
        // Qt does not clear the background before paintEvent, so the paint event has to cover the
        // widget itself: with the image, which PaintBoxResized keeps at the widget's size, or with
        // white.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Not owned: it points to the window's m_image. The window assigns a new QImage to that member
    // on a resize, so the address stays good.
    QImage* image = nullptr;
    // The zoom rectangle being dragged, in widget pixels; a null rectangle means none. It runs
    // from the press point to the mouse, so its width or height can be negative until it is
    // normalized for drawing.
    QRect zoomRect;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (image && !image->isNull()) p.drawImage(0, 0, *image);
        else p.fillRect(rect(), Qt::white);
        TExChart& chart = m_owner->Chart();
        if (!m_owner->IsReady()) return;
        // The two cursor slots: solid lines across the plot.
        const auto& c = m_owner->Cursors();
        const TChartRect area = chart.CrossHair.Area;
        int n = 0;
        for (TChartTime t : {c.Slot1, c.Slot2}) {
            // Counted before the test below, so the second slot keeps its number 2 and its red
            // colour when the first one is unset or scrolled out of view.
            ++n;
            // Time 0 stands for an unset slot. A slot outside the visible time window is skipped,
            // as its pixel would lie outside the plot.
            if (t == 0 || !chart.Window.Contains(t)) continue;
            const int pos = chart.TimeToPixel(t);
            p.setPen(QPen(n == 1 ? QColor(0, 140, 0) : QColor(200, 0, 0), 1, Qt::SolidLine));
            // With direction 0 time runs from left to right, so a moment is a vertical line;
            // otherwise time runs along the height and the line is horizontal.
            if (chart.Direction() == 0) p.drawLine(pos, area.Top, pos, area.Bottom - 1);
            else p.drawLine(area.Left, pos, area.Right - 1, pos);
            p.drawText(chart.Direction() == 0 ? QPoint(pos + 3, area.Top + 12) : QPoint(area.Left + 3, pos - 3),
                       QString::number(n));
        }
        if (chart.CrossHair.Shown) chart.CrossHair.Draw(p, chart.Direction());
        if (!zoomRect.isNull()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(zoomRect.normalized());
        }
    }
    void resizeEvent(QResizeEvent*) override { m_owner->PaintBoxResized(size()); }
    void mousePressEvent(QMouseEvent* e) override { m_owner->MousePress(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->MouseMoveTo(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_owner->MouseRelease(e->position().toPoint(), e->button()); }
    void leaveEvent(QEvent*) override { m_owner->MouseLeave(); }
    void wheelEvent(QWheelEvent* e) override
    {
        m_owner->WheelTurn(e->position().toPoint(), e->angleDelta().y(), e->modifiers());
        // An accepted wheel event is not passed on to the parent widgets.
        e->accept();
    }

private:
    TfrmEDevice_MFD_ZORV_Dialog_ChartView* m_owner;
};

// ---------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetPrintHook(PrintHook hook) { printHook() = std::move(hook); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetAskHook(AskHook hook) { askHook() = std::move(hook); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetMarkerEditHook(MarkerEditHook hook) { markerHook() = std::move(hook); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetSetupHook(SetupHook hook) { setupHook() = std::move(hook); }
// A negative delay is taken as 0: SetThumbnailDelay(-10) switches the wait off.
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetThumbnailDelay(int ms) { thumbnailDelay() = std::max(0, ms); }

// Runs the window modally and returns when it has closed. With WA_DeleteOnClose the window is
// deleted as part of closing, so w must not be used after exec.
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::Open(const QString& measureFile, QWidget* parent)
{
    auto* w = new TfrmEDevice_MFD_ZORV_Dialog_ChartView(measureFile, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->exec();
}

TfrmEDevice_MFD_ZORV_Dialog_ChartView::TfrmEDevice_MFD_ZORV_Dialog_ChartView(const QString& measureFile, QWidget* parent,
                                                                           const QString& settingsFile)
    : QDialog(parent), m_measureFile(measureFile), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_ChartView"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_files = CompanionsOf(measureFile);
    // Loaded before buildUi, which reads the width and visibility of the side panel and the
    // visibility of the marker panel from the settings.
    LoadChartViewSettings(m_settings, m_settingsFile);
    // Has to exist before buildUi, as makeAction and the menus register their captions with it.
    // The callback sets again the texts that are put together by hand.
    m_texts = new TChartTextKeeper(this, [this] { retranslate(); });
    buildUi();
    resize(1200, 800);
    PrepareForm(this);
    // The placement kept in the settings (centred on the screen the first time).
    TConfigItem_FormPlace place(QStringLiteral("Form"));
    if (!m_settings.FormPlace.isEmpty()) place.SetPlace(m_settings.FormPlace);
    ApplyFormPlace(place, *this, false);
    // The opening steps, each posting the next.
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepCaption);
}

TfrmEDevice_MFD_ZORV_Dialog_ChartView::~TfrmEDevice_MFD_ZORV_Dialog_ChartView()
{
    // The chart's sensors are fed by the sets; drop the sets after the chart no longer draws.
    m_chart.Attach(nullptr);
}

// Makes an action, registers its caption and stores it in m_actions under its name. The name is
// the key for all later lookups, so a renamed action must be renamed in updateActions, endPlacing
// and the blink timer as well. A negative image number means no icon.
QAction* TfrmEDevice_MFD_ZORV_Dialog_ChartView::makeAction(const char* name, const char* caption, int image,
                                                         void (TfrmEDevice_MFD_ZORV_Dialog_ChartView::*slot)())
{
    auto* a = new QAction(this);
    m_texts->Keep(a, caption);
    a->setObjectName(QLatin1String(name));
    if (image >= 0) a->setIcon(ActionIcon(image));
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    m_actions.insert(QLatin1String(name), a);
    // Adding the action to the window itself makes its shortcut work independently of the menu and
    // the tool bar.
    addAction(a);
    return a;
}

// Gives null for a name that makeAction has not registered. updateActions uses the result
// directly, so its names must match those in buildUi.
QAction* TfrmEDevice_MFD_ZORV_Dialog_ChartView::Action(const QString& name) const { return m_actions.value(name); }
QWidget* TfrmEDevice_MFD_ZORV_Dialog_ChartView::PaintBox() const { return m_paintBox; }

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::buildUi()
{
    using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;
    QAction* setup = makeAction("actSetup", "Настройка графика", 240, &W::actSetup);
    QAction* print = makeAction("actPrint", "Печать графика", 1648, &W::actPrint);
    print->setShortcut(QKeySequence::Print);
    QAction* close = makeAction("actClose", "Закончить работу", 45, &W::actClose);
    QAction* showDate = makeAction("actShowDate", "Показать дату", -1, &W::actShowDate);
    QAction* showTime = makeAction("actShowTime", "Показать время", -1, &W::actShowTime);
    QAction* showGrid = makeAction("actShowGrid", "Показать сетку", -1, &W::actShowGrid);
    QAction* showMarker = makeAction("actShowMarker", "Показать маркеры", -1, &W::actShowMarker);
    // Qt flips a checkable action before its slot runs. The slot then changes the setting, and the
    // check mark is set again from that setting, so the setting decides what is shown.
    for (QAction* a : {showDate, showTime, showGrid, showMarker}) a->setCheckable(true);
    QAction* refresh = makeAction("actRefresh", "Обновить", 1126, &W::actRefresh);
    refresh->setShortcut(QKeySequence::Refresh);
    QAction* rotate = makeAction("actRotate", "Повернуть", 1166, &W::actRotate);
    QAction* expand = makeAction("actScaleExpand", "Показать все", 1123, &W::actScaleExpand);
    QAction* align = makeAction("actAlignToHour", "Выравнивать по часам", -1, &W::actAlignToHour);
    align->setCheckable(true);
    QAction* zoomIn = makeAction("actScaleZoomIn", "Уменьшить", 633, &W::actScaleZoomIn);
    QAction* zoomOut = makeAction("actScaleZoomOut", "Увеличить", 634, &W::actScaleZoomOut);
    QAction* home = makeAction("actScrollHome", "Перейти в начало графика", 1157, &W::actScrollHome);
    QAction* prev = makeAction("actScrollPrev", "Назад", 1331, &W::actScrollPrev);
    QAction* next = makeAction("actScrollNext", "Вперед", 41, &W::actScrollNext);
    QAction* end = makeAction("actScrollEnd", "Перейти в конец графика", 1158, &W::actScrollEnd);
    QAction* whole = makeAction("actWholeMeasurement", "Все данные", 191, &W::actWholeMeasurement);
    QAction* mAdd = makeAction("actMarkerAdd", "Добавить диапазон", 239, &W::actMarkerAdd);
    QAction* mEdit = makeAction("actMarkerEdit", "Изменить диапазон", 240, &W::actMarkerEdit);
    QAction* mDel = makeAction("actMarkerDelete", "Удалить диапазон", 241, &W::actMarkerDelete);
    mDel->setShortcut(QKeySequence::Delete);
    QAction* mShow = makeAction("actMarkerShow", "Показать диапазон", 242, &W::actMarkerShow);
    QAction* m1 = makeAction("actMarker1", "Начало диапазона\nМаркер", 1333, &W::actMarker1);
    QAction* m2 = makeAction("actMarker2", "Конец диапазона", 1327, &W::actMarker2);
    QAction* wellTest = makeAction("actWellTest", "Анализ КВД/КПД", 539, &W::actWellTest);

    auto* menuBar = new QMenuBar(this);
    QMenu* chartMenu = m_texts->Kept(menuBar->addMenu(QString()), "График");
    chartMenu->addActions({refresh, whole, rotate, setup});
    chartMenu->addSeparator();
    chartMenu->addActions({print});
    chartMenu->addSeparator();
    chartMenu->addAction(close);
    QMenu* navMenu = m_texts->Kept(menuBar->addMenu(QString()), "Перемещение");
    navMenu->addActions({home, prev, next, end});
    navMenu->addSeparator();
    navMenu->addActions({zoomIn, zoomOut, expand, align});
    QMenu* elemMenu = m_texts->Kept(menuBar->addMenu(QString()), "Элементы");
    elemMenu->addActions({showDate, showTime, showGrid, showMarker});
    QMenu* markMenu = m_texts->Kept(menuBar->addMenu(QString()), "Маркеры");
    markMenu->addActions({m1, m2});
    markMenu->addSeparator();
    markMenu->addActions({mAdd, mEdit, mDel, mShow});
    markMenu->addSeparator();
    markMenu->addAction(wellTest);

    auto* tools = new QToolBar(this);
    tools->setIconSize(QSize(16, 16));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->addActions({refresh, whole});
    // An operator once took a 48-hour measurement for a 24-hour one: the window says how much of
    // it the first day's filter shows.
    m_filterNote = new QLabel(tools);
    m_filterNote->setObjectName(QStringLiteral("FilterNote"));
    m_filterNote->setContentsMargins(4, 0, 8, 0);
    // The tool bar wraps the label in an action. Its visibility has to be changed through this
    // action, since showing or hiding the label itself has no effect in a QToolBar.
    m_filterNoteAction = tools->addWidget(m_filterNote);
    m_filterNoteAction->setVisible(false);
    tools->addSeparator();
    tools->addActions({home, prev, next, end});
    tools->addSeparator();
    tools->addActions({zoomIn, zoomOut, expand});
    tools->addSeparator();
    tools->addActions({m1, m2, mAdd, wellTest});
    tools->addSeparator();
    tools->addActions({rotate, setup, print});

    // The sensor tree (DictView) over the cursor grid, beside the chart; the marker navigator under it.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("DictView"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    // The caption in column 0 takes the free width, while the three narrow columns keep theirs.
    // With the last section stretched, the colour column would grow instead.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) {
        m_tree->header()->setSectionResizeMode(c, QHeaderView::Fixed);
        m_tree->setColumnWidth(c, kTreeColumn);
    }
    m_tree->setIconSize(QSize(9, 9));
    // A click on column 1 switches the sensor's visibility, on column 2 its points, and on column
    // 3 it asks for a colour; column 0 changes nothing here. The root and the details nodes have
    // no sensor and are left at once. The check marks are not read: refreshTree sets them from the
    // sensor afterwards.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        TExChartSensor* s = sensorOfItem(item);
        if (!s) return;
        if (column == 1) s->SetVisible(!s->Visible());
        else if (column == 2) s->SetFlag(sensorflag::ShowPoint, !s->Has(sensorflag::ShowPoint));
        else if (column == 3) {
            const QColor c = QColorDialog::getColor(ToQColor(s->Color), this);
            if (!c.isValid()) return;
            // The line and its points take the same colour.
            s->Color = s->PointColor = FromQColor(c);
        } else
            return;
        // The change goes into the settings as well, because ApplySensors sets the sensors from
        // them again in rebuildChart and stepReady; a change made on the sensor alone would be
        // lost there.
        StoreSensor(m_settings, *s);
        saveSettings();
        refreshTree();
        Redraw();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        TExChartSensor* s = sensorOfItem(item);
        if (!s) return;
        // The flag is cleared on every sensor first, so choosing a tree node leaves one sensor
        // selected. The selection is not written to the settings.
        for (int k = 0; k < m_chart.Sensors.Count(); ++k) m_chart.Sensors.Item(k)->SetFlag(sensorflag::Selected, false);
        s->SetFlag(sensorflag::Selected, true);
        Redraw();
    });

    m_cursorGrid = new QTableWidget(3, 2, this);
    m_cursorGrid->setObjectName(QStringLiteral("CursorGrid"));
    m_cursorGrid->horizontalHeader()->hide();
    m_cursorGrid->verticalHeader()->hide();
    m_cursorGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cursorGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // The rows are the time under the mouse, slot 1 and slot 2. The items are made here once, and
    // refreshCursorGrid later changes just their texts, so they must exist before it runs.
    for (int r = 0; r < 3; ++r) {
        m_cursorGrid->setItem(r, 0, new QTableWidgetItem);
        m_cursorGrid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("---")));
    }
    // The marker grid does not exist yet, so this call captions the cursor grid alone; the second
    // call, after the marker grid is made, sets its header.
    gridCaptions();
    m_cursorGrid->horizontalHeader()->setStretchLastSection(true);
    m_cursorGrid->setFixedHeight(m_cursorGrid->rowHeight(0) * 3 + 4);

    m_markerGrid = new QTableWidget(0, 3, this);
    m_markerGrid->setObjectName(QStringLiteral("MarkerGrid"));
    m_markerGrid->verticalHeader()->hide();
    gridCaptions();
    m_markerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_markerGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_markerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_markerGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Wide enough for two full date and time stamps, the begin and the end of an interval, plus 16
    // pixels of margin.
    m_markerGrid->setColumnWidth(1, 2 * m_markerGrid->fontMetrics().horizontalAdvance(QStringLiteral("99/99/9999 99:99:99.999")) + 16);
    m_markerGrid->setColumnWidth(2, 70);
    // Runs for changes made by code too, so refreshMarkers raises m_fillingMarkers while it fills
    // the grid. Without that guard each check mark it sets would be handled as a user's click.
    connect(m_markerGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_fillingMarkers || item->column() != 2) return;
        TMarkerItem* m = m_markers.Get(item->row());
        if (!m) return;
        const bool on = item->checkState() == Qt::Checked;
        if (on == m->Data.Shown()) return;
        // The exclusive or turns the flag over. It gives the wanted state because equal states
        // have already returned above.
        m->Data.Status ^= markerstatus::Shown;
        saveMarkers();
        refreshMarkers();
    });
    connect(m_markerGrid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_fillingMarkers) return;
        TMarkerItem* m = m_markers.Get(SelectedMarker());
        // A hidden marker does not become the current one in the bar, since Redraw drops a current
        // marker that is not among those shown.
        if (m && m->Data.Shown()) m_markerBar->SetCurrent(&m->Data);
        updateActions();
        Redraw();
    });
    connect(m_markerGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { actMarkerShow(); });

    m_paintBox = new TChartPaintBox(this);
    m_paintBox->setObjectName(QStringLiteral("PaintBox"));
    m_paintBox->image = &m_image;

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_texts->Kept(new QLabel(left), "Элементы графика"));
    leftLayout->addWidget(m_tree, 1);
    leftLayout->addWidget(m_texts->Kept(new QLabel(left), "Курсор"));
    leftLayout->addWidget(m_cursorGrid);

    m_markerPanel = new QWidget(this);
    auto* markerLayout = new QVBoxLayout(m_markerPanel);
    markerLayout->setContentsMargins(0, 0, 0, 0);
    markerLayout->addWidget(m_texts->Kept(new QLabel(m_markerPanel), "Маркеры"));
    markerLayout->addWidget(m_markerGrid);

    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_paintBox);
    right->addWidget(m_markerPanel);
    right->setStretchFactor(0, 5);
    right->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    // The side panel takes the width that saveSettings kept, or 280 pixels when none is stored.
    split->setSizes({m_settings.DictView.Size > 0 ? m_settings.DictView.Size : 280, 920});
    left->setVisible(m_settings.DictView.Visible);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(menuBar);
    layout->addWidget(tools);
    layout->addWidget(split, 1);

    // The tool bar's groups carry their panels' captions; refresh, all data and print show their
    // texts beside the pictures (print as "Печать", its menu entry says more).
    const std::pair<QAction*, const char*> panels[] = {
        {home, "Перемещение"}, {zoomIn, "Масштаб"}, {m1, "Маркеры"}, {rotate, "Параметры"}, {print, "Отчеты"}};
    for (const auto& [first, caption] : panels) {
        // The print button follows rotate and setup without a gap, so its group needs a separator
        // of its own; the other groups got theirs when the tool bar was filled.
        if (first == print) tools->insertSeparator(print);
        auto* label = m_texts->Kept(new QLabel(tools), caption);
        label->setObjectName(QStringLiteral("PanelCaption"));
        label->setContentsMargins(2, 0, 4, 0);
        label->setEnabled(false);  // drawn as a caption, not as a value
        tools->insertWidget(first, label);
    }
    // Set after the caption, which is longer. The menu shows the action's text, while the tool
    // button shows this short one.
    print->setIconText(ChartViewText("Печать"));
    for (QAction* a : {refresh, whole, print})
        if (auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(a))) button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(500);
    // Every half second the icon of the slot being placed changes between picture 1124 and its
    // own, 1327 for slot 2 or 1333 for slot 1. endPlacing puts the own pictures back, so the
    // numbers here, there and in buildUi must agree.
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blink = !m_blink;
        QAction* a = Action(m_cursors.Placing == 2 ? QStringLiteral("actMarker2") : QStringLiteral("actMarker1"));
        a->setIcon(ActionIcon(m_blink ? 1124 : (m_cursors.Placing == 2 ? 1327 : 1333)));
    });
    showMarker->setChecked(m_settings.Navigate.Visible);
    m_markerPanel->setVisible(m_settings.Navigate.Visible);
    // Comes last, since it looks up the actions by name and asks the marker grid for its
    // selection. The chart is not ready yet, so this first call leaves the navigation disabled.
    updateActions();
}

// Opening --------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepCaption()
{
    m_texts->Keep(this, "Просмотр графика");
    // A zero timer goes through the event loop, so the window can paint itself between the steps.
    // A step still waiting is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepInit);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepInit()
{
    // The chart takes ownership of the layer. m_markerBar is a plain pointer to it, valid as long
    // as the chart keeps this layer, so it has to be taken before the move.
    auto layer = std::make_unique<TExChartMarkerList>();
    m_markerBar = layer.get();
    m_chart.SetMarkerLayer(std::move(layer));
    m_view = TChartViewSensors{};
    m_chart.Sensors.Clear();
    ApplyChart(m_chart, m_settings, m_markerBar);
    m_view.Create(m_chart);
    ApplySensors(m_chart, m_settings);
    // Makes the image and attaches it if no resize event has done so yet. The chart is not ready,
    // so nothing is rendered here.
    PaintBoxResized(m_paintBox->size());
    // Markers whose times cannot be held are left out of the list; the log keeps a trace of them.
    if (const int leftOut = m_markers.Load(m_files.Marker))
        if (auto log = GetSystemLog())
            log->Write(kLogCode, QStringLiteral("Markers %1: %2 left out (time out of range)").arg(m_files.Marker).arg(leftOut));
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepOpen);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::failOpen(const QString& placeId, int code)
{
    // Tells actWholeMeasurement, which calls the steps directly, to stop after a failed one.
    m_openFailed = true;
    const QString text = ChartViewText("Ошибка в работе") + QLatin1Char('\n') +
                         ChartViewText("Измерение повреждено или не содержит данных") + QLatin1Char('\n') +
                         ChartViewText("Код: ") + QString::number(code);
    uibox::ShowLoggedError(text, placeId, this);
    // Set before close(), so that closeEvent accepts at once: no question, no thumbnail and no
    // saving of settings for a chart that did not open.
    m_status |= kClosing;
    close();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepOpen()
{
    m_sets.Clear();
    auto set = std::make_unique<TChartSet_MFD_ZORV>(m_measureFile);
    // An opener that was set from outside comes first; otherwise the stored measurement is opened.
    set->Opener = ChartMeasurementOpener() ? ChartMeasurementOpener() : TChartMeasurementOpener(OpenStoredMeasurement);
    // The set asks through this callback for the chart sensor that belongs to a master, a raw flag
    // and an input. It is put in place before Open and Fill are called.
    set->OnSensor = [this](std::uint32_t master, bool raw, int input) { return m_view.Request(master, raw, input); };
    // A filter of 0 seconds means the whole measurement; updateFilterNote treats 0 as no filter
    // too.
    if (m_whole) set->TimeFilterSeconds = 0;
    m_set = set.get();
    const int code = m_set->Open();
    if (code != 0) {
        // The set still belongs to the local pointer and dies when this method returns, so m_set
        // must not keep its address. It is cleared before the error box, which runs an event loop
        // of its own.
        m_set = nullptr;
        failOpen(kOpenFailedId, code);
        return;
    }
    m_sets.Add(std::move(set));
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepFill);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepFill()
{
    // Without a set the step fails with its own code, in the same way as a set that cannot be
    // filled.
    const int code = m_set ? m_set->Fill() : chartsetcode::kNotOpened;
    if (code != 0) {
        failOpen(kFillFailedId, code);
        return;
    }
    m_set->ReleaseSeriesData();
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepReady);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::stepReady()
{
    // Filling shows every fed sensor; the configuration decides, and sensors without points stay out.
    ApplySensors(m_chart, m_settings);
    for (int i = 0; i < m_chart.Sensors.Count(); ++i)
        if (m_chart.Sensors.Item(i)->PointCount() == 0) m_chart.Sensors.Item(i)->SetVisible(false);
    buildTree();
    refreshCursorGrid();
    refreshMarkers();
    // The range of the data is worked out before the view is reset, so the view starts from the
    // points just filled in.
    m_chart.RecalcDataRange();
    m_chart.ResetView();
    // From here on Redraw renders and the mouse handlers work. The flag comes after the tree, the
    // grids and the data range are prepared; the Redraw inside refreshMarkers above did no more
    // than repaint the box.
    m_status |= kReady;
    updateFilterNote();
    updateActions();
    Redraw();
}

// Says in the tool bar how much of the measurement the time filter lets through, and hides the
// note when nothing was left out or the whole measurement is shown.
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::updateFilterNote()
{
    QString text;
    const IChartMeasurement* m = m_set ? m_set->Measurement() : nullptr;
    if (!m_whole && m && m_set->PointsLeftOut > 0 && m_set->TimeFilterSeconds > 0) {
        // Whole hours are written without decimals, others with one: 24 gives "24" and 1.5 gives
        // "1.5".
        const auto hours = [](double h) { return QString::number(h, 'f', h == std::floor(h) ? 0 : 1); };
        const double shown = double(m_set->TimeFilterSeconds) / 3600.0;
        // StoredEnd is in milliseconds and OnTime in seconds, hence the division by 1000. The
        // hours are rounded up: a record of 171000 s is 47.5 h and counts as 48, so with a filter
        // of 86400 s the note names 24 of 48 hours.
        const double stored = std::ceil(double(m_set->StoredEnd / 1000 - std::int64_t(m->OnTime())) / 3600.0);
        // The larger value is taken as the total, so the note cannot name a total smaller than the
        // part shown.
        text = ChartViewText("показаны первые %1 ч из %2").arg(hours(shown), hours(std::max(stored, shown)));
    }
    m_filterNote->setText(text);
    m_filterNoteAction->setVisible(!text.isEmpty());
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::rebuildChart()
{
    // Sections, sensors and colours again from the settings; the points stay with their sensors.
    ApplyChart(m_chart, m_settings, m_markerBar);
    ApplySensors(m_chart, m_settings);
    // ApplySensors has just set the visibility from the settings, so sensors without points are
    // hidden again, as in stepReady.
    for (int i = 0; i < m_chart.Sensors.Count(); ++i)
        if (m_chart.Sensors.Item(i)->PointCount() == 0) m_chart.Sensors.Item(i)->SetVisible(false);
    refreshTree();
    updateActions();
    Redraw();
}

// Drawing ---------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::PaintBoxResized(const QSize& size)
{
    // An empty size keeps the old image and leaves the chart attached to it.
    if (size.isEmpty()) return;
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        // The image was replaced by one of another size, so the chart has to be attached again
        // before the next Render. Until then the new image is plain white.
        m_chart.Attach(&m_image);
    }
    if (IsReady()) Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::Redraw()
{
    if (!IsReady() || m_image.isNull()) {
        if (m_paintBox) m_paintBox->update();
        return;
    }
    // The list is built anew on each call and holds addresses inside m_markers. After markers are
    // added, deleted, shown or hidden, a Redraw is therefore needed before the bar's list matches
    // them again.
    std::vector<const TMarkerData*> shown;
    for (int i = 0; i < m_markers.Count(); ++i)
        if (m_markers.Get(i)->Data.Shown()) shown.push_back(&m_markers.Get(i)->Data);
    m_markerBar->SetMarkers(std::move(shown));
    if (m_markerBar->Current()) {
        // The current marker is looked up by address among those shown; one that was hidden or is
        // gone loses its place as the current one.
        bool alive = false;
        for (const TMarkerData* d : m_markerBar->Markers()) alive = alive || d == m_markerBar->Current();
        if (!alive) m_markerBar->ClearCurrent();
    }
    m_chart.Render();
    m_paintBox->update();
}

// Tree and grids ---------------------------------------------------------------------------------------
TExChartSensor* TfrmEDevice_MFD_ZORV_Dialog_ChartView::sensorOfItem(QTreeWidgetItem* item) const
{
    // The map holds just the nodes made for a sensor, so the root, the details node and its
    // children give null.
    return item ? m_itemSensors.value(item) : nullptr;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::gridCaptions()
{
    const QStringList labels{ChartViewText("Время"), ChartViewText("Маркер 1"), ChartViewText("Маркер 2")};
    int widest = 0;
    for (int r = 0; r < 3; ++r) {
        if (QTableWidgetItem* item = m_cursorGrid->item(r, 0)) item->setText(labels[r]);
        widest = std::max(widest, m_cursorGrid->fontMetrics().horizontalAdvance(labels[r]));
    }
    // The width follows the widest caption in the present language, plus 16 pixels.
    m_cursorGrid->setColumnWidth(0, widest + 16);
    if (m_markerGrid)
        m_markerGrid->setHorizontalHeaderLabels({ChartViewText("Наименование"), ChartViewText("Интервал"), ChartViewText("Показать")});
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::retranslate()
{
    gridCaptions();
    // The short text of the print button is not kept by m_texts, which knows the longer menu
    // caption, so it is set by hand here.
    if (QAction* print = Action(QStringLiteral("actPrint"))) print->setIconText(ChartViewText("Печать"));
    // The tree's captions come from the set's items, made in the language of the moment they were.
    if (m_set && !m_set->Items.empty() && m_set->Measurement()) {
        // The first item is taken as the root. Its texts are replaced before buildTree makes all
        // nodes again from the set's items.
        TExChartSetItem& root = m_set->Items[0];
        root.Text[0] = m_set->Measurement()->DeviceName() + ChartViewText(" № ") + m_set->Measurement()->DeviceNumber();
        root.Text[1] = ChartViewText("Время");
        buildTree();
    }
    refreshMarkers();
    refreshCursorGrid();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::buildTree()
{
    m_tree->clear();
    m_itemSensors.clear();
    if (!m_set) return;
    // One entry for each set item, under the same index, so Parent can be used to find the
    // parent's node: an item with Parent 2 goes under nodes[2].
    std::vector<QTreeWidgetItem*> nodes(m_set->Items.size(), nullptr);
    for (size_t i = 0; i < m_set->Items.size(); ++i) {
        const TExChartSetItem& it = m_set->Items[i];
        QTreeWidgetItem* node = nullptr;
        if (it.Kind == chartitem::Root) {
            node = new QTreeWidgetItem(m_tree);
            node->setText(0, it.Text[0]);
            QFont f = node->font(0);
            f.setBold(true);
            node->setFont(0, f);
            node->setForeground(0, ToQColor(kRootColor));
            node->setFlags(node->flags() & ~Qt::ItemIsSelectable);
        } else {
            QTreeWidgetItem* parent = it.Parent >= 0 ? nodes[size_t(it.Parent)] : nullptr;
            // Items must come after their parent. An item whose parent has no node yet, or that
            // names none, is left out, and so are its own children.
            if (!parent) continue;
            node = new QTreeWidgetItem(parent);
            // refreshTree reads the sensor of each node in this map without a test, so an item
            // other than the root needs its ChartSensor set.
            m_itemSensors.insert(node, it.ChartSensor);
            if (it.Kind == chartitem::Sensor) {
                // The details node first.
                auto* details = new QTreeWidgetItem(node);
                details->setData(0, kRoleKind, 0);
                details->setText(0, ChartViewText("Датчик : ") + it.KindCaption);
                auto* type = new QTreeWidgetItem(details);
                type->setText(0, ChartViewText("Тип : ") + it.KindCaption);
                auto* count = new QTreeWidgetItem(details);
                count->setText(0, ChartViewText("Измерений : ") + QString::number(it.ChartSensor->PointCount()));
            }
        }
        node->setData(0, kRoleKind, it.Kind);
        node->setSizeHint(0, QSize(0, 23));
        nodes[i] = node;
    }
    // Opens the root alone, so the details of each sensor start folded.
    m_tree->expandToDepth(0);
    refreshTree();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::refreshTree()
{
    // The readings at the cursor apply when the mouse is on the time axis and its time lies within
    // the data; outside, the node text is made without them.
    const bool inData = m_chart.AxisTime.CursorInside && m_chart.DataRange.Contains(m_chart.AxisTime.CursorTime);
    for (auto it = m_itemSensors.cbegin(); it != m_itemSensors.cend(); ++it) {
        QTreeWidgetItem* node = it.key();
        const TExChartSensor* s = it.value();
        const bool raw = node->data(0, kRoleKind).toInt() == chartitem::RawSensor;
        node->setText(0, SensorNodeText(*s, inData, raw));
        node->setCheckState(1, s->Visible() ? Qt::Checked : Qt::Unchecked);
        node->setCheckState(2, s->Has(sensorflag::ShowPoint) ? Qt::Checked : Qt::Unchecked);
        QPixmap square(9, 9);
        square.fill(ToQColor(s->Color));
        node->setIcon(3, QIcon(square));
    }
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::refreshCursorGrid()
{
    const bool valid = m_chart.AxisTime.CursorInside && m_chart.AxisTime.CursorTime != 0;
    m_cursorGrid->item(0, 1)->setText(CursorTimeText(m_chart.AxisTime.CursorTime, valid));
    m_cursorGrid->item(1, 1)->setText(SlotText(m_cursors.Slot1));
    m_cursorGrid->item(2, 1)->setText(SlotText(m_cursors.Slot2));
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::refreshMarkers()
{
    // Kept because the rows are filled again below; the selection is put back by row number, if
    // that row still exists.
    const int selected = SelectedMarker();
    m_fillingMarkers = true;
    m_markerGrid->setRowCount(m_markers.Count());
    for (int i = 0; i < m_markers.Count(); ++i) {
        const TMarkerData& d = m_markers.Get(i)->Data;
        m_markerGrid->setItem(i, 0, new QTableWidgetItem(d.Name));
        m_markerGrid->setItem(i, 1, new QTableWidgetItem(MarkerTimeText(d)));
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(d.Shown() ? Qt::Checked : Qt::Unchecked);
        m_markerGrid->setItem(i, 2, check);
    }
    if (selected >= 0 && selected < m_markers.Count()) m_markerGrid->selectRow(selected);
    // Lowered after the selection is restored, so selectRow does not set off the selection
    // handler. The actions and the chart are then updated once, below.
    m_fillingMarkers = false;
    updateActions();
    Redraw();
}

int TfrmEDevice_MFD_ZORV_Dialog_ChartView::SelectedMarker() const
{
    // A grid row is also the index in m_markers, since refreshMarkers fills the rows in list
    // order. Without a selection the result is -1, which callers pass to Get and then test for
    // null.
    const auto rows = m_markerGrid->selectionModel() ? m_markerGrid->selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::SelectMarker(int row)
{
    if (row < 0) m_markerGrid->clearSelection();
    else m_markerGrid->selectRow(row);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::updateActions()
{
    const TActionState s = Actions(IsReady(), m_cursors, m_markers.Count(), SelectedMarker());
    for (const char* name : {"actSetup", "actRefresh", "actRotate", "actScaleExpand", "actAlignToHour", "actScaleZoomIn",
                             "actScaleZoomOut", "actScrollHome", "actScrollPrev", "actScrollNext", "actScrollEnd",
                             "actShowDate", "actShowTime", "actShowGrid", "actWholeMeasurement"})
        Action(QLatin1String(name))->setEnabled(s.Navigate);
    // Must follow the loop above, which enables this action by the navigation state alone. Once
    // the whole measurement is loaded there is nothing more to load.
    Action(QStringLiteral("actWholeMeasurement"))->setEnabled(s.Navigate && !m_whole);
    Action(QStringLiteral("actPrint"))->setEnabled(s.Navigate && bool(printHook()));
    Action(QStringLiteral("actMarker1"))->setEnabled(s.Marker1);
    Action(QStringLiteral("actMarker2"))->setEnabled(s.Marker2);
    Action(QStringLiteral("actMarkerAdd"))->setEnabled(s.MarkerAdd && IsReady());
    Action(QStringLiteral("actMarkerEdit"))->setEnabled(s.MarkerEdit);
    Action(QStringLiteral("actMarkerDelete"))->setEnabled(s.MarkerDelete);
    Action(QStringLiteral("actMarkerShow"))->setEnabled(s.MarkerShow);
    // The well-test analysis needs a period: the selected marker has an end after its begin.
    const TMarkerItem* selected = m_markers.Get(SelectedMarker());
    Action(QStringLiteral("actWellTest"))->setEnabled(IsReady() && selected && selected->Data.End > selected->Data.Begin);
    // Setting a check mark from code does not emit triggered, so the slots behind these actions do
    // not run again.
    Action(QStringLiteral("actShowDate"))->setChecked(m_settings.AxisTime.ShowDate);
    Action(QStringLiteral("actShowTime"))->setChecked(m_settings.AxisTime.ShowTime);
    // The action is checked when at least one section shows its grid, the same test actShowGrid
    // uses to decide which way to switch.
    bool grid = false;
    for (int i = 0; i < m_chart.Sections.Count(); ++i) grid = grid || m_chart.Sections.Item(i)->ShowGrid;
    Action(QStringLiteral("actShowGrid"))->setChecked(grid);
    Action(QStringLiteral("actAlignToHour"))->setChecked(m_settings.AxisTime.AlignTime);
}

// Mouse ------------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::MousePress(const QPoint& p, Qt::MouseButton button)
{
    if (!IsReady()) return;
    const bool inPlot = m_chart.CrossHair.Area.Contains(p);
    const bool inData = m_chart.PointToTime(p) && m_chart.AxisTime.CursorInside;
    m_mouseMode = PressMode(true, m_mouseMode, button, inPlot, inData);
    // The start stays fixed for the zoom rectangle, while the last point moves along with each
    // panning step.
    m_dragStart = m_dragLast = p;
    m_dragged = false;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::MouseMoveTo(const QPoint& p)
{
    if (!IsReady()) return;
    if (m_mouseMode == kPanning) {
        // Pans by the step since the last event, not from the start of the drag. For a mouse at
        // 100, 110 and 130 that is 10 and then 20; measured from the start, the steps would add up
        // to too much.
        m_chart.Pan(m_dragLast, p);
        m_dragLast = p;
        m_dragged = true;
    } else if (m_mouseMode == kZoomRect) {
        m_paintBox->zoomRect = QRect(m_dragStart, p);
        m_dragged = true;
    }
    m_chart.MouseMove(p);
    m_chart.CrossHair.X = p.x();
    m_chart.CrossHair.Y = p.y();
    m_chart.CrossHair.Shown = m_chart.CrossHair.Area.Contains(p);
    // The tree and the cursor grid show values at the cursor, so they are refreshed after the
    // chart has taken over the new mouse position.
    refreshTree();
    refreshCursorGrid();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::MouseRelease(const QPoint& p, Qt::MouseButton button)
{
    if (!IsReady()) return;
    // A release while a slot is being placed sets the slot and ends here, so the same click
    // neither zooms nor selects a sensor. The time counts when it lies within the chart's data
    // range.
    if (m_mouseMode == kPlacing) {
        const bool inData = m_chart.PointToTime(p) && m_chart.AxisTime.CursorInside &&
                            m_chart.DataRange.Contains(m_chart.AxisTime.CursorTime);
        m_mouseMode = PlaceClick(m_cursors, m_chart.AxisTime.CursorTime, inData);
        endPlacing();
        refreshCursorGrid();
        updateActions();
        Redraw();
        return;
    }
    if (m_mouseMode == kZoomRect && button == Qt::RightButton) {
        m_paintBox->zoomRect = QRect();
        // The rectangle is cleared from the screen in either case; the chart zooms if the two
        // corners are accepted.
        if (ZoomRectAccepted(m_dragStart, p)) m_chart.ZoomToRect(m_dragStart, p);
    }
    if (!m_dragged) {
        // A click without dragging selects the sensor whose label is under the mouse.
        m_chart.MouseMove(p);
        m_chart.SelectHovered();
    }
    m_mouseMode = kNone;
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::MouseLeave()
{
    m_mouseMode = LeaveMode(m_mouseMode);
    m_paintBox->zoomRect = QRect();
    // The cross-hair and the zoom rectangle are drawn by the paint box over the image, so a
    // repaint is enough and the chart need not be rendered.
    m_chart.CrossHair.Shown = false;
    if (m_paintBox) m_paintBox->update();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::WheelTurn(const QPoint& p, int angleDeltaY, Qt::KeyboardModifiers modifiers)
{
    if (!IsReady()) return;
    const int step = WheelStep(angleDeltaY);
    // Renders again just when the turn gives a step and the chart reports that it used it.
    if (step != 0 && m_chart.Wheel(modifiers, p, step)) Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && (m_mouseMode == kZoomRect || m_mouseMode == kPlacing)) {
        if (m_mouseMode == kPlacing) {
            // Gives up the slot that was waiting for a click. The mode is cleared below, as
            // endPlacing does not touch it.
            m_cursors.Placing = 0;
            endPlacing();
        }
        m_mouseMode = kNone;
        m_paintBox->zoomRect = QRect();
        m_paintBox->update();
        return;
    }
    // With no rectangle and no placing under way, Escape goes to QDialog, which calls reject();
    // that leads to close() and so to the closing question.
    QDialog::keyPressEvent(event);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::endPlacing()
{
    // The timer is stopped first and the icons are set after it, since it may have left the
    // blinking picture on one of them.
    m_blinkTimer->stop();
    Action(QStringLiteral("actMarker1"))->setIcon(ActionIcon(1333));
    Action(QStringLiteral("actMarker2"))->setIcon(ActionIcon(1327));
    m_paintBox->unsetCursor();
}

// Actions ----------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actSetup()
{
    // The hook or the dialog works on a copy, so a cancel leaves the window's settings and the
    // chart untouched.
    TChartViewSettings copy = m_settings;
    bool ok = false;
    if (setupHook()) ok = setupHook()(copy);
    else {
        TfrmEDevice_MFD_ZORV_Dialog_ChartSetup dialog(copy, &m_chart, this);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) copy = dialog.Settings();
    }
    if (!ok) return;
    m_settings = copy;
    saveSettings();
    rebuildChart();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actPrint()
{
    if (!IsReady() || !printHook()) return;
    printHook()(*this);
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actClose() { close(); }

TfrmWellTest_Analysis* TfrmEDevice_MFD_ZORV_Dialog_ChartView::AnalysisWindow() const { return m_analysis.data(); }

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actWellTest()
{
    const TMarkerItem* m = m_markers.Get(SelectedMarker());
    // Repeats the condition of updateActions: the analysis needs a selected marker whose end lies
    // after its begin. A marker without an end has End 0 and is refused.
    if (!IsReady() || !m || m->Data.End <= m->Data.Begin) return;
    // One analysis window at a time: a new marker's analysis replaces the one open.
    if (m_analysis) m_analysis->close();
    const QString name = m->Data.Name.isEmpty() ? QString() : m->Data.Name + QStringLiteral(": ");
    auto* w = new TfrmWellTest_Analysis(m_measureFile, m->Data.Begin, m->Data.End, name + MarkerTimeText(m->Data), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_analysis = w;
    w->show();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actShowDate()
{
    // The settings and the chart each hold this switch, so both are changed: the first is saved,
    // the second is drawn.
    m_settings.AxisTime.ShowDate = !m_settings.AxisTime.ShowDate;
    m_chart.AxisTime.ShowDate = m_settings.AxisTime.ShowDate;
    saveSettings();
    updateActions();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actShowTime()
{
    m_settings.AxisTime.ShowTime = !m_settings.AxisTime.ShowTime;
    m_chart.AxisTime.ShowTime = m_settings.AxisTime.ShowTime;
    saveSettings();
    updateActions();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actShowGrid()
{
    // If at least one section shows its grid, all are switched off; if none does, all are switched
    // on. With one grid of three showing, the first click hides it and the next shows all three.
    bool grid = false;
    for (int i = 0; i < m_chart.Sections.Count(); ++i) grid = grid || m_chart.Sections.Item(i)->ShowGrid;
    for (int i = 0; i < m_chart.Sections.Count(); ++i) m_chart.Sections.Item(i)->ShowGrid = !grid;
    // The settings get the same value, or the next rebuildChart would bring the old grids back.
    for (TChartViewSection& s : m_settings.Sections) s.ShowGrid = !grid;
    saveSettings();
    updateActions();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actShowMarker()
{
    m_settings.Navigate.Visible = !m_markerPanel->isVisible();
    m_markerPanel->setVisible(m_settings.Navigate.Visible);
    Action(QStringLiteral("actShowMarker"))->setChecked(m_settings.Navigate.Visible);
    saveSettings();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actRefresh() { Redraw(); }

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actRotate()
{
    // Direction 1 turns to 0, and whatever else turns to 1.
    m_settings.Direction = m_settings.Direction == 1 ? 0 : 1;
    m_chart.SetDirection(m_settings.Direction);
    saveSettings();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScaleExpand()
{
    m_chart.ResetView();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actAlignToHour()
{
    m_settings.AxisTime.AlignTime = !m_settings.AxisTime.AlignTime;
    m_chart.AxisTime.AlignTime = m_settings.AxisTime.AlignTime;
    saveSettings();
    m_chart.ResetView();
    updateActions();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScaleZoomIn() { m_chart.Zoom(5); Redraw(); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScaleZoomOut() { m_chart.Zoom(-5); Redraw(); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScrollHome() { m_chart.ScrollHome(); Redraw(); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScrollPrev() { m_chart.ScrollPercent(-5); Redraw(); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScrollNext() { m_chart.ScrollPercent(5); Redraw(); }
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actScrollEnd() { m_chart.ScrollEnd(); Redraw(); }

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actWholeMeasurement()
{
    if (!IsReady() || m_whole) return;
    // The same steps again without the first day's filter; the window keeps showing what it showed.
    const TExChartInterval window = m_chart.Window;
    m_whole = true;
    // Cleared before the points and the set go, so that a Redraw or a mouse event in between finds
    // the chart not ready.
    m_status &= ~kReady;
    // The sensors stay in the chart and are filled again, so their old points have to go first.
    for (int i = 0; i < m_chart.Sensors.Count(); ++i) m_chart.Sensors.Item(i)->ClearPoints();
    // m_set points into m_sets, so it is cleared before the set is destroyed.
    m_set = nullptr;
    m_sets.Clear();
    stepOpen();
    // failOpen has already closed the window, so no further step may run.
    if (m_openFailed) return;
    stepFill();
    if (m_openFailed) return;
    stepReady();
    m_chart.Window = window;
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::saveMarkers()
{
    // Without a file name nothing is written and the result counts as a failed write. A failure is
    // shown, but the list in memory keeps the change.
    m_lastMarkerSave = m_files.Marker.isEmpty() ? markercode::kWriteFailed : m_markers.Save(m_files.Marker);
    if (m_lastMarkerSave != markercode::kOk)
        uibox::Show(uibox::Kind::Error,
                    ChartViewText("Ошибка в работе") + QLatin1Char('\n') + ChartViewText("Маркеры не сохранены: ") +
                        m_files.Marker + QStringLiteral(" (") + QString::number(m_lastMarkerSave) + QLatin1Char(')'),
                    this);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::saveSettings()
{
    // The layout made the side panel the tree's parent, so this is the width of the panel, the
    // value buildUi gives the splitter next time.
    m_settings.DictView.Size = m_tree->parentWidget() ? m_tree->parentWidget()->width() : m_settings.DictView.Size;
    SaveChartViewSettings(m_settings, m_settingsFile);
}

bool TfrmEDevice_MFD_ZORV_Dialog_ChartView::ask(const QString& question)
{
    if (askHook()) return askHook()(question);
    return question::Ask(this, windowTitle(), question);
}

namespace {
// Returns false when the edit was given up, and the caller then drops its data; hence callers pass
// a copy, not the stored marker.
bool editMarker(TMarkerData& data, QWidget* parent)
{
    if (markerHook()) return markerHook()(data);
    TfrmMarker_Edit dialog(parent);
    return dialog.Edit(data);
}
QString noData() { return CoreString(corestrings::kNoData); }
}  // namespace

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarkerAdd()
{
    if (m_cursors.Slot1 == 0) return;
    TMarkerData d;
    d.Begin = m_cursors.Slot1;
    d.End = m_cursors.Slot2;
    // The slots may be placed in either order: Slot1 500 and Slot2 200 give a marker from 200 to
    // 500. An unset Slot2 is 0 and means no end, so it must not be swapped into Begin.
    if (d.End != 0 && d.End < d.Begin) std::swap(d.Begin, d.End);
    if (!editMarker(d, this)) return;
    d.Status |= markerstatus::Shown;
    // Taken before the marker is added, so it equals the new marker's place: with three markers in
    // the list, it is 3.
    d.Index = m_markers.Count();
    m_markers.Add()->Data = d;
    saveMarkers();
    refreshMarkers();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarkerEdit()
{
    TMarkerItem* m = m_markers.Get(SelectedMarker());
    if (!m) {
        uibox::Show(uibox::Kind::Information, noData(), this);
        return;
    }
    TMarkerData copy = m->Data;
    if (!editMarker(copy, this)) return;
    // Written into the same item, so an address of this marker held by the bar stays valid.
    m->Data = copy;
    saveMarkers();
    refreshMarkers();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarkerDelete()
{
    const int row = SelectedMarker();
    TMarkerItem* m = m_markers.Get(row);
    if (!m) {
        uibox::Show(uibox::Kind::Information, noData(), this);
        return;
    }
    if (!ask(DeleteQuestion(m->Data))) return;
    // The bar holds the address of this marker's data, so it has to let go before the item is
    // deleted.
    if (m_markerBar->Current() == &m->Data) m_markerBar->ClearCurrent();
    m_markers.Delete(row);
    saveMarkers();
    // Without this, refreshMarkers would select the same row again, which now belongs to the
    // following marker.
    m_markerGrid->clearSelection();
    refreshMarkers();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarkerShow()
{
    TMarkerItem* m = m_markers.Get(SelectedMarker());
    if (!m) return;
    m_markerBar->SetCurrent(&m->Data);
    // A hidden marker does not move the chart; a shown one is centred on its begin.
    if (m->Data.Shown()) m_chart.Center(m->Data.Begin);
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarker1()
{
    // Goes by the mode ToggleSlot returns: when it is placing, the next click in the plot sets the
    // slot; otherwise placing ends here, and the icons and the mouse cursor go back to normal.
    m_mouseMode = ToggleSlot(m_cursors, 1);
    if (m_mouseMode == kPlacing) {
        m_paintBox->setCursor(m_chart.Direction() == 0 ? Qt::SplitHCursor : Qt::SplitVCursor);
        // With the focus on the box, an Escape it does not handle passes up to the window's
        // keyPressEvent, which cancels the placing.
        m_paintBox->setFocus();
        m_blinkTimer->start();
    } else {
        endPlacing();
    }
    refreshCursorGrid();
    updateActions();
    Redraw();
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::actMarker2()
{
    // The same course as actMarker1 for the second slot; the blink timer reads m_cursors.Placing
    // to know which icon to change.
    m_mouseMode = ToggleSlot(m_cursors, 2);
    if (m_mouseMode == kPlacing) {
        m_paintBox->setCursor(m_chart.Direction() == 0 ? Qt::SplitHCursor : Qt::SplitVCursor);
        m_paintBox->setFocus();
        m_blinkTimer->start();
    } else {
        endPlacing();
    }
    refreshCursorGrid();
    updateActions();
    Redraw();
}

// Closing ----------------------------------------------------------------------------------------------
void TfrmEDevice_MFD_ZORV_Dialog_ChartView::reject() { close(); }

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::writeThumbnail()
{
    auto process = GetProcess();
    TProcessParams params = process->GetParams();
    params.caption = ChartViewText("Создание изображения");
    params.subtext.clear();
    params.staticIcon = 2;
    params.animatedIcon = 8;
    params.minimum = 1;
    params.maximum = 6;
    params.position = 1;
    process->ShowWith(params);
    // Keeps the progress window up for a minimum time. Events are processed in slices of up to 50
    // ms, so that it can paint meanwhile.
    if (thumbnailDelay() > 0) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < thumbnailDelay()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QString error = WriteThumbnail(m_chart, m_files.Picture);
    params.position = 6;
    process->SetParams(params);
    process->Hide();
    // A thumbnail that cannot be written is logged; closing goes on.
    if (!error.isEmpty())
        if (auto log = GetSystemLog())
            log->Write(kLogCode, QStringLiteral("Chart thumbnail %1 not written: %2").arg(m_files.Picture, error));
    // Puts the chart back on the window's image, whatever WriteThumbnail drew it into.
    m_chart.Attach(&m_image);
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartView::closeEvent(QCloseEvent* event)
{
    // The closing is already decided, by failOpen or by an earlier pass through this method, so
    // there is no second question, thumbnail or saving.
    if (m_status & kClosing) {
        event->accept();
        return;
    }
    // When the program is ending there is no question that could hold it up, but the thumbnail and
    // the settings are still written.
    const bool shuttingDown = QCoreApplication::closingDown() || programend::IsEnding();
    if (!shuttingDown && !ask(ChartViewText("Закончить работу с графиком?"))) {
        event->ignore();
        return;
    }
    // The thumbnail only of a chart that was drawn.
    if (IsReady()) writeThumbnail();
    // Cleared after the thumbnail, which depends on it; from here on events that still arrive draw
    // nothing and change nothing in the chart.
    m_status &= ~kReady;
    m_status |= kClosing;
    TConfigItem_FormPlace place(QStringLiteral("Form"));
    StoreFormPlace(place, *this);
    // An invalid placement leaves the stored one as it was. This comes before saveSettings, which
    // writes it to the file along with the panel width.
    if (place.IsValid()) m_settings.FormPlace = place.Place();
    saveSettings();
    event->accept();
}
