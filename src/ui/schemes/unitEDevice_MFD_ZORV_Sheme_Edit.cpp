/*
 * Walks the user through one task in six wizard pages and keeps the task's record in step with the
 * controls. The constructor builds the pages, loads an existing task and then connects the
 * controls, so that a user's edit reaches changed(), which settles the enabling and calls
 * Rebuild(). Rebuild() writes the record afresh through buildTask(), validates it and refreshes
 * the side panel, one widget that PageShown() moves from page to page. The record is therefore
 * edited live: done() restores the copy taken at the start unless the dialog was accepted.
 * m_loading silences the handlers while code sets controls, and m_ready holds back work until the
 * pages exist.
 */
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"

#include "unitSchemes_Texts.h"
#include "unitSchemes_Validate.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitRES_controls.h"
#include "unitSensors_Ids.h"
#include "unitUI_Boxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Takes UTF-8 source text and returns it untranslated when no locale service is available, so
// captions still appear.
QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

// The table's order matters: a name's position in this list plus 1 is the unit code stored in the
// record. Without a unit table the list is empty, and TUnitEdit::Unit() then answers 0.
QStringList unitNames(const TEGUID& kind)
{
    QStringList names;
    if (const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM())
        for (const tagSensorUOM& u : units->Units(kind)) names << u.name;
    return names;
}

// The inner widgets belong to e.box, so Qt deletes them with it and the returned struct may be
// copied freely. The spin box clamps: a stored value outside min..max is pulled to the nearest
// limit on load, and the next buildTask() writes that limit to the record.
TUnitEdit makeUnitEdit(QWidget* parent, const TEGUID& kind, int min, int max)
{
    TUnitEdit e;
    e.box = new QWidget(parent);
    auto* row = new QHBoxLayout(e.box);
    row->setContentsMargins(0, 0, 0, 0);
    e.value = new QSpinBox(e.box);
    e.value->setRange(min, max);
    e.unit = new QComboBox(e.box);
    e.unit->addItems(unitNames(kind));
    row->addWidget(e.value, 1);
    row->addWidget(e.unit);
    return e;
}

// The channel rows of a kind's mask in the order PWR, T, P (both pressure bits), HR.
std::vector<TEmbeddedQuerySensorItem> channelItems(std::uint32_t mask)
{
    std::vector<TEmbeddedQuerySensorItem> items;
    for (const zorvtask::TTaskChannel& c : zorvtask::TaskChannels(mask)) items.push_back({c.kind, c.caption, c.bits});
    return items;
}

// Each row that really changes fires itemChanged, so the rules in measureChanged() and
// writeChanged() apply here as they do to a click. Ticking the whole write list thus ticks the
// measure list too.
void checkAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
}

bool isChecked(QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; }

// Packs three radio buttons into one exit word: 0 finishes, kGoto with kNext goes to the next
// task, and kGoto with a number jumps to that task. For example, a jump to task 5 gives 5 | kGoto.
// loadExit() is the inverse.
std::uint16_t exitOf(QRadioButton* next, QRadioButton* jump, QSpinBox* number)
{
    if (next->isChecked()) return zorvexit::kGoto | zorvexit::kNext;
    if (jump->isChecked()) return std::uint16_t(number->value()) | zorvexit::kGoto;
    return 0;
}

// kNext is tested first, so it wins over any target number in the word. A word with neither kNext
// nor a target loads as "finish", even if kGoto is set, and exitOf() then writes it back as 0.
void loadExit(std::uint16_t exit, QRadioButton* finish, QRadioButton* next, QRadioButton* jump, QSpinBox* number)
{
    const int masked = exit & zorvexit::kTargetMask;
    if (exit & zorvexit::kNext) next->setChecked(true);
    else if (masked != 0) {
        jump->setChecked(true);
        number->setValue(masked);
    } else finish->setChecked(true);
}

}  // namespace

void TUnitEdit::SetEnabled(bool on)
{
    value->setEnabled(on);
    unit->setEnabled(on);
}

// Codes start at 1 while the list starts at 0. With nothing selected the index is -1, so the code
// is 0.
int TUnitEdit::Unit() const { return unit->currentIndex() + 1; }

void TUnitEdit::SetUnit(int code)
{
    // An unknown code leaves the current choice alone. With three units, code 3 selects index 2,
    // while 0 and 4 are ignored.
    if (code >= 1 && code <= unit->count()) unit->setCurrentIndex(code - 1);
}

