#pragma once
// The chart window's settings ("ChartViewZORV", a JSON file beside Configuration.json). The window
// works on TChartViewSettings, a plain value (the setup dialog edits a copy of it); the file is the
// configuration tree TConfigChartViewZORV, built from the settings for each save and read back
// into them, so every item and default the file can hold is written.
#include "unitConfig_Item.h"
#include "unitConfig_JSONConfig.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TChartViewColor {
    QString Name = QStringLiteral("color");
    int Value = 0xFF00FF;
    bool operator==(const TChartViewColor&) const = default;
};

struct TChartViewTicks {
    int Step = 3600000;
    int Size = 10;
    bool Visible = true;
    int Color = 0;
    bool operator==(const TChartViewTicks&) const = default;
};

struct TChartViewSection {
    int Size = 0;
    bool ShowUOM = true;
    bool ShowName = true;
    bool ShowGrid = true;
    int StepGrid = 3;
    bool operator==(const TChartViewSection&) const = default;
};

struct TChartViewSensor {
    std::uint32_t MasterUID = 0;
    std::uint32_t SensorUID = 0;
    std::uint32_t LocaleUID = 0;
    bool Visible = false;
    bool ShowPoint = false;
    bool ShowUOM = false;
    bool ShowName = true;
    int Color = 0;
    int PointColor = 0;
    int SectionID = 0;
    int SectionIndex = 0;
    double UserMin = 0;
    double UserMax = 0;
    int UserMode = 0;
    bool operator==(const TChartViewSensor&) const = default;
};

struct TChartViewSettings {
    QString FormPlace;  // the window's placement, 80 hexadecimal digits; empty until stored
    struct {
        int Size = 0;
        bool Visible = true;
    } DictView;
    struct {
        int Size = 0;
        bool Visible = true;
        int CursorSize = 0;
        int MarkerSize = 0;
    } Navigate;
    int Direction = 0;
    std::vector<TChartViewColor> Colors = DefaultColors();
    struct {
        int Color = 0;
        bool ShowDate = true;
        bool ShowTime = true;
        QString MaskDate = QStringLiteral("dd/mm/yy");
        QString MaskTime = QStringLiteral("hh:nn:ss.zzz");
        bool AlignTime = true;
        TChartViewTicks MainTicks{3600000, 10, true, 0};
        TChartViewTicks SubTicks{900000, 5, true, 0};
    } AxisTime;
    std::vector<TChartViewSection> Sections;
    std::vector<TChartViewSensor> Sensors;
    struct {
        bool Visible = true;
        int Size = 10;
    } Markers;

    // MainBack "Цвет фона" 0xFFFFFF ... MarkerSelect "Текущий маркер" 0x00FFFF; the display names
    // are the dialog's, the element names are the keys the chart looks colours up by.
    static std::vector<TChartViewColor> DefaultColors();
    static QString ColorCaption(const QString& name);
    int ColorValue(const QString& name, int fallback) const;

    // The sensor entry of a key, or nullptr.
    TChartViewSensor* FindSensor(std::uint32_t master, std::uint32_t sensor, std::uint32_t locale);
    const TChartViewSensor* FindSensor(std::uint32_t master, std::uint32_t sensor, std::uint32_t locale) const;

    bool operator==(const TChartViewSettings& o) const;
};

// "Горизонтально" (0), "Вертикально" (1), "По диагонали" (any other value).
QString ChartDirectionName(int direction);
// The Russian plural of "секция" after a count: "секцию", "секции", "секций".
QString SectionsWord(int count);

// The file's root: items with the settings as Qt properties (see unitConfig_Item.h).
class TConfigChartViewZORV : public TConfigJSON {
    Q_OBJECT
public:
    // The file ChartViewZORV.json in the roaming application-data folder (beside
    // Configuration.json); another path for tests and tools.
    explicit TConfigChartViewZORV(const QString& fileName = {});

    void Assign(const TChartViewSettings& s);
    TChartViewSettings Settings() const;

    static QString DefaultFileName();
};

// Reads the settings (defaults where the file has nothing); 0 or the configuration's result code.
int LoadChartViewSettings(TChartViewSettings& settings, const QString& fileName = {});
// Writes every item; 0 or the configuration's result code.
int SaveChartViewSettings(const TChartViewSettings& settings, const QString& fileName = {});
