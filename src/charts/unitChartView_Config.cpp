/*
 * Moves the chart window's settings between a plain structure and a tree of configuration items
 * that is loaded from and saved to a file. The item classes mirror the structure and expose their
 * fields as Qt properties; the root builds the fixed branches, while list items create their
 * elements by index. Saving copies the structure into a new tree and writes it; loading reads a
 * new tree and copies it back. A new setting therefore has to be added to the structure, its item
 * class with the property, both copy directions and the comparison.
 */
#include "unitChartView_Config.h"

#include "unitChartView_Texts.h"

#include "unitCore_Folders.h"
#include "unitCore_SystemVersion.h"

// ---------------------------------------------------------------------------------------------
// Settings

std::vector<TChartViewColor> TChartViewSettings::DefaultColors()
{
    // The names are the keys for ColorValue and ColorCaption. A new colour belongs at the end: a
    // file holding these ten overwrites indexes 0 to 9, names included, so a colour inserted in
    // the middle would be lost after loading it.
    return {{QStringLiteral("MainBack"), 0xFFFFFF},    {QStringLiteral("MainText"), 0},
            {QStringLiteral("MainAxis"), 0},           {QStringLiteral("MainGrid"), 0xC0C0C0},
            {QStringLiteral("SensorSelect"), 0xFFD199}, {QStringLiteral("MarkerPointer"), 0},
            {QStringLiteral("MarkerFrame"), 0},        {QStringLiteral("MarkerBack"), 0xA4FFFF},
            {QStringLiteral("MarkerText"), 0},         {QStringLiteral("MarkerSelect"), 0x00FFFF}};
}

QString TChartViewSettings::ColorCaption(const QString& name)
{
    static const std::pair<const char*, const char*> captions[] = {
        {"MainBack", "Цвет фона"},           {"MainText", "Текст"},
        {"MainAxis", "Оси"},                 {"MainGrid", "Сетка"},
        {"SensorSelect", "Выделенный график"}, {"MarkerPointer", "Указатель маркера"},
        {"MarkerFrame", "Рамка маркера"},    {"MarkerBack", "Фон маркера"},
        {"MarkerText", "Текст маркера"},     {"MarkerSelect", "Текущий маркер"}};
    for (const auto& [key, caption] : captions)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return ChartViewText(caption);
    // A name without a caption is shown as it stands.
    return name;
}

// Case is ignored and the first match wins if a name occurs twice; the fallback is returned when
// no entry has the name.
int TChartViewSettings::ColorValue(const QString& name, int fallback) const
{
    for (const TChartViewColor& c : Colors)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return c.Value;
    return fallback;
}

// A sensor is identified by all three numbers together; null when no entry matches. The pointer
// leads into Sensors itself, so changes made through it stick, but adding or removing entries can
// leave it dangling.
TChartViewSensor* TChartViewSettings::FindSensor(std::uint32_t master, std::uint32_t sensor, std::uint32_t locale)
{
    for (TChartViewSensor& s : Sensors)
        if (s.MasterUID == master && s.SensorUID == sensor && s.LocaleUID == locale) return &s;
    return nullptr;
}

const TChartViewSensor* TChartViewSettings::FindSensor(std::uint32_t master, std::uint32_t sensor, std::uint32_t locale) const
{
    // The shared search writes nothing, so const is dropped just to reuse its loop and is restored
    // by the return type.
    return const_cast<TChartViewSettings*>(this)->FindSensor(master, sensor, locale);
}

// Compares field by field, so a field left out here could change while two settings still count as
// equal.
bool TChartViewSettings::operator==(const TChartViewSettings& o) const
{
    return FormPlace == o.FormPlace && DictView.Size == o.DictView.Size && DictView.Visible == o.DictView.Visible &&
           Navigate.Size == o.Navigate.Size && Navigate.Visible == o.Navigate.Visible &&
           Navigate.CursorSize == o.Navigate.CursorSize && Navigate.MarkerSize == o.Navigate.MarkerSize &&
           Direction == o.Direction && Colors == o.Colors && AxisTime.Color == o.AxisTime.Color &&
           AxisTime.ShowDate == o.AxisTime.ShowDate && AxisTime.ShowTime == o.AxisTime.ShowTime &&
           AxisTime.MaskDate == o.AxisTime.MaskDate && AxisTime.MaskTime == o.AxisTime.MaskTime &&
           AxisTime.AlignTime == o.AxisTime.AlignTime && AxisTime.MainTicks == o.AxisTime.MainTicks &&
           AxisTime.SubTicks == o.AxisTime.SubTicks && Sections == o.Sections && Sensors == o.Sensors &&
           Markers.Visible == o.Markers.Visible && Markers.Size == o.Markers.Size;
}