TfrmEDevice_MFD_ZORV_Sheme_Edit::TfrmEDevice_MFD_ZORV_Sheme_Edit(TEDeviceZORVQuery& task, QWidget* parent)
    : TWizardDialog(parent), m_task(task), m_copy(task.Record), m_isNew(task.Record.Params.Measure == 0)
{
    // Must precede buildChannels(), which makes one row per item in both lists. From then on, row
    // i of either list stands for m_items[i].
    m_items = channelItems(task.ValidSensor);
    // A task without a positive number is captioned as number 1; Rebuild() uses the same fallback
    // for the description.
    m_captionBase = tr8(m_isNew ? "Создание задания" : "Изменение задания") + QStringLiteral(" № ")
                    + QString::number(task.Number() > 0 ? task.Number() : 1);

    m_infoBox = new QGroupBox(tr8("Созданные параметры задания"), this);
    auto* infoLayout = new QVBoxLayout(m_infoBox);
    m_infoPicture = new QLabel(m_infoBox);
    m_info = new QLabel(m_infoBox);
    m_info->setWordWrap(true);
    m_info->setTextFormat(Qt::RichText);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setMinimumWidth(260);
    infoLayout->addWidget(m_infoPicture);
    infoLayout->addWidget(m_info, 1);
    m_infoBox->hide();  // until a page with the side panel takes it

    // The order of these calls fixes the page numbers that Rebuild() and PageShown() rely on:
    // welcome is 0 and has no side panel, and the five pages wrapped by withInfo() are 1 to 5.
    AddPage(buildWelcome());
    AddPage(withInfo(buildStart()), tr8("Условие начала работы задания"),
            tr8("Укажите параметры, при которых задание должно начать работу"));
    AddPage(withInfo(buildChannels()), tr8("Каналы прибора для измерений и дискретность измерений"),
            tr8("Укажите каналы приборы, по которым задание будет выполнять измерения"));
    AddPage(withInfo(buildStop()), tr8("Условие завершения"), tr8("Укажите параметры, при которых задание закончит работу"));
    AddPage(withInfo(buildBreak()), tr8("Условие переключения"), tr8("Укажите параметры досрочного завершения задания"));
    AddPage(withInfo(buildFinish()), tr8("Задание сформировано"), QString());

    // Until this is set, changed(), Rebuild() and PageShown() return at once, since they touch
    // controls of pages that may not be built yet.
    m_ready = true;
    // Loading comes before the connections below, so the half-loaded controls are not written back
    // over the record they are being read from. A new task keeps the defaults set by the build
    // methods.
    if (!m_isNew) loadFromTask();
    // Controls are found by type, so one added to a page later is connected without further code.
    // The "all channels" push buttons are not checkable and are skipped here. Switching a radio
    // button toggles two of them, so changed() runs twice and the second run leaves the final
    // state.
    for (auto* b : findChildren<QAbstractButton*>())
        if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, [this] { changed(); });
    for (auto* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, [this] { changed(); });
    for (auto* c : findChildren<QComboBox*>()) connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(measureList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { measureChanged(i); });
    connect(writeList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { writeChanged(i); });
    // Nothing was connected during loading, so this one call brings the enabling, the record and
    // the panel up to date.
    changed();
    PrepareForm(this);
}

