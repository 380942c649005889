#include "unitEDevice_MFD_ZORV_Dialog_ChartSetup.h"

#include "unitChartView_Language.h"

#include "unitChartView_Texts.h"

#include "unitChartView_Logic.h"
#include "unitExChart.h"
#include "unitRES_controls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

namespace {

// Takes the colour as the plain integer kept in the settings and converts it the same way as the
// colour dialogs below do.
QIcon colorIcon(int bgr)
{
    QPixmap p(12, 12);
    p.fill(ToQColor(TColorRef(bgr)));
    return QIcon(p);
}

// A QTime cannot hold 24 hours, so the step is cut to 0..86399999 ms, which ends at 23:59:59.999;
// 86400000 would otherwise wrap round to 00:00:00. A step of 90000 becomes 00:01:30.
QTime msToTime(int ms) { return QTime(0, 0).addMSecs(std::clamp(ms, 0, 86399999)); }
// The way back from msToTime: 00:01:30 gives 90000.
int timeToMs(const QTime& t) { return QTime(0, 0).msecsTo(t); }

}  // namespace

TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(const TChartViewSettings& settings,
                                                                               const TExChart* chart, QWidget* parent)
    : QDialog(parent), m_s(settings), m_chart(chart)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_ChartSetup"));
    // Made before the pages, because they register their texts with it while they are built. The
    // callback uses lists created further down; constructing the keeper does not call it.
    m_texts = new TChartTextKeeper(this, [this] { retranslate(); });
    m_texts->Keep(this, "Настройка графика");
    // With no sections there would be no row to select and nothing for the count box, whose
    // minimum is 1, to agree with. Two sections of 50 % fill the sheet, and this must happen
    // before pageSections reads the vector.
    if (m_s.Sections.empty()) {
        m_s.Sections.resize(2);
        for (auto& s : m_s.Sections) s.Size = 50;
    }
    m_categories = new QListWidget(this);
    m_categories->setObjectName(QStringLiteral("Categories"));
    // The items start empty and categoryCaptions names them. Their number must match its four keys
    // and the four pages added below.
    for (int i = 0; i < 4; ++i) m_categories->addItem(QString());
    categoryCaptions();
    m_categories->setFixedWidth(170);
    m_pages = new QStackedWidget(this);
    // The order of these calls fixes the page numbers, which have to agree with the order of the
    // category rows.
    m_pages->addWidget(pageSections());
    m_pages->addWidget(pageSensors());
    m_pages->addWidget(pageAxis());
    m_pages->addWidget(pageInterior());
    connect(m_categories, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);

    auto* left = new QVBoxLayout;
    left->addWidget(m_texts->Kept(new QLabel(this), "Категория"));
    left->addWidget(m_categories, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_pages, 1);
    auto* buttons = new QDialogButtonBox(this);
    // OK is a fixed text outside the keeper, while the cancel button is created blank and gets its
    // caption from the keeper.
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("_BTNOK"));
    QPushButton* cancel = m_texts->Kept(buttons->addButton(QString(), QDialogButtonBox::RejectRole), "Отмена");
    cancel->setObjectName(QStringLiteral("_BTNCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    PrepareForm(this);
    resize(720, 480);
    // Selecting the row fires currentRowChanged, so this has to come after the connection to the
    // page stack.
    ShowPage(0);
}

// Goes through the category list and not the page stack, so that the highlighted row and the shown
// page stay in step.
void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::ShowPage(int index) { m_categories->setCurrentRow(index); }

// Sections -------------------------------------------------------------------------------------------
QWidget* TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::pageSections()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* orient = m_texts->Kept(new QGroupBox(page), "Ориентация листа");
    auto* oh = new QHBoxLayout(orient);
    m_direction = new QLineEdit(ChartDirectionName(m_s.Direction), orient);
    m_direction->setReadOnly(true);
    auto* rotate = m_texts->Kept(new QPushButton(orient), "Повернуть");
    connect(rotate, &QPushButton::clicked, this, [this] {
        // Swaps 0 and 1; a stored value other than these two turns into 1 on the first click.
        m_s.Direction = m_s.Direction == 1 ? 0 : 1;
        m_direction->setText(ChartDirectionName(m_s.Direction));
    });
    oh->addWidget(m_direction, 1);
    oh->addWidget(rotate);
    v->addWidget(orient);

    auto* count = new QHBoxLayout;
    count->addWidget(m_texts->Kept(new QLabel(page), "Отображать на листе"));
    m_sectionCount = new QSpinBox(page);
    m_sectionCount->setRange(1, 10);
    m_sectionCount->setValue(int(m_s.Sections.size()));
    m_sectionWord = new QLabel(SectionsWord(int(m_s.Sections.size())), page);
    count->addWidget(m_sectionCount);
    count->addWidget(m_sectionWord);
    count->addStretch(1);
    v->addLayout(count);
    // Connected after the initial setValue, so opening the dialog does not count as an edit. Later
    // fillSections writes this box itself, with m_loading set, and the test keeps that from coming
    // back as a new count.
    connect(m_sectionCount, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_loading) SetSectionCount(n);
    });

    auto* lists = new QHBoxLayout;
    auto* listBox = m_texts->Kept(new QGroupBox(page), "Список секций");
    auto* lv = new QVBoxLayout(listBox);
    m_sections = new QListWidget(listBox);
    lv->addWidget(m_sections);
    lists->addWidget(listBox);
    auto* params = new QGroupBox(page);
    auto* f = new QFormLayout(params);
    m_sectionSize = new QSpinBox(params);
    m_sectionSize->setRange(0, 100);
    m_sectionGrid = new QSpinBox(params);
    m_sectionGrid->setRange(0, 50);
    m_sectionShowGrid = m_texts->Kept(new QCheckBox(params), "Отображать сетку разметки");
    m_sectionShowUOM = m_texts->Kept(new QCheckBox(params), "Отображать единицы измерения");
    m_sectionShowName = m_texts->Kept(new QCheckBox(params), "Отображать наименование датчика");
    m_texts->KeepRow(f, "Размер секции (%)", m_sectionSize);
    m_texts->KeepRow(f, "Количество линий в сетке", m_sectionGrid);
    f->addRow(m_sectionShowGrid);
    f->addRow(m_sectionShowUOM);
    f->addRow(m_sectionShowName);
    lists->addWidget(params, 1);
    v->addLayout(lists, 1);

    // Has to be connected before fillSections runs at the end of this method: its row selection is
    // what first loads the size, grid and check boxes.
    connect(m_sections, &QListWidget::currentRowChanged, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showSection);
    // The section is looked up anew for each change, since changing the count may resize the
    // vector and move its elements. The result is null while controls are being loaded or when no
    // row is selected, and the handlers below then do nothing.
    auto current = [this]() -> TChartViewSection* {
        const int i = m_sections->currentRow();
        return !m_loading && i >= 0 && i < int(m_s.Sections.size()) ? &m_s.Sections[size_t(i)] : nullptr;
    };
    // The size does not go through the current() lookup like the other fields: SetSectionSize lets
    // chartview apply it, then shows the size that was really stored and renews the row's caption.
    connect(m_sectionSize, &QSpinBox::valueChanged, this, [this](int size) {
        if (!m_loading) SetSectionSize(m_sections->currentRow(), size);
    });
    connect(m_sectionGrid, &QSpinBox::valueChanged, this, [current](int n) {
        if (auto* s = current()) s->StepGrid = n;
    });
    connect(m_sectionShowGrid, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* s = current()) s->ShowGrid = on;
    });
    connect(m_sectionShowUOM, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* s = current()) s->ShowUOM = on;
    });
    connect(m_sectionShowName, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* s = current()) s->ShowName = on;
    });
    // Comes last because it uses the list, the count box and the word label, and through the row
    // selection also the parameter controls.
    fillSections();
    return page;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::categoryCaptions()
{
    // Same order as the pages in the constructor: row 0 is sections, 1 sensors, 2 time axis, 3
    // interior.
    const char* keys[] = {"Основные параметры", "Датчики", "Шкала времени", "Оформление"};
    for (int i = 0; i < 4; ++i)
        if (QListWidgetItem* item = m_categories->item(i)) item->setText(ChartViewText(keys[i]));
}