QString ChartDirectionName(int direction)
{
    if (direction == 0) return ChartViewText("Горизонтально");
    if (direction == 1) return ChartViewText("Вертикально");
    // Values other than 0 and 1, negative ones included, get the diagonal name.
    return ChartViewText("По диагонали");
}

// Picks the Russian noun form that agrees with the count; the sign is ignored. 1 and 21 give
// "секцию", 3 and 22 give "секции", 0, 5 and 11 give "секций".
QString SectionsWord(int count)
{
    const int n = count < 0 ? -count : count;
    const int last2 = n % 100, last = n % 10;
    // Must come before the last-digit tests: 111 has last2 = 11 and last = 1, and would otherwise
    // get the form for 1.
    if (last2 >= 11 && last2 <= 14) return ChartViewText("секций");
    if (last == 1) return ChartViewText("секцию");
    if (last >= 2 && last <= 4) return ChartViewText("секции");
    return ChartViewText("секций");
}

// ---------------------------------------------------------------------------------------------
// The file's items

class TCVDictView : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(bool Visible MEMBER Visible)
public:
    using TConfigItem::TConfigItem;
    int Size = 0;
    bool Visible = true;
};

class TCVNavigate : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int CursorSize MEMBER CursorSize)
    Q_PROPERTY(int MarkerSize MEMBER MarkerSize)
public:
    using TConfigItem::TConfigItem;
    int Size = 0;
    bool Visible = true;
    int CursorSize = 0;
    int MarkerSize = 0;
};

// One named colour of the chart. The defaults are placeholders for an element that has been
// created but not yet filled by Assign, the constructor or a file.
class TCVColor : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER Value)
    Q_PROPERTY(QString Name MEMBER Name)
public:
    using TConfigItem::TConfigItem;
    int Value = 0xFF00FF;
    QString Name = QStringLiteral("color");
};

class TCVColorList : public TConfigStruct {
    Q_OBJECT
public:
    using TConfigStruct::TConfigStruct;

protected:
    // The list's elements are made as TCVColor, which the unchecked casts in the root's
    // constructor, Assign and Settings rely on. The same pairing holds for the section and sensor
    // lists.
    TConfigItem* CreateElement(const QString& name) override { return new TCVColor(name, this); }
};

class TCVTicks : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Step MEMBER Step)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int Color MEMBER Color)
public:
    // Step and size come from the owner because main and sub ticks start with different values;
    // visibility and colour start the same for both.
    TCVTicks(const QString& name, TConfigItem* parent, int step, int size)
        : TConfigItem(name, parent), Step(step), Size(size) {}
    int Step;
    int Size;
    bool Visible = true;
    int Color = 0;
};

class TCVAxisTime : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(bool ShowDate MEMBER ShowDate)
    Q_PROPERTY(bool ShowTime MEMBER ShowTime)
    Q_PROPERTY(QString MaskDate MEMBER MaskDate)
    Q_PROPERTY(QString MaskTime MEMBER MaskTime)
    Q_PROPERTY(bool AlignTime MEMBER AlignTime)
public:
    // The sub step is a quarter of the main step, 4 * 900000 = 3600000, so by default each fourth
    // sub tick falls on a main one.
    TCVAxisTime(const QString& name, TConfigItem* parent)
        : TConfigItem(name, parent),
          MainTicks(new TCVTicks(QStringLiteral("MainTicks"), this, 3600000, 10)),
          SubTicks(new TCVTicks(QStringLiteral("SubTicks"), this, 900000, 5)) {}
    int Color = 0;
    bool ShowDate = true;
    bool ShowTime = true;
    QString MaskDate = QStringLiteral("dd/mm/yy");
    QString MaskTime = QStringLiteral("hh:nn:ss.zzz");
    bool AlignTime = true;
    // Shortcuts to the two children created in the constructor; Assign and Settings use them
    // without a lookup by name.
    TCVTicks* MainTicks;
    TCVTicks* SubTicks;
};