// Puts the controls beside an empty holder that PageShown() later fills with the shared panel.
// Holders are stored in call order, so page n owns m_infoHolders[n - 1], and the calls must follow
// the page order.
QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::withInfo(QWidget* controls)
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->addWidget(controls, 1);
    auto* holder = new QWidget(page);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    row->addWidget(holder);
    m_infoHolders.push_back(holder);
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildWelcome()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* heading = new QLabel(tr8("Мастер создания задания"), page);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    heading->setFont(f);
    QString body = tr8("Этот мастер помогает") + QStringLiteral(":\n\n\n");
    const char* bullets[] = {" создать новое задание для схемы работы", " изменить существующее задание",
                             " настроить в задании все необходимые параметры", " задать ограничения при работе задания"};
    QStringList lines;
    for (const char* b : bullets) lines << QStringLiteral("•") + tr8(b);
    body += lines.join(QStringLiteral("\n\n"));
    auto* text = new QLabel(body, page);
    text->setWordWrap(true);
    v->addWidget(heading);
    v->addWidget(text);
    v->addStretch(1);
    v->addWidget(new QLabel(tr8("Для продолжения нажмите кнопку 'Далее >'"), page));
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildStart()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* group = new QGroupBox(tr8("Начать выполнение измерений"), w);
    auto* g = new QVBoxLayout(group);
    // These two exclude each other because they share a parent. The exclusive sets further down
    // share the parent w instead and need explicit groups.
    startAtOnce = new QRadioButton(tr8("сразу после перехода в рабочий режим"), group);
    startDelay = new QRadioButton(tr8("через интервал времени после перехода в рабочий режим"), group);
    startDelayEdit = makeUnitEdit(group, sensorkind::kRTC, 0, 1000000);
    startAtOnce->setChecked(true);
    g->addWidget(startAtOnce);
    g->addWidget(startDelay);
    g->addWidget(startDelayEdit.box);
    v->addWidget(group);

    const zorvtask::TEditRange tr = zorvtask::EditRange(zorvtask::TEditField::kTemperature);
    const zorvtask::TEditRange pr = zorvtask::EditRange(zorvtask::TEditField::kPressure);
    startT = new QCheckBox(tr8("при изменении температуры"), w);
    startTAbove = new QRadioButton(tr8("больше"), w);
    startTBelow = new QRadioButton(tr8("меньше"), w);
    startTEdit = makeUnitEdit(w, sensorkind::kT, int(tr.min), int(tr.max));
    startP = new QCheckBox(tr8("при изменении давления"), w);
    startPAbove = new QRadioButton(tr8("больше"), w);
    startPBelow = new QRadioButton(tr8("меньше"), w);
    startPEdit = makeUnitEdit(w, sensorkind::kP, int(pr.min), int(pr.max));
    startAnd = new QRadioButton(tr8("И"), w);
    startOr = new QRadioButton(tr8("ИЛИ"), w);
    // All six buttons have the parent w, and Qt would otherwise treat them as one exclusive set. A
    // group per pair makes them independent. The first of each pair is the default: "above" for
    // both values and "И" between them.
    for (auto [a, b] : {std::pair{startTAbove, startTBelow}, std::pair{startPAbove, startPBelow}, std::pair{startAnd, startOr}}) {
        auto* grp = new QButtonGroup(w);
        grp->addButton(a);
        grp->addButton(b);
        a->setChecked(true);
    }
    auto addRow = [&](QCheckBox* box, QRadioButton* a, QRadioButton* b, QWidget* edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(a);
        row->addWidget(b);
        row->addWidget(edit, 1);
        v->addLayout(row);
    };
    addRow(startT, startTAbove, startTBelow, startTEdit.box);
    auto* andOr = new QHBoxLayout;
    andOr->addWidget(startAnd);
    andOr->addWidget(startOr);
    andOr->addStretch(1);
    v->addLayout(andOr);
    addRow(startP, startPAbove, startPBelow, startPEdit.box);
    v->addStretch(1);
    return w;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildChannels()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->addWidget(new QLabel(tr8("Дискретность измерения"), w));
    period = makeUnitEdit(w, sensorkind::kRTC, 0, 1000000);
    // The default for a new task is one measurement per second; loadFromTask() overwrites it for
    // an existing one.
    period.value->setValue(1);
    period.SetUnit(timeunit::kSecond);
    v->addWidget(period.box);
    // Creates a list and stores it in the member passed by reference, so both lists get the same
    // rows in the same order. measureChanged() and writeChanged() depend on this when they use one
    // row number for both.
    auto makeList = [&](const char* caption, QListWidget*& list) {
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(tr8(caption), w), 1);
        auto* all = new QPushButton(tr8("все каналы"), w);
        head->addWidget(all);
        v->addLayout(head);
        list = new QListWidget(w);
        for (const TEmbeddedQuerySensorItem& item : m_items) {
            auto* row = new QListWidgetItem(item.caption, list);
            // The flags leave out selection, so a row can be ticked but not highlighted. The check
            // state set next is also what makes the check box appear.
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
        }
        v->addWidget(list);
        // The click handler runs long after this lambda has returned, so it captures a copy of the
        // pointer rather than the local reference.
        QListWidget* target = list;
        connect(all, &QPushButton::clicked, this, [target] { checkAll(target); });
    };
    makeList("Выполнять измерение", measureList);
    makeList("Выполнять запись", writeList);
    return w;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildStop()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* group = new QGroupBox(tr8("Завершить выполнение измерений"), w);
    auto* g = new QVBoxLayout(group);
    // The three stop choices share one group box and the three exit choices below share another.
    // Their parents alone keep the two sets exclusive and independent, so moving a button to
    // another box would change which buttons it excludes.
    stopForever = new QRadioButton(tr8("не завершать работу (запись по кругу)"), group);
    stopCycles = new QRadioButton(tr8("завершить задание после выполнения количества циклов"), group);
    stopDuration = new QRadioButton(tr8("завершить задание после интервала работы"), group);
    cycles = new QSpinBox(group);
    cycles->setRange(0, 1000000000);
    duration = makeUnitEdit(group, sensorkind::kRTC, 0, 1000000);
    duration.SetUnit(timeunit::kHour);
    stopForever->setChecked(true);
    g->addWidget(stopForever);
    g->addWidget(stopCycles);
    auto* c = new QHBoxLayout;
    c->addWidget(new QLabel(tr8("Количество циклов"), group));
    c->addWidget(cycles, 1);
    g->addLayout(c);
    g->addWidget(stopDuration);
    auto* d = new QHBoxLayout;
    d->addWidget(new QLabel(tr8("Интервал работы"), group));
    d->addWidget(duration.box, 1);
    g->addLayout(d);
    v->addWidget(group);

    auto* exits = new QGroupBox(tr8("При завершении работы задания"), w);
    auto* e = new QVBoxLayout(exits);
    stopExitFinish = new QRadioButton(tr8("закончить работу"), exits);
    stopExitNext = new QRadioButton(tr8("перейти к следующему заданию"), exits);
    stopExitGoto = new QRadioButton(tr8("перейти к заданию №"), exits);
    // The limits come from the same edit rules as on the break page. A stored target outside them
    // is clamped when loadExit() sets it.
    const zorvtask::TEditRange nr = zorvtask::EditRange(zorvtask::TEditField::kTaskNumber);
    stopExitNumber = new QSpinBox(exits);
    stopExitNumber->setRange(int(nr.min), int(nr.max));
    stopExitFinish->setChecked(true);
    e->addWidget(stopExitFinish);
    e->addWidget(stopExitNext);
    auto* j = new QHBoxLayout;
    j->addWidget(stopExitGoto);
    j->addWidget(stopExitNumber);
    e->addLayout(j);
    v->addWidget(exits);
    v->addStretch(1);
    return w;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildBreak()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* group = new QGroupBox(tr8("Прервать выполнение измерений"), w);
    auto* g = new QVBoxLayout(group);
    const zorvtask::TEditRange tr = zorvtask::EditRange(zorvtask::TEditField::kTemperature);
    const zorvtask::TEditRange pr = zorvtask::EditRange(zorvtask::TEditField::kPressure);
    breakT = new QCheckBox(tr8("прервать при изменении температуры"), group);
    breakTAbove = new QRadioButton(tr8("больше"), group);
    breakTBelow = new QRadioButton(tr8("меньше"), group);
    breakTEdit = makeUnitEdit(group, sensorkind::kT, int(tr.min), int(tr.max));
    breakP = new QCheckBox(tr8("прервать при изменении давления"), group);
    breakPAbove = new QRadioButton(tr8("больше"), group);
    breakPBelow = new QRadioButton(tr8("меньше"), group);
    breakPEdit = makeUnitEdit(group, sensorkind::kP, int(pr.min), int(pr.max));
    breakAnd = new QRadioButton(tr8("И"), group);
    breakOr = new QRadioButton(tr8("ИЛИ"), group);
    // The last pair lists "ИЛИ" first, so the break conditions are joined by "or" by default,
    // while the start page defaults to "И".
    for (auto [a, b] : {std::pair{breakTAbove, breakTBelow}, std::pair{breakPAbove, breakPBelow}, std::pair{breakOr, breakAnd}}) {
        auto* grp = new QButtonGroup(w);
        grp->addButton(a);
        grp->addButton(b);
        a->setChecked(true);
    }
    auto addRow = [&](QCheckBox* box, QRadioButton* a, QRadioButton* b, QWidget* edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(a);
        row->addWidget(b);
        row->addWidget(edit, 1);
        g->addLayout(row);
    };
    addRow(breakT, breakTAbove, breakTBelow, breakTEdit.box);
    auto* andOr = new QHBoxLayout;
    andOr->addWidget(breakOr);
    andOr->addWidget(breakAnd);
    andOr->addStretch(1);
    g->addLayout(andOr);
    addRow(breakP, breakPAbove, breakPBelow, breakPEdit.box);
    v->addWidget(group);

    auto* exits = new QGroupBox(tr8("При прерывании работы задания"), w);
    auto* e = new QVBoxLayout(exits);
    breakExitFinish = new QRadioButton(tr8("закончить работу"), exits);
    breakExitNext = new QRadioButton(tr8("перейти к следующему заданию"), exits);
    breakExitGoto = new QRadioButton(tr8("перейти к заданию №"), exits);
    const zorvtask::TEditRange nr = zorvtask::EditRange(zorvtask::TEditField::kTaskNumber);
    breakExitNumber = new QSpinBox(exits);
    breakExitNumber->setRange(int(nr.min), int(nr.max));
    breakExitFinish->setChecked(true);
    e->addWidget(breakExitFinish);
    e->addWidget(breakExitNext);
    auto* j = new QHBoxLayout;
    j->addWidget(breakExitGoto);
    j->addWidget(breakExitNumber);
    e->addLayout(j);
    v->addWidget(exits);
    v->addStretch(1);
    return w;
}

