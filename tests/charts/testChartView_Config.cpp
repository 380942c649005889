// The chart window's configuration file: written and read back with every default, changed values
// and lists that shrink.
#include "unitChartView_Config.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

// Checks the chart window's settings as plain data, without a window or a chart.
// Default-constructed settings are compared with a fixed table, then saved to a scratch file and
// loaded into an object that already holds other values, so a loader that leaves old values
// standing is caught. Most of the round trip rests on the settings' operator==, backed by a search
// for key names in the file's text. The last test covers the Russian words shown for directions
// and section counts.
TEST(ChartViewConfig, DefaultsAreTheDescribedOnes)
{
    const TChartViewSettings s;
    EXPECT_EQ(s.DictView.Size, 0);
    EXPECT_TRUE(s.DictView.Visible);
    EXPECT_TRUE(s.Navigate.Visible);
    EXPECT_EQ(s.Direction, 0);
    EXPECT_EQ(s.AxisTime.MaskDate, QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(s.AxisTime.MaskTime, QStringLiteral("hh:nn:ss.zzz"));
    // The sub step of 900000 is a quarter of this, so three sub ticks fall between two main ones.
    EXPECT_EQ(s.AxisTime.MainTicks.Step, 3600000);
    EXPECT_EQ(s.AxisTime.MainTicks.Size, 10);
    EXPECT_EQ(s.AxisTime.SubTicks.Step, 900000);
    EXPECT_EQ(s.AxisTime.SubTicks.Size, 5);
    EXPECT_TRUE(s.Markers.Visible);
    EXPECT_EQ(s.Markers.Size, 10);
    // The order counts as well as the content: the loop compares by position, and code such as
    // Colors[0] picks a colour by its index.
    struct Case { const char* name; int value; const char* caption; } colors[] = {
        {"MainBack", 0xFFFFFF, "Цвет фона"},        {"MainText", 0, "Текст"},
        {"MainAxis", 0, "Оси"},                     {"MainGrid", 0xC0C0C0, "Сетка"},
        {"SensorSelect", 0xFFD199, "Выделенный график"}, {"MarkerPointer", 0, "Указатель маркера"},
        {"MarkerFrame", 0, "Рамка маркера"},        {"MarkerBack", 0xA4FFFF, "Фон маркера"},
        {"MarkerText", 0, "Текст маркера"},         {"MarkerSelect", 0x00FFFF, "Текущий маркер"}};
    // Must be an ASSERT, because the loop below indexes s.Colors up to the table's length.
    ASSERT_EQ(s.Colors.size(), std::size(colors));
    for (size_t i = 0; i < std::size(colors); ++i) {
        EXPECT_EQ(s.Colors[i].Name, QLatin1String(colors[i].name));
        EXPECT_EQ(s.Colors[i].Value, colors[i].value) << colors[i].name;
        EXPECT_EQ(TChartViewSettings::ColorCaption(s.Colors[i].Name), QString::fromUtf8(colors[i].caption));
    }
    const TChartViewSensor e;
    EXPECT_FALSE(e.Visible);
    EXPECT_TRUE(e.ShowName);
    const TChartViewSection sec;
    EXPECT_EQ(sec.StepGrid, 3);
    EXPECT_TRUE(sec.ShowGrid);
}

TEST(ChartViewConfig, WrittenAndReadBackWithEveryItem)
{
    const QString path = testsupport::scratchDir(QStringLiteral("chartview-config")) + QStringLiteral("/ChartViewZORV.json");
    // Defaults round trip, and the file names every item.
    ASSERT_EQ(SaveChartViewSettings(TChartViewSettings{}, path), 0);
    TChartViewSettings back;
    // Makes the target differ from the defaults, so the equality below proves that loading
    // overwrote it.
    back.Direction = 7;
    ASSERT_EQ(LoadChartViewSettings(back, path), 0);
    EXPECT_TRUE(back == TChartViewSettings{});
    const QByteArray text = testsupport::readAll(path);
    // A plain text search: it shows that the names are present, not where they are nested.
    for (const char* key : {"Form", "Place", "DictView", "Navigate", "CursorSize", "MarkerSize", "Chart", "Direction",
                            "ColorList", "MarkerSelect", "AxisTime", "MaskDate", "AlignTime", "MainTicks", "SubTicks", "Step",
                            "SectionList", "SensorList", "Markers"})
        EXPECT_TRUE(text.contains(key)) << key;

    // Changed values, lists, and a list that shrinks on the next save.
    TChartViewSettings s;
    s.Direction = 1;
    s.DictView.Size = 260;
    s.Navigate.CursorSize = 90;
    s.Colors[0].Value = 0x101010;
    s.AxisTime.ShowDate = false;
    s.AxisTime.MaskTime = QStringLiteral("hh:nn");
    s.AxisTime.SubTicks.Visible = false;
    // The sizes add up to 100, and the last section's size of 0 has to survive the round trip as
    // well.
    s.Sections = {{60, true, false, true, 4}, {40, false, true, false, 2}, {0, true, true, true, 3}};
    s.Sensors.push_back({0xAA, 0, 1, true, true, false, true, 0x00FF00, 0x0000FF, 2, 1, -5.5, 77.25, 6});
    s.Markers = {false, 25};
    ASSERT_EQ(SaveChartViewSettings(s, path), 0);
    ASSERT_EQ(LoadChartViewSettings(back, path), 0);
    // The lists are compared one by one before the whole, so a failure points to the list that was
    // lost.
    EXPECT_TRUE(back.Sections == s.Sections);
    EXPECT_TRUE(back.Sensors == s.Sensors);
    EXPECT_TRUE(back.Colors == s.Colors);
    EXPECT_TRUE(back == s);
    s.Sections.resize(1);
    ASSERT_EQ(SaveChartViewSettings(s, path), 0);
    ASSERT_EQ(LoadChartViewSettings(back, path), 0);
    // Both halves have to replace: two old entries left in the file would give 3 sections, and a
    // loader that appends to the three already in back would give 4.
    EXPECT_EQ(back.Sections.size(), 1u);
    EXPECT_TRUE(back == s);
}

TEST(ChartViewConfig, MissingFileGivesDefaults)
{
    TChartViewSettings s;
    s.Direction = 1;
    // The result code is not checked here; what counts is that Direction goes back from 1 to its
    // default.
    LoadChartViewSettings(s, testsupport::scratchDir(QStringLiteral("chartview-none")) + QStringLiteral("/none.json"));
    EXPECT_TRUE(s == TChartViewSettings{});
}

TEST(ChartViewConfig, DirectionNamesAndSectionWords)
{
    EXPECT_EQ(ChartDirectionName(0), QStringLiteral("Горизонтально"));
    EXPECT_EQ(ChartDirectionName(1), QStringLiteral("Вертикально"));
    EXPECT_EQ(ChartDirectionName(5), QStringLiteral("По диагонали"));
    // Russian plural forms follow the last digit: 1 takes one form, 2 to 4 another, the rest a
    // third. Numbers ending in 11 to 14 take the third form whatever their last digit, so 21 goes
    // with 1 but 11 and 111 go with 5.
    struct Case { int n; const char* word; } cases[] = {
        {1, "секцию"}, {2, "секции"}, {4, "секции"}, {5, "секций"}, {11, "секций"}, {12, "секций"},
        {21, "секцию"}, {22, "секции"}, {0, "секций"}, {111, "секций"}};
    for (const auto& c : cases) EXPECT_EQ(SectionsWord(c.n), QString::fromUtf8(c.word)) << c.n;
}