class TCVSection : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(bool ShowUOM MEMBER ShowUOM)
    Q_PROPERTY(bool ShowName MEMBER ShowName)
    Q_PROPERTY(bool ShowGrid MEMBER ShowGrid)
    Q_PROPERTY(int StepGrid MEMBER StepGrid)
public:
    using TConfigItem::TConfigItem;
    int Size = 0;
    bool ShowUOM = true;
    bool ShowName = true;
    bool ShowGrid = true;
    int StepGrid = 3;
};

class TCVSectionList : public TConfigStruct {
    Q_OBJECT
public:
    using TConfigStruct::TConfigStruct;

protected:
    TConfigItem* CreateElement(const QString& name) override { return new TCVSection(name, this); }
};

// Per-sensor display settings. The three UIDs form the key that FindSensor compares, so they have
// to be stored together with the rest. An element whose values are never filled stays invisible,
// as Visible starts false here, unlike in the other items.
class TCVSensor : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(uint MasterUID MEMBER MasterUID)
    Q_PROPERTY(uint SensorUID MEMBER SensorUID)
    Q_PROPERTY(uint LocaleUID MEMBER LocaleUID)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(bool ShowPoint MEMBER ShowPoint)
    Q_PROPERTY(bool ShowUOM MEMBER ShowUOM)
    Q_PROPERTY(bool ShowName MEMBER ShowName)
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(int PointColor MEMBER PointColor)
    Q_PROPERTY(int SectionID MEMBER SectionID)
    Q_PROPERTY(int SectionIndex MEMBER SectionIndex)
    Q_PROPERTY(double UserMin MEMBER UserMin)
    Q_PROPERTY(double UserMax MEMBER UserMax)
    Q_PROPERTY(int UserMode MEMBER UserMode)
public:
    using TConfigItem::TConfigItem;
    uint MasterUID = 0;
    uint SensorUID = 0;
    uint LocaleUID = 0;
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
};

class TCVSensorList : public TConfigStruct {
    Q_OBJECT
public:
    using TConfigStruct::TConfigStruct;

protected:
    TConfigItem* CreateElement(const QString& name) override { return new TCVSensor(name, this); }
};

class TCVMarkers : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int Size MEMBER Size)
public:
    using TConfigItem::TConfigItem;
    bool Visible = true;
    int Size = 10;
};

// The chart branch. Its constructor creates the five sub-branches with this item as their parent
// and keeps typed pointers to them, so code holding the chart can reach the lists and the axis
// directly.
class TCVChart : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Direction MEMBER Direction)
public:
    TCVChart(const QString& name, TConfigItem* parent)
        : TConfigItem(name, parent),
          ColorList(new TCVColorList(QStringLiteral("ColorList"), this)),
          AxisTime(new TCVAxisTime(QStringLiteral("AxisTime"), this)),
          SectionList(new TCVSectionList(QStringLiteral("SectionList"), this)),
          SensorList(new TCVSensorList(QStringLiteral("SensorList"), this)),
          Markers(new TCVMarkers(QStringLiteral("Markers"), this)) {}
    int Direction = 0;
    TCVColorList* ColorList;
    TCVAxisTime* AxisTime;
    TCVSectionList* SectionList;
    TCVSensorList* SensorList;
    TCVMarkers* Markers;
};

// ---------------------------------------------------------------------------------------------
// The root

namespace {

// Supplies the folder part of the default file name. A missing version object, an empty name or
// "N/A" falls back to "Vorlane", so the path does not start with a bare separator.
QString internalName()
{
    QString name = GetSystemVersion() ? GetSystemVersion()->InternalName() : QString();
    if (name.isEmpty() || name == QLatin1String("N/A")) name = QStringLiteral("Vorlane");
    return name;
}

// Looks up a direct child by name and casts it without checking. The name and T must match a pair
// created in the root's constructor; a wrong type compiles and then reads the wrong memory.
template <class T>
T* child(const TConfigItem* parent, const char* name)
{
    return static_cast<T*>(parent->ChildNamed(QLatin1String(name)));
}

}  // namespace

// The doubled backslash is one character in the result, for example Vorlane\ChartViewZORV.
QString TConfigChartViewZORV::DefaultFileName() { return internalName() + QStringLiteral("\\ChartViewZORV"); }