QWidget* TfrmEDevice_MFD_ZORV_Sheme_Edit::buildFinish()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    // The text keeps its CR LF pairs; a label breaks lines at LF only.
    const QString text = tr8("Задание сформировано\r\n\r\nНажмите \"Готово\" для сохранения этого задания\r\nесли все "
                             "параметры введены верно\r\n\r\nили \"Назад\" для исправлений");
    v->addWidget(new QLabel(QString(text).remove(QLatin1Char('\r')), w));
    v->addStretch(1);
    return w;
}

// Fills the controls from the record. It is the counterpart of buildTask(), so a field added to
// one needs the other, or it is lost at the next rebuild.
void TfrmEDevice_MFD_ZORV_Sheme_Edit::loadFromTask()
{
    m_loading = true;
    const TEDeviceZORVQueryRecord& r = m_task.Record;
    if (r.Begin.Condition & zorvbegin::kDelay) {
        startDelay->setChecked(true);
        startDelayEdit.value->setValue(r.Begin.Time);
        startDelayEdit.SetUnit(r.Begin.TimeUOM);
    } else {
        startAtOnce->setChecked(true);
    }
    // Shared by the start and break conditions, whose records use the same sensor bits. "Both"
    // stands for kAll, meaning the two conditions must hold together.
    const auto loadSensor = [](std::uint16_t s, QCheckBox* t, QRadioButton* tAbove, QRadioButton* tBelow, TUnitEdit& te,
                               std::int32_t vt, std::int32_t ut, QCheckBox* p, QRadioButton* pAbove, QRadioButton* pBelow,
                               TUnitEdit& pe, std::int32_t vp, std::int32_t up, QRadioButton* both, QRadioButton* either) {
        // Either direction bit ticks the box. If both bits are set, "above" is chosen, because
        // "below" needs its bit alone; the next buildTask() then stores just the one direction.
        t->setChecked(s & (zorvsensor::kTAbove | zorvsensor::kTBelow));
        (s & zorvsensor::kTBelow) && !(s & zorvsensor::kTAbove) ? tBelow->setChecked(true) : tAbove->setChecked(true);
        te.value->setValue(vt);
        te.SetUnit(ut);
        p->setChecked(s & (zorvsensor::kPAbove | zorvsensor::kPBelow));
        (s & zorvsensor::kPBelow) && !(s & zorvsensor::kPAbove) ? pBelow->setChecked(true) : pAbove->setChecked(true);
        pe.value->setValue(vp);
        pe.SetUnit(up);
        (s & zorvsensor::kAll) ? both->setChecked(true) : either->setChecked(true);
    };
    loadSensor(r.Begin.Sensor, startT, startTAbove, startTBelow, startTEdit, r.Begin.ValueT, r.Begin.ValueTUOM, startP,
               startPAbove, startPBelow, startPEdit, r.Begin.ValueP, r.Begin.ValuePUOM, startAnd, startOr);

    period.value->setValue(r.Params.Period);
    period.SetUnit(r.Params.PeriodUOM);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const std::uint32_t bits = m_items[i].channelBit;
        // A row may cover several bits, as pressure does, and is ticked when all of them are set.
        // If bits were binary 110 and Measure 010, the AND gives 010, which differs from 110, so
        // the row loads unticked.
        const bool measure = (std::uint32_t(r.Params.Measure) & bits) == bits;
        // A channel marked for writing but not for measuring loads with writing off, which keeps
        // the rule that whatever is written is also measured.
        const bool write = measure && (std::uint32_t(r.Params.Write) & bits) == bits;
        measureList->item(int(i))->setCheckState(measure ? Qt::Checked : Qt::Unchecked);
        writeList->item(int(i))->setCheckState(write ? Qt::Checked : Qt::Unchecked);
    }

    const std::uint16_t c = r.End.Condition;
    // Cycles win if both stop bits are set, and a condition with neither loads as endless.
    // End.Value serves both cases, as a count of cycles or as a length of time in ValueUOM.
    if (c & zorvend::kCycles) {
        stopCycles->setChecked(true);
        cycles->setValue(r.End.Value);
    } else if (c & zorvend::kDuration) {
        stopDuration->setChecked(true);
        duration.value->setValue(r.End.Value);
        duration.SetUnit(r.End.ValueUOM);
    } else {
        stopForever->setChecked(true);
    }
    loadExit(r.End.QueryE, stopExitFinish, stopExitNext, stopExitGoto, stopExitNumber);
    loadSensor(r.End.Sensor, breakT, breakTAbove, breakTBelow, breakTEdit, r.End.ValueT, r.End.ValueTUOM, breakP,
               breakPAbove, breakPBelow, breakPEdit, r.End.ValueP, r.End.ValuePUOM, breakAnd, breakOr);
    loadExit(r.End.QueryB, breakExitFinish, breakExitNext, breakExitGoto, breakExitNumber);
    m_loading = false;
}

