#pragma once
// TfrmEDevice_MFD_ZORV_Dialog_ChartView: one stored gauge measurement as a chart. The chart core
// draws into a QImage the paint box shows; the window adds the sensor tree, the cursor grid with
// two cursor slots, the navigation (buttons, menu, mouse, wheel), the marker bar and navigator,
// the setup dialog, rotation, and the thumbnail written on close.
#include "unitChartView_Config.h"
#include "unitChartView_Logic.h"
#include "unitExChart.h"
#include "unitExChart_Markers.h"
#include "unitExChart_Set.h"
#include "unitExChart_ViewSensors.h"
#include "unitMarkers.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TChartPaintBox;
class TChartTextKeeper;
class TfrmWellTest_Analysis;

class TfrmEDevice_MFD_ZORV_Dialog_ChartView : public QDialog {
    Q_OBJECT
public:
    // `settingsFile`: the ChartViewZORV file (empty: the usual one beside Configuration.json).
    explicit TfrmEDevice_MFD_ZORV_Dialog_ChartView(const QString& measureFile, QWidget* parent = nullptr,
                                                   const QString& settingsFile = {});
    ~TfrmEDevice_MFD_ZORV_Dialog_ChartView() override;

    // Opens the window modally on a measurement file; it frees itself when closed.
    static void Open(const QString& measureFile, QWidget* parent = nullptr);

    // Seams ----------------------------------------------------------------------------------------
    // Printing: the report area installs this; actPrint stays disabled without it.
    using PrintHook = std::function<void(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window)>;
    static void SetPrintHook(PrintHook hook);
    // Questions (delete a marker, close the window): tests answer them; nullptr asks the operator.
    using AskHook = std::function<bool(const QString& question)>;
    static void SetAskHook(AskHook hook);
    // The marker dialog: tests edit the marker; nullptr shows TfrmMarker_Edit.
    using MarkerEditHook = std::function<bool(TMarkerData& data)>;
    static void SetMarkerEditHook(MarkerEditHook hook);
    // The setup dialog: tests change the copy; nullptr shows the dialog.
    using SetupHook = std::function<bool(TChartViewSettings& copy)>;
    static void SetSetupHook(SetupHook hook);
    // Milliseconds the thumbnail step waits with the progress window shown (500 by default).
    static void SetThumbnailDelay(int ms);

    // State ------------------------------------------------------------------------------------------
    // Starts the opening steps (the constructor posts them; a test may wait for Ready).
    bool IsReady() const { return (m_status & chartview::kReady) != 0; }
    bool OpenFailed() const { return m_openFailed; }
    int MouseMode() const { return m_mouseMode; }
    const chartview::TCursorSlots& Cursors() const { return m_cursors; }
    TExChart& Chart() { return m_chart; }
    const TChartViewSettings& Settings() const { return m_settings; }
    TStorageMarkerList& Markers() { return m_markers; }
    TExChartMarkerList* MarkerBar() const { return m_markerBar; }
    TChartSet_MFD_ZORV* ChartSet() const { return m_set; }
    const QString& MeasureFile() const { return m_measureFile; }
    QString PictureFile() const { return m_files.Picture; }
    QString MarkerFile() const { return m_files.Marker; }
    QAction* Action(const QString& name) const;
    QTreeWidget* SensorTree() const { return m_tree; }
    QTableWidget* CursorGrid() const { return m_cursorGrid; }
    QTableWidget* MarkerGrid() const { return m_markerGrid; }
    QWidget* PaintBox() const;
    // The marker row selected in the navigator, -1 for none.
    int SelectedMarker() const;
    void SelectMarker(int row);
    // The analysis window "Анализ КВД/КПД" last opened on a marker (null once it is closed).
    TfrmWellTest_Analysis* AnalysisWindow() const;
    // The last marker save's result (markercode).
    int LastMarkerSave() const { return m_lastMarkerSave; }
    // The whole measurement is loaded instead of the first day.
    bool WholeLoaded() const { return m_whole; }
    // Beside "Все данные" while the first day's filter leaves data out: "показаны первые 24 ч из
    // 48"; hidden otherwise.
    QLabel* FilterNote() const { return m_filterNote; }

    // Redraws the chart into its image and shows it.
    void Redraw();
    // Mouse and wheel in paint-box coordinates (the paint box forwards its events here).
    void MousePress(const QPoint& p, Qt::MouseButton button);
    void MouseMoveTo(const QPoint& p);
    void MouseRelease(const QPoint& p, Qt::MouseButton button);
    void MouseLeave();
    void WheelTurn(const QPoint& p, int angleDeltaY, Qt::KeyboardModifiers modifiers);
    void PaintBoxResized(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildUi();
    QAction* makeAction(const char* name, const char* caption, int image, void (TfrmEDevice_MFD_ZORV_Dialog_ChartView::*slot)());
    void stepCaption();
    void stepInit();
    void stepOpen();
    void stepFill();
    void stepReady();
    void failOpen(const QString& placeId, int code);
    void loadSet();
    void rebuildChart();
    void buildTree();
    void gridCaptions();
    void retranslate();
    void refreshTree();
    void refreshCursorGrid();
    void refreshMarkers();
    void updateActions();
    void saveMarkers();
    void saveSettings();
    void endPlacing();
    void writeThumbnail();
    bool ask(const QString& question);
    TExChartSensor* sensorOfItem(QTreeWidgetItem* item) const;

    // Actions.
    void actSetup();
    void actPrint();
    void actClose();
    void actShowDate();
    void actShowTime();
    void actShowGrid();
    void actShowMarker();
    void actRefresh();
    void actRotate();
    void actScaleExpand();
    void actAlignToHour();
    void actScaleZoomIn();
    void actScaleZoomOut();
    void actScrollHome();
    void actScrollPrev();
    void actScrollNext();
    void actScrollEnd();
    void actWholeMeasurement();
    void updateFilterNote();
    void actMarkerAdd();
    void actMarkerEdit();
    void actMarkerDelete();
    void actMarkerShow();
    void actMarker1();
    void actMarker2();
    void actWellTest();

    QString m_measureFile;
    QString m_settingsFile;
    chartview::TMeasureCompanions m_files;
    TChartViewSettings m_settings;
    TExChart m_chart;
    QImage m_image;
    TExChartSetList m_sets;
    TChartSet_MFD_ZORV* m_set = nullptr;
    TChartViewSensors m_view;
    TExChartMarkerList* m_markerBar = nullptr;  // owned by the chart
    TStorageMarkerList m_markers;
    std::uint32_t m_status = 0;
    bool m_openFailed = false;
    bool m_whole = false;
    QLabel* m_filterNote = nullptr;
    QAction* m_filterNoteAction = nullptr;
    int m_mouseMode = chartview::kNone;
    QPoint m_dragStart;
    QPoint m_dragLast;
    bool m_dragged = false;
    chartview::TCursorSlots m_cursors;
    int m_lastMarkerSave = 0;
    bool m_blink = false;

    TChartPaintBox* m_paintBox = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_cursorGrid = nullptr;
    QTableWidget* m_markerGrid = nullptr;
    QWidget* m_markerPanel = nullptr;
    QTimer* m_blinkTimer = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QTreeWidgetItem*, TExChartSensor*> m_itemSensors;
    bool m_fillingMarkers = false;
    TChartTextKeeper* m_texts = nullptr;  // a child: freed with the window
    QPointer<TfrmWellTest_Analysis> m_analysis;
};