// An empty file name selects the default name under the roaming application data folder; a given
// name is used with no base folder, so callers can point to a file of their own.
TConfigChartViewZORV::TConfigChartViewZORV(const QString& fileName)
    : TConfigJSON(QStringLiteral("ChartViewZORV"), fileName.isEmpty() ? folders::kRoamingAppData : folders::kNone,
                  fileName.isEmpty() ? DefaultFileName() : fileName)
{
    // The pointers are not kept, since passing this as parent lets child() find these items by
    // name later. Renaming one here means changing Assign and Settings too.
    new TConfigItem_FormPlace(QStringLiteral("Form"), this);
    new TCVDictView(QStringLiteral("DictView"), this);
    new TCVNavigate(QStringLiteral("Navigate"), this);
    auto* chart = new TCVChart(QStringLiteral("Chart"), this);
    // The colour list is created with the chart's and the markers' colours; a file's elements
    // then overwrite them by index.
    for (const TChartViewColor& c : TChartViewSettings::DefaultColors()) {
        // The current count is the index just past the end, so each pass appends: with two colours
        // present, Element(2) makes the third.
        auto* e = static_cast<TCVColor*>(chart->ColorList->Element(chart->ColorList->ChildCount()));
        e->Name = c.Name;
        e->Value = c.Value;
    }
}

// Copies the settings into the tree. Lists are filled by index and are not shortened: with eight
// colours in s, elements 8 and 9 keep the values they had. For a list that may have shrunk, start
// from a new tree, as SaveChartViewSettings does.
void TConfigChartViewZORV::Assign(const TChartViewSettings& s)
{
    child<TConfigItem_FormPlace>(this, "Form")->SetPlace(s.FormPlace);
    auto* dict = child<TCVDictView>(this, "DictView");
    dict->Size = s.DictView.Size;
    dict->Visible = s.DictView.Visible;
    auto* nav = child<TCVNavigate>(this, "Navigate");
    nav->Size = s.Navigate.Size;
    nav->Visible = s.Navigate.Visible;
    nav->CursorSize = s.Navigate.CursorSize;
    nav->MarkerSize = s.Navigate.MarkerSize;
    auto* chart = child<TCVChart>(this, "Chart");
    chart->Direction = s.Direction;
    for (size_t i = 0; i < s.Colors.size(); ++i) {
        auto* e = static_cast<TCVColor*>(chart->ColorList->Element(int(i)));
        e->Name = s.Colors[i].Name;
        e->Value = s.Colors[i].Value;
    }
    TCVAxisTime* a = chart->AxisTime;
    a->Color = s.AxisTime.Color;
    a->ShowDate = s.AxisTime.ShowDate;
    a->ShowTime = s.AxisTime.ShowTime;
    a->MaskDate = s.AxisTime.MaskDate;
    a->MaskTime = s.AxisTime.MaskTime;
    a->AlignTime = s.AxisTime.AlignTime;
    // Main and sub ticks share one copy loop; item is a copied pointer, so the writes still reach
    // the tree's own items.
    for (auto [item, ticks] : {std::pair{a->MainTicks, &s.AxisTime.MainTicks}, std::pair{a->SubTicks, &s.AxisTime.SubTicks}}) {
        item->Step = ticks->Step;
        item->Size = ticks->Size;
        item->Visible = ticks->Visible;
        item->Color = ticks->Color;
    }
    for (size_t i = 0; i < s.Sections.size(); ++i) {
        // Asking for an element by index creates it when the list is still too short, so a new
        // tree grows to the length of s.Sections.
        auto* e = static_cast<TCVSection*>(chart->SectionList->Element(int(i)));
        const TChartViewSection& v = s.Sections[i];
        e->Size = v.Size;
        e->ShowUOM = v.ShowUOM;
        e->ShowName = v.ShowName;
        e->ShowGrid = v.ShowGrid;
        e->StepGrid = v.StepGrid;
    }
    for (size_t i = 0; i < s.Sensors.size(); ++i) {
        auto* e = static_cast<TCVSensor*>(chart->SensorList->Element(int(i)));
        const TChartViewSensor& v = s.Sensors[i];
        e->MasterUID = v.MasterUID;
        e->SensorUID = v.SensorUID;
        e->LocaleUID = v.LocaleUID;
        e->Visible = v.Visible;
        e->ShowPoint = v.ShowPoint;
        e->ShowUOM = v.ShowUOM;
        e->ShowName = v.ShowName;
        e->Color = v.Color;
        e->PointColor = v.PointColor;
        e->SectionID = v.SectionID;
        e->SectionIndex = v.SectionIndex;
        e->UserMin = v.UserMin;
        e->UserMax = v.UserMax;
        e->UserMode = v.UserMode;
    }
    chart->Markers->Visible = s.Markers.Visible;
    chart->Markers->Size = s.Markers.Size;
}