// Starts from a fresh record rather than changing the old one, so bits and values of conditions
// the user has switched off do not linger.
void TfrmEDevice_MFD_ZORV_Sheme_Edit::buildTask()
{
    TEDeviceZORVQueryRecord r;
    // The copies of the gauge's last reading are not the editor's to change.
    r.BeginCopy = m_task.Record.BeginCopy;
    r.EndCopy = m_task.Record.EndCopy;
    if (startAtOnce->isChecked()) r.Begin.Condition = zorvbegin::kAtOnce;
    else {
        r.Begin.Condition = zorvbegin::kDelay;
        r.Begin.Time = startDelayEdit.value->value();
        r.Begin.TimeUOM = startDelayEdit.Unit();
    }
    // Temperature and pressure both raise the one kSensor bit; which of them counts, and in which
    // direction, is told by the bits in Begin.Sensor.
    if (startT->isChecked()) {
        r.Begin.Condition |= zorvbegin::kSensor;
        r.Begin.ValueT = startTEdit.value->value();
        r.Begin.Sensor |= startTAbove->isChecked() ? zorvsensor::kTAbove : zorvsensor::kTBelow;
    }
    if (startP->isChecked()) {
        r.Begin.Condition |= zorvbegin::kSensor;
        r.Begin.ValueP = startPEdit.value->value();
        r.Begin.Sensor |= startPAbove->isChecked() ? zorvsensor::kPAbove : zorvsensor::kPBelow;
    }
    // The joining choice and the two units below are stored even when neither box is ticked, so
    // the start page shows the same choices when the task is opened again.
    if (startAnd->isChecked()) r.Begin.Sensor |= zorvsensor::kAll;
    r.Begin.ValueTUOM = startTEdit.Unit();
    r.Begin.ValuePUOM = startPEdit.Unit();

    r.Params.Period = period.value->value();
    r.Params.PeriodUOM = period.Unit();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Measure and Write gather whole channel masks, so a pressure row adds both of its bits at
        // once.
        if (isChecked(measureList, int(i))) r.Params.Measure |= std::int32_t(m_items[i].channelBit);
        if (isChecked(writeList, int(i))) r.Params.Write |= std::int32_t(m_items[i].channelBit);
    }

    // An endless task has no normal end, so no exit is stored for it. The break section below can
    // still give it an exit of its own.
    if (stopForever->isChecked()) {
        r.End.Condition = zorvend::kForever;
    } else {
        if (stopCycles->isChecked()) {
            r.End.Condition = zorvend::kCycles;
            r.End.Value = cycles->value();
        } else {
            r.End.Condition = zorvend::kDuration;
            r.End.Value = duration.value->value();
            r.End.ValueUOM = duration.Unit();
        }
        r.End.QueryE = exitOf(stopExitNext, stopExitGoto, stopExitNumber);
    }
    // Unlike on the start page, units, joining and exit are stored only if a break condition is
    // ticked. Without one, the exit choice in the greyed controls leaves no trace in the record.
    if (breakT->isChecked() || breakP->isChecked()) {
        if (breakT->isChecked()) {
            r.End.Condition |= zorvend::kBreak;
            r.End.ValueT = breakTEdit.value->value();
            r.End.Sensor |= breakTAbove->isChecked() ? zorvsensor::kTAbove : zorvsensor::kTBelow;
        }
        if (breakP->isChecked()) {
            r.End.Condition |= zorvend::kBreak;
            r.End.ValueP = breakPEdit.value->value();
            r.End.Sensor |= breakPAbove->isChecked() ? zorvsensor::kPAbove : zorvsensor::kPBelow;
        }
        if (breakAnd->isChecked()) r.End.Sensor |= zorvsensor::kAll;
        r.End.ValueTUOM = breakTEdit.Unit();
        r.End.ValuePUOM = breakPEdit.Unit();
        r.End.QueryB = exitOf(breakExitNext, breakExitGoto, breakExitNumber);
    }
    m_task.Record = r;
}