// Runs from the keeper after the kept texts are set. The category names and the section rows are
// not kept objects but texts put together here, so they are made again.
void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::retranslate()
{
    categoryCaptions();
    fillSections();
}

// Rebuilds the section rows from m_s and keeps the selected row where it can. Used for the first
// filling, after a change of count and after a change of language.
void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::fillSections()
{
    m_loading = true;
    // currentRow is -1 on the first filling, when the list is still empty; the maximum turns that
    // into row 0.
    const int keep = std::max(0, m_sections->currentRow());
    m_sections->clear();
    // With the key's own wording, the first section at 50 gives "Секция 1 (50 %)": the last
    // percent sign has no digit after it, so arg leaves it alone.
    for (size_t i = 0; i < m_s.Sections.size(); ++i)
        m_sections->addItem(ChartViewText("Секция %1 (%2 %)").arg(i + 1).arg(m_s.Sections[i].Size));
    m_sectionCount->setValue(int(m_s.Sections.size()));
    m_sectionWord->setText(SectionsWord(int(m_s.Sections.size())));
    m_loading = false;
    // When sections were removed, the old row may be gone: with row 3 selected and 2 sections
    // left, min(3, 1) selects row 1, the last one. The selection makes showSection load the
    // controls.
    m_sections->setCurrentRow(std::min(keep, int(m_s.Sections.size()) - 1));
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showSection(int index)
{
    // Clearing the list reports row -1, which ends here.
    if (index < 0 || index >= int(m_s.Sections.size())) return;
    const TChartViewSection& s = m_s.Sections[size_t(index)];
    // The spin boxes cut values to their ranges, the size to 0..100. Without the flag such a cut
    // value would be written into the settings just because the row was selected.
    m_loading = true;
    m_sectionSize->setValue(s.Size);
    m_sectionGrid->setValue(s.StepGrid);
    m_sectionShowGrid->setChecked(s.ShowGrid);
    m_sectionShowUOM->setChecked(s.ShowUOM);
    m_sectionShowName->setChecked(s.ShowName);
    m_loading = false;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::SetSectionCount(int count)
{
    chartview::SetSectionCount(m_s, count);
    fillSections();
    if (m_sensorSection) {
        m_loading = true;
        m_sensorSection->setMaximum(std::max(1, int(m_s.Sections.size())));
        m_loading = false;
        showSensor(m_sensors->currentRow());  // a sensor moved off a removed section shows its new one
    }
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::SetSectionSize(int index, int size)
{
    // index may be -1 when the size box changes with no row selected; the range test below keeps
    // that from reaching the vector here.
    chartview::SetSectionSize(m_s, index, size);
    if (index >= 0 && index < int(m_s.Sections.size())) {
        // The stored size may differ from the one asked for, so it is written back to the box. The
        // flag stops that write from calling this method again.
        m_loading = true;
        m_sectionSize->setValue(m_s.Sections[size_t(index)].Size);
        if (QListWidgetItem* item = m_sections->item(index))
            item->setText(ChartViewText("Секция %1 (%2 %)").arg(index + 1).arg(m_s.Sections[size_t(index)].Size));
        m_loading = false;
    }
}

// Sensors --------------------------------------------------------------------------------------------
QString TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::sensorCaption(const TChartViewSensor& e) const
{
    // The chart is optional. A sensor is the same one only when all three parts of the key agree:
    // master, sensor and locale.
    if (m_chart)
        for (int i = 0; i < m_chart->Sensors.Count(); ++i) {
            const TExChartSensor* s = m_chart->Sensors.Item(i);
            if (s->Key.MasterUID == e.MasterUID && s->Key.SensorUID == e.SensorUID && s->Key.LocaleUID == e.LocaleUID)
                return s->Caption;
        }
    // Fallback for a sensor the chart does not have: the master as 8 hex digits and the locale in
    // decimal, so master 0x1A2B with locale 3 reads "00001a2b:3".
    return QStringLiteral("%1:%2").arg(e.MasterUID, 8, 16, QLatin1Char('0')).arg(e.LocaleUID);
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::pageSensors()
{
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* listBox = m_texts->Kept(new QGroupBox(page), "Список датчиков");
    auto* lv = new QVBoxLayout(listBox);
    m_sensors = new QListWidget(listBox);
    for (const TChartViewSensor& e : m_s.Sensors) m_sensors->addItem(sensorCaption(e));
    lv->addWidget(m_sensors);
    h->addWidget(listBox);

    auto* right = new QVBoxLayout;
    auto* limits = m_texts->Kept(new QGroupBox(page), "Параметры по значению");
    auto* lf = new QFormLayout(limits);
    m_useMax = m_texts->Kept(new QCheckBox(limits), "С учетом максимального значения");
    m_max = new QDoubleSpinBox(limits);
    m_useMin = m_texts->Kept(new QCheckBox(limits), "С учетом минимального значения");
    m_min = new QDoubleSpinBox(limits);
    for (QDoubleSpinBox* b : {m_max, m_min}) {
        b->setRange(-1e12, 1e12);
        b->setDecimals(3);
    }
    lf->addRow(m_useMax, m_max);
    lf->addRow(m_useMin, m_min);
    right->addWidget(limits);
    auto* show = m_texts->Kept(new QGroupBox(page), "Отображение");
    auto* sf = new QFormLayout(show);
    m_sensorVisible = m_texts->Kept(new QCheckBox(show), "Показывать датчик");
    m_sensorSection = new QSpinBox(show);
    m_sensorSection->setRange(1, std::max(1, int(m_s.Sections.size())));  // the sections there are
    m_sensorColor = new QPushButton(show);
    m_sensorPoints = m_texts->Kept(new QCheckBox(show), "Показывать \"точки\"");
    sf->addRow(m_sensorVisible);
    m_texts->KeepRow(sf, "Секция", m_sensorSection);
    m_texts->KeepRow(sf, "Цвет графика", m_sensorColor);
    sf->addRow(m_sensorPoints);
    right->addWidget(show);
    right->addStretch(1);
    h->addLayout(right, 1);

    connect(m_sensors, &QListWidget::currentRowChanged, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showSensor);
    auto current = [this]() -> TChartViewSensor* {
        const int i = m_sensors->currentRow();
        return !m_loading && i >= 0 && i < int(m_s.Sensors.size()) ? &m_s.Sensors[size_t(i)] : nullptr;
    };
    connect(m_useMax, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* e = current()) e->UserMode = on ? (e->UserMode | 0x4) : (e->UserMode & ~0x4);
    });
    connect(m_useMin, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* e = current()) e->UserMode = on ? (e->UserMode | 0x2) : (e->UserMode & ~0x2);
    });
    connect(m_max, &QDoubleSpinBox::valueChanged, this, [current](double v) {
        if (auto* e = current()) e->UserMax = v;
    });
    connect(m_min, &QDoubleSpinBox::valueChanged, this, [current](double v) {
        if (auto* e = current()) e->UserMin = v;
    });
    connect(m_sensorVisible, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* e = current()) e->Visible = on;
    });
    connect(m_sensorPoints, &QCheckBox::toggled, this, [current](bool on) {
        if (auto* e = current()) e->ShowPoint = on;
    });
    connect(m_sensorSection, &QSpinBox::valueChanged, this, [current](int n) {
        if (auto* e = current()) e->SectionID = n;
    });
    connect(m_sensorColor, &QPushButton::clicked, this, [this, current] {
        auto* e = current();
        if (!e) return;
        const QColor c = QColorDialog::getColor(ToQColor(TColorRef(e->Color)), this);
        if (!c.isValid()) return;
        e->Color = e->PointColor = int(FromQColor(c));
        m_sensorColor->setIcon(colorIcon(e->Color));
    });
    if (!m_s.Sensors.empty()) m_sensors->setCurrentRow(0);
    return page;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showSensor(int index)
{
    if (index < 0 || index >= int(m_s.Sensors.size())) return;
    const TChartViewSensor& e = m_s.Sensors[size_t(index)];
    m_loading = true;
    m_useMax->setChecked(e.UserMode & 0x4);
    m_useMin->setChecked(e.UserMode & 0x2);
    m_max->setValue(e.UserMax);
    m_min->setValue(e.UserMin);
    m_sensorVisible->setChecked(e.Visible);
    m_sensorPoints->setChecked(e.ShowPoint);
    // The box starts at 1, so a section number of 0 or less is shown as 1. The stored number stays
    // as it was until the user changes the box, because m_loading is set.
    m_sensorSection->setValue(std::max(1, e.SectionID));
    m_sensorColor->setIcon(colorIcon(e.Color));
    m_loading = false;
}