// The reverse of Assign: builds a new settings object from whatever the tree holds now, whether
// defaults, loaded values or assigned ones.
TChartViewSettings TConfigChartViewZORV::Settings() const
{
    TChartViewSettings s;
    const auto* form = child<TConfigItem_FormPlace>(this, "Form");
    // A placement never stored is written as zeros; it reads back as none.
    s.FormPlace = form->IsValid() ? form->Place() : QString();
    // True when each character is a zero: "0000" has 4 zeros in 4 characters and is cleared, while
    // "0120" has 2 in 4 and is kept. An empty text matches as 0 == 0 and stays empty.
    if (s.FormPlace.count(QLatin1Char('0')) == s.FormPlace.size()) s.FormPlace.clear();
    const auto* dict = child<TCVDictView>(this, "DictView");
    s.DictView.Size = dict->Size;
    s.DictView.Visible = dict->Visible;
    const auto* nav = child<TCVNavigate>(this, "Navigate");
    s.Navigate.Size = nav->Size;
    s.Navigate.Visible = nav->Visible;
    s.Navigate.CursorSize = nav->CursorSize;
    s.Navigate.MarkerSize = nav->MarkerSize;
    const auto* chart = child<TCVChart>(this, "Chart");
    s.Direction = chart->Direction;
    // Drops any colours a new settings object starts with; otherwise the tree's colours would be
    // added behind them and ColorValue would find the earlier entries first.
    s.Colors.clear();
    for (int i = 0; i < chart->ColorList->ChildCount(); ++i) {
        const auto* e = static_cast<const TCVColor*>(chart->ColorList->Child(i));
        s.Colors.push_back({e->Name, e->Value});
    }
    const TCVAxisTime* a = chart->AxisTime;
    s.AxisTime.Color = a->Color;
    s.AxisTime.ShowDate = a->ShowDate;
    s.AxisTime.ShowTime = a->ShowTime;
    s.AxisTime.MaskDate = a->MaskDate;
    s.AxisTime.MaskTime = a->MaskTime;
    s.AxisTime.AlignTime = a->AlignTime;
    // Filled by position, so the order has to follow the structure's own field order: step, size,
    // visibility, colour.
    s.AxisTime.MainTicks = {a->MainTicks->Step, a->MainTicks->Size, a->MainTicks->Visible, a->MainTicks->Color};
    s.AxisTime.SubTicks = {a->SubTicks->Step, a->SubTicks->Size, a->SubTicks->Visible, a->SubTicks->Color};
    for (int i = 0; i < chart->SectionList->ChildCount(); ++i) {
        const auto* e = static_cast<const TCVSection*>(chart->SectionList->Child(i));
        s.Sections.push_back({e->Size, e->ShowUOM, e->ShowName, e->ShowGrid, e->StepGrid});
    }
    for (int i = 0; i < chart->SensorList->ChildCount(); ++i) {
        const auto* e = static_cast<const TCVSensor*>(chart->SensorList->Child(i));
        // Also by position. Neighbouring fields share types, so swapping two flags or two colours
        // would compile and silently exchange their meaning.
        s.Sensors.push_back({e->MasterUID, e->SensorUID, e->LocaleUID, e->Visible, e->ShowPoint, e->ShowUOM,
                             e->ShowName, e->Color, e->PointColor, e->SectionID, e->SectionIndex, e->UserMin,
                             e->UserMax, e->UserMode});
    }
    s.Markers.Visible = chart->Markers->Visible;
    s.Markers.Size = chart->Markers->Size;
    return s;
}

// The settings are replaced whatever the result code says, so the caller's earlier values are gone
// even after a failed load. Keep a copy if they matter, and check the returned code.
int LoadChartViewSettings(TChartViewSettings& settings, const QString& fileName)
{
    TConfigChartViewZORV root(fileName);
    const int rc = root.Load();
    settings = root.Settings();
    return rc;
}

int SaveChartViewSettings(const TChartViewSettings& settings, const QString& fileName)
{
    // A fresh tree each time, so lists that shrank are written with their new length.
    TConfigChartViewZORV root(fileName);
    root.Assign(settings);
    // The result of writing goes straight back to the caller; nothing here reports a failure.
    return root.Save();
}

#include "unitChartView_Config.moc"