// A channel counts as used when it shares any bit with a ticked start or break condition. One
// pressure bit is enough here, whereas loading a row requires the full mask.
bool TfrmEDevice_MFD_ZORV_Sheme_Edit::usedByCondition(std::uint32_t bits) const
{
    const bool t = startT->isChecked() || breakT->isChecked();
    const bool p = startP->isChecked() || breakP->isChecked();
    return (t && (bits & zorvchannel::kTemperature)) || (p && (bits & zorvchannel::kPressure));
}

// Greyed controls keep their values, so unticking a condition and ticking it again brings back
// what was entered.
void TfrmEDevice_MFD_ZORV_Sheme_Edit::applyEnabling()
{
    startDelayEdit.SetEnabled(startDelay->isChecked());
    startTEdit.SetEnabled(startT->isChecked());
    startTAbove->setEnabled(startT->isChecked());
    startTBelow->setEnabled(startT->isChecked());
    startPEdit.SetEnabled(startP->isChecked());
    startPAbove->setEnabled(startP->isChecked());
    startPBelow->setEnabled(startP->isChecked());
    startAnd->setEnabled(startT->isChecked() && startP->isChecked());
    startOr->setEnabled(startT->isChecked() && startP->isChecked());

    cycles->setEnabled(stopCycles->isChecked());
    duration.SetEnabled(stopDuration->isChecked());
    const bool exits = !stopForever->isChecked();
    stopExitFinish->setEnabled(exits);
    stopExitNext->setEnabled(exits);
    stopExitGoto->setEnabled(exits);
    stopExitNumber->setEnabled(exits && stopExitGoto->isChecked());

    breakTEdit.SetEnabled(breakT->isChecked());
    breakTAbove->setEnabled(breakT->isChecked());
    breakTBelow->setEnabled(breakT->isChecked());
    breakPEdit.SetEnabled(breakP->isChecked());
    breakPAbove->setEnabled(breakP->isChecked());
    breakPBelow->setEnabled(breakP->isChecked());
    breakAnd->setEnabled(breakT->isChecked() && breakP->isChecked());
    breakOr->setEnabled(breakT->isChecked() && breakP->isChecked());
    const bool breaks = breakT->isChecked() || breakP->isChecked();
    breakExitFinish->setEnabled(breaks);
    breakExitNext->setEnabled(breaks);
    breakExitGoto->setEnabled(breaks);
    breakExitNumber->setEnabled(breaks && breakExitGoto->isChecked());

    // A channel a condition looks at stays measured.
    m_loading = true;
    // Done under m_loading because setting a check state fires itemChanged, which would come back
    // here through measureChanged() and changed(). Rows are ticked but not unticked: a channel
    // stays measured after its condition is removed, until the user clears it.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (usedByCondition(m_items[i].channelBit)) measureList->item(int(i))->setCheckState(Qt::Checked);
    m_loading = false;
}

