#pragma once
// TfrmEDevice_MFD_ZORV_Dialog_ChartSetup ("Настройка графика"): a category chooser over the pages
// of the chart settings (sections, sensors, time axis, interior and markers). It edits its own copy
// of the settings; the window takes Settings() over on OK, and Cancel leaves the window's as they were.
#include "unitChartView_Config.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class TChartTextKeeper;
class TExChart;

class TfrmEDevice_MFD_ZORV_Dialog_ChartSetup : public QDialog {
    Q_OBJECT
public:
    // `chart` gives the sensors' captions (may be nullptr).
    TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(const TChartViewSettings& settings, const TExChart* chart, QWidget* parent = nullptr);
    const TChartViewSettings& Settings() const { return m_s; }
    // Shows a page by its index in the category chooser (the screens tour, tests).
    void ShowPage(int index);
    QListWidget* Categories() const { return m_categories; }
    QListWidget* SensorList() const { return m_sensors; }
    QSpinBox* SensorSectionEdit() const { return m_sensorSection; }  // "Секция": 1 to the section count
    // Edit helpers the controls call (tests reach them directly).
    void SetSectionCount(int count);
    void SetSectionSize(int index, int size);

private:
    QWidget* pageSections();
    QWidget* pageSensors();
    QWidget* pageAxis();
    QWidget* pageInterior();
    void showSection(int index);
    void showSensor(int index);
    void showColor(int index);
    void fillSections();
    void categoryCaptions();
    void retranslate();
    QString sensorCaption(const TChartViewSensor& e) const;

    TChartViewSettings m_s;
    const TExChart* m_chart;
    bool m_loading = false;
    QListWidget* m_categories = nullptr;
    TChartTextKeeper* m_texts = nullptr;  // a child: freed with the dialog
    QStackedWidget* m_pages = nullptr;
    // Sections.
    QLineEdit* m_direction = nullptr;
    QSpinBox* m_sectionCount = nullptr;
    QLabel* m_sectionWord = nullptr;
    QListWidget* m_sections = nullptr;
    QSpinBox* m_sectionSize = nullptr;
    QSpinBox* m_sectionGrid = nullptr;
    QCheckBox* m_sectionShowGrid = nullptr;
    QCheckBox* m_sectionShowUOM = nullptr;
    QCheckBox* m_sectionShowName = nullptr;
    // Sensors.
    QListWidget* m_sensors = nullptr;
    QCheckBox* m_useMax = nullptr;
    QDoubleSpinBox* m_max = nullptr;
    QCheckBox* m_useMin = nullptr;
    QDoubleSpinBox* m_min = nullptr;
    QCheckBox* m_sensorVisible = nullptr;
    QSpinBox* m_sensorSection = nullptr;
    QPushButton* m_sensorColor = nullptr;
    QCheckBox* m_sensorPoints = nullptr;
    // Interior.
    QListWidget* m_colors = nullptr;
    QPushButton* m_colorButton = nullptr;
};