// Time axis ------------------------------------------------------------------------------------------
QWidget* TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::pageAxis()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* ticks = m_texts->Kept(new QGroupBox(page), "Цена деления");
    auto* tf = new QFormLayout(ticks);
    // These controls need no members: they are filled once from the settings, and after that
    // changes flow only from them into m_s.
    auto* mainStep = new QTimeEdit(msToTime(m_s.AxisTime.MainTicks.Step), ticks);
    auto* subStep = new QTimeEdit(msToTime(m_s.AxisTime.SubTicks.Step), ticks);
    for (QTimeEdit* e : {mainStep, subStep}) e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_texts->KeepRow(tf, "Основные деления", mainStep);
    m_texts->KeepRow(tf, "Промежуточные деления", subStep);
    v->addWidget(ticks);
    // A tick step is at least one second: 00:00:00 is stored as 1000 ms, not as a zero step. The
    // handlers are connected after the first values are set, so opening the page alone changes
    // nothing.
    connect(mainStep, &QTimeEdit::timeChanged, this, [this](const QTime& t) { m_s.AxisTime.MainTicks.Step = std::max(1000, timeToMs(t)); });
    connect(subStep, &QTimeEdit::timeChanged, this, [this](const QTime& t) { m_s.AxisTime.SubTicks.Step = std::max(1000, timeToMs(t)); });

    // The mask pickers: whole masks of the program's date-time language, shown with a sample.
    auto* masks = new QFormLayout;
    auto* timeMask = new QComboBox(page);
    for (const char* m : {"hh:nn:ss.zzz", "hh:nn:ss", "hh:nn"}) timeMask->addItem(QLatin1String(m));
    auto* dateMask = new QComboBox(page);
    for (const char* m : {"dd/mm/yy", "dd/mm/yyyy", "dd/mm"}) dateMask->addItem(QLatin1String(m));
    for (auto [box, value] : {std::pair{timeMask, m_s.AxisTime.MaskTime}, std::pair{dateMask, m_s.AxisTime.MaskDate}}) {
        // setCurrentText on a box that is not editable picks an existing entry only. A mask from
        // the settings that is not among the three is therefore added as a fourth, and it is
        // selected before the handlers are connected, so it survives unchanged.
        if (box->findText(value) < 0) box->addItem(value);
        box->setCurrentText(value);
    }
    auto* timeSample = new QLabel(QStringLiteral("00:00:00.000"), page);
    auto* dateSample = new QLabel(QStringLiteral("00/00/0000"), page);
    auto* th = new QHBoxLayout;
    th->addWidget(timeMask);
    th->addWidget(timeSample);
    auto* dh = new QHBoxLayout;
    dh->addWidget(dateMask);
    dh->addWidget(dateSample);
    m_texts->KeepRow(masks, "Отображать время в формате", th);
    m_texts->KeepRow(masks, "Отображать дату в формате", dh);
    // The form had no parent until now; adding it to the page's layout gives the row labels made
    // by KeepRow their parent widget.
    v->addLayout(masks);
    connect(timeMask, &QComboBox::currentTextChanged, this, [this](const QString& t) { m_s.AxisTime.MaskTime = t; });
    connect(dateMask, &QComboBox::currentTextChanged, this, [this](const QString& t) { m_s.AxisTime.MaskDate = t; });

    auto* mainVisible = m_texts->Kept(new QCheckBox(page), "Отображать линии основных делений");
    mainVisible->setChecked(m_s.AxisTime.MainTicks.Visible);
    auto* subVisible = m_texts->Kept(new QCheckBox(page), "Отображать линии промежуточных делений");
    subVisible->setChecked(m_s.AxisTime.SubTicks.Visible);
    connect(mainVisible, &QCheckBox::toggled, this, [this](bool on) { m_s.AxisTime.MainTicks.Visible = on; });
    connect(subVisible, &QCheckBox::toggled, this, [this](bool on) { m_s.AxisTime.SubTicks.Visible = on; });
    v->addWidget(mainVisible);
    v->addWidget(subVisible);
    v->addStretch(1);
    return page;
}