// Runs after the row has already changed, so a refusal means putting the tick back.
void TfrmEDevice_MFD_ZORV_Sheme_Edit::measureChanged(QListWidgetItem* item)
{
    if (m_loading) return;
    const int row = measureList->row(item);
    if (row < 0 || row >= int(m_items.size())) return;
    if (item->checkState() == Qt::Unchecked) {
        // A start or break condition needs this channel's readings, so the tick is restored after
        // the message. The user has to remove the condition first.
        if (usedByCondition(m_items[std::size_t(row)].channelBit)) {
            uibox::Show(uibox::Kind::Information,
                        tr8("Нельзя отключить этот параметр") + QLatin1Char('\r') + tr8("так как он используется при проверке условий")
                            + QLatin1Char('\r') + tr8("завершения или перехода в задании"),
                        this);
            m_loading = true;
            item->setCheckState(Qt::Checked);
            m_loading = false;
        } else {
            m_loading = true;
            // A channel that is no longer measured cannot be written. The flag stops
            // writeChanged() from running for this step, and the single changed() at the end
            // covers both lists.
            writeList->item(row)->setCheckState(Qt::Unchecked);
            m_loading = false;
        }
    }
    changed();
}

void TfrmEDevice_MFD_ZORV_Sheme_Edit::writeChanged(QListWidgetItem* item)
{
    if (m_loading) return;
    const int row = writeList->row(item);
    // Ticking "write" also ticks "measure" in the same row. Unticking it leaves measuring on,
    // since a channel may be measured without being written.
    if (item->checkState() == Qt::Checked && row >= 0) {
        m_loading = true;
        measureList->item(row)->setCheckState(Qt::Checked);
        m_loading = false;
    }
    changed();
}

void TfrmEDevice_MFD_ZORV_Sheme_Edit::changed()
{
    if (m_loading || !m_ready) return;
    // Must come before Rebuild(): it may tick channels that the conditions need, and buildTask()
    // reads those ticks.
    applyEnabling();
    Rebuild();
}

void TfrmEDevice_MFD_ZORV_Sheme_Edit::Rebuild()
{
    if (!m_ready) return;
    buildTask();
    const int page = CurrentPage();
    // Pages 1 to 4 pass their own number as the query group, so the page order has to match the
    // group values. The welcome and final pages pass kBreak instead.
    const int groups = (page >= 1 && page <= 4) ? page : querygroup::kBreak;
    TEmbeddedSheme* owner = m_task.Owner();
    // A task without an owner scheme is validated against a task count of 0.
    const zorvtask::TValidateContext where{m_task.Number(), owner ? owner->Queries().Count() : 0};
    const TQueryValidation v = zorvtask::Validate(m_task.Record, groups, where);
    m_error = v.HasError();
    const int number = where.ownNumber > 0 ? where.ownNumber : 1;
    QString text;
    QStyle::StandardPixmap picture = QStyle::SP_MessageBoxInformation;
    // An error replaces the description and blocks moving forward. A warning is put above the
    // description and leaves m_error false, so the user may go on.
    if (m_error) {
        text = v.Text();
        picture = QStyle::SP_MessageBoxCritical;
    } else {
        // The final page asks for one group beyond kBreak, so its description is requested with a
        // different value from that of the break page.
        text = zorvtask::Description(m_task.Record, number, page == 5 ? querygroup::kBreak + 1 : groups);
        if (v.severity == TQueryValidation::kWarning) {
            text = v.Text() + QStringLiteral("\n\n\n") + text;
            picture = QStyle::SP_MessageBoxWarning;
        }
    }
    // The description marks headings with "\b" and indents with tabs: the panel shows headings in
    // bold and tabs as indents.
    QStringList html;
    // Markers are read in the order tabs, then "\b". A line "\t\t\bT < 5" gives tabs = 2, so 8
    // leading spaces, then "T &lt; 5" in bold. The spaces are non-breaking because rich text
    // collapses ordinary ones, and escaping keeps "<" from being read as markup.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString body = line;
        int tabs = 0;
        while (body.startsWith(QLatin1Char('\t'))) {
            body.remove(0, 1);
            ++tabs;
        }
        const bool heading = body.startsWith(QLatin1Char('\b'));
        if (heading) body.remove(0, 1);
        body = QString(tabs * 4, QChar(0x00A0)) + body.toHtmlEscaped();
        html << (heading ? QStringLiteral("<b>") + body + QStringLiteral("</b>") : body);
    }
    text.replace(QLatin1Char('\b'), QString()).replace(QLatin1Char('\t'), QStringLiteral("    "));
    m_plainInfo = text;
    m_info->setText(html.join(QStringLiteral("<br>")));
    m_infoPicture->setPixmap(style()->standardIcon(picture).pixmap(32, 32));
    setWindowTitle(m_captionBase + (m_task.Record == m_copy ? QString() : QStringLiteral(" [*]")));
    UpdateButtons();
}

QString TfrmEDevice_MFD_ZORV_Sheme_Edit::InfoText() const { return m_plainInfo; }

bool TfrmEDevice_MFD_ZORV_Sheme_Edit::CanLeave(int page, bool forward)
{
    (void)page;
    // Going back is allowed even with an error, so the user can correct an earlier page.
    return !(forward && m_error);
}

// While the task has an error, -1 takes the place of the next page; page 0 is exempt from this
// test. m_error must be current, which is why Rebuild() sets it before calling UpdateButtons().
int TfrmEDevice_MFD_ZORV_Sheme_Edit::NextPageOf(int page) const
{
    if (m_error && page > 0) return -1;
    return TWizardDialog::NextPageOf(page);
}

void TfrmEDevice_MFD_ZORV_Sheme_Edit::PageShown(int page)
{
    if (!m_ready) return;
    if (page >= 1 && std::size_t(page - 1) < m_infoHolders.size()) {
        QWidget* holder = m_infoHolders[std::size_t(page - 1)];
        // Changing the parent takes the panel out of its previous page and hides it, so it has to
        // be added to the new layout and shown again. Page 3, for example, uses holder 2.
        m_infoBox->setParent(holder);
        holder->layout()->addWidget(m_infoBox);
        m_infoBox->show();
    } else {
        m_infoBox->hide();
    }
    // The group to check depends on the page, so the text and the error state are worked out again
    // even though no control changed.
    Rebuild();
}

void TfrmEDevice_MFD_ZORV_Sheme_Edit::done(int result)
{
    // Accept and reject both end here. The record has been rewritten during editing, so any result
    // other than Accepted must put the copy back, and this happens before the base class closes
    // the dialog.
    if (result == QDialog::Accepted) buildTask();
    else m_task.Record = m_copy;
    TWizardDialog::done(result);
}

bool EditShemeTask(TEmbeddedSheme& sheme, TEmbeddedQuery& query, bool isNew, QWidget* parent)
{
    (void)sheme;
    (void)isNew;
    // A query of another type is left untouched and answers false, the same as a cancel. Whether
    // the task is new is decided by the editor from an empty Measure mask, not by the isNew
    // argument.
    auto* task = dynamic_cast<TEDeviceZORVQuery*>(&query);
    if (!task) return false;
    TfrmEDevice_MFD_ZORV_Sheme_Edit editor(*task, parent);
    return editor.exec() == QDialog::Accepted;
}