// Interior and markers -------------------------------------------------------------------------------
QWidget* TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::pageInterior()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* h = new QHBoxLayout;
    auto* listBox = m_texts->Kept(new QGroupBox(page), "Список дополнительных элементов");
    auto* lv = new QVBoxLayout(listBox);
    m_colors = new QListWidget(listBox);
    // One row for each entry of m_s.Colors, in the same order, so the row number finds the colour
    // again.
    for (const TChartViewColor& c : m_s.Colors)
        m_colors->addItem(new QListWidgetItem(colorIcon(c.Value), TChartViewSettings::ColorCaption(c.Name)));
    lv->addWidget(m_colors);
    h->addWidget(listBox, 1);
    auto* item = m_texts->Kept(new QGroupBox(page), "Параметры элемента");
    auto* f = new QFormLayout(item);
    m_colorButton = new QPushButton(item);
    m_texts->KeepRow(f, "Цвет", m_colorButton);
    h->addWidget(item);
    v->addLayout(h, 1);
    connect(m_colors, &QListWidget::currentRowChanged, this, &TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showColor);
    connect(m_colorButton, &QPushButton::clicked, this, [this] {
        const int i = m_colors->currentRow();
        if (i < 0 || i >= int(m_s.Colors.size())) return;
        const QColor c = QColorDialog::getColor(ToQColor(TColorRef(m_s.Colors[size_t(i)].Value)), this);
        if (!c.isValid()) return;
        m_s.Colors[size_t(i)].Value = int(FromQColor(c));
        m_colors->item(i)->setIcon(colorIcon(m_s.Colors[size_t(i)].Value));
        // The row has not changed, so no signal arrives; the button is brought up to date by hand.
        showColor(i);
    });

    auto* markers = m_texts->Kept(new QGroupBox(page), "Маркеры");
    auto* mf = new QFormLayout(markers);
    auto* visible = m_texts->Kept(new QCheckBox(markers), "Отображать");
    visible->setChecked(m_s.Markers.Visible);
    auto* size = new QSpinBox(markers);
    // A size outside 1..100 is shown cut to the range, but it is not stored, since the handler is
    // connected later.
    size->setRange(1, 100);
    size->setValue(m_s.Markers.Size);
    mf->addRow(visible);
    m_texts->KeepRow(mf, "Размер (%)", size);
    v->addWidget(markers);
    connect(visible, &QCheckBox::toggled, this, [this](bool on) { m_s.Markers.Visible = on; });
    connect(size, &QSpinBox::valueChanged, this, [this](int n) { m_s.Markers.Size = n; });
    if (!m_s.Colors.empty()) m_colors->setCurrentRow(0);
    return page;
}

void TfrmEDevice_MFD_ZORV_Dialog_ChartSetup::showColor(int index)
{
    if (index < 0 || index >= int(m_s.Colors.size())) return;
    m_colorButton->setIcon(colorIcon(m_s.Colors[size_t(index)].Value));
    // Prints the stored integer as it stands, padded to six hex digits: 255 reads "#0000FF".
    m_colorButton->setText(QStringLiteral("#%1").arg(m_s.Colors[size_t(index)].Value, 6, 16, QLatin1Char('0')).toUpper());
}
