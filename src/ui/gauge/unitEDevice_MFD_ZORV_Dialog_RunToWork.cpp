/*
 * Runs a five-page wizard that picks a gauge's work scheme, adjusts its first task, then writes
 * the scheme, sets the clock and starts the gauge. The task is edited in m_record, a copy which
 * Refresh checks to fill the side panel and gate the buttons. Opening the last page starts a
 * single-shot timer that runs the three steps in turn, each arming the next only on success. The
 * gauge may vanish or a close be asked for inside a step, so flags record this and AfterOperation
 * acts on them once the command returns.
 */
#include "unitEDevice_MFD_ZORV_Dialog_RunToWork.h"

#include "unitRunToWork_Logic.h"

#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitGauge_Strings.h"
#include "unitRES_controls.h"
#include "unitSensors_Ids.h"
#include "unitUI_Boxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace runtowork;

// The time units of the clock sensor; the list index + 1 is the unit code.
TUnitEdit MakeIntervalEdit(QWidget* parent, int value, int unit)
{
    // The unit is selected after the list is filled, because an empty combo box has no entry to
    // select. Without a unit table the list stays empty.
    TUnitEdit e;
    e.box = new QWidget(parent);
    auto* row = new QHBoxLayout(e.box);
    row->setContentsMargins(0, 0, 0, 0);
    e.value = new QSpinBox(e.box);
    // The lower limit of 1 rules out a zero period or delay; every interval built here is at least
    // one unit long.
    e.value->setRange(1, 999999);
    e.value->setValue(value);
    e.unit = new QComboBox(e.box);
    if (const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM())
        for (const tagSensorUOM& u : units->Units(sensorkind::kRTC)) e.unit->addItem(u.name);
    e.SetUnit(unit);
    row->addWidget(e.value, 1);
    row->addWidget(e.unit);
    return e;
}

QDateEdit* MakeDateEdit(QWidget* parent)
{
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumWidth(120);
    e->setDate(QDate::currentDate());
    return e;
}

QTimeEdit* MakeTimeEdit(QWidget* parent)
{
    auto* e = new QTimeEdit(parent);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    return e;
}

// The wall time of a date and a time edit.
TWallTime MomentOf(const QDateEdit* date, const QTimeEdit* time)
{
    // Seconds are dropped because the editor shows only hours and minutes: a time of 08:30:45
    // becomes 08:30:00.
    const QTime t = time->time();
    return TWallTime::from(date->date(), QTime(t.hour(), t.minute()));
}

// The counterpart of MomentOf. A stored moment with seconds is shown, and later written back, at
// the start of its minute.
void ShowMoment(std::uint32_t seconds, QDateEdit* date, QTimeEdit* time)
{
    const TWallTime w = devicetime::fromDevice(seconds);
    date->setDate(w.date());
    time->setTime(QTime(w.hour, w.minute));
}

// Today at the time of day of a moment (device seconds).
void ShowTodayAt(std::uint32_t seconds, QDateEdit* date, QTimeEdit* time)
{
    // Only the time of day survives: a moment of 3 March 14:20 is offered as today 14:20.
    const TWallTime w = devicetime::fromDevice(seconds);
    date->setDate(QDate::currentDate());
    time->setTime(QTime(w.hour, w.minute));
}

}  // namespace

// The handlers connected while the pages are built stay inert until m_ready is set near the end,
// since they touch widgets of pages that may not exist yet.
TfrmEDevice_MFD_ZORV_Dialog_RunToWork::TfrmEDevice_MFD_ZORV_Dialog_RunToWork(TEDeviceZORV* device, QWidget* parent)
    : TWizardDialog(parent), m_device(device), m_deviceKey(device)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_RunToWork"));
    setWindowTitle(ResText("Запуск прибора в работу"));
    // The hold lasts as long as the wizard does, unless the gauge is removed, when EndUnplugged
    // drops it early.
    m_hold = std::make_unique<TDeviceHold>(device, this);
    m_timer = new QTimer(this);
    // Single-shot, so a step that pumps events for a long time cannot be entered again by its own
    // timer; the next step is armed explicitly.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::RunStep);

    // The side panel: what task 1 will do (or what is wrong with it) and the clock option.
    m_side = new QGroupBox(this);
    m_side->setObjectName(QStringLiteral("grpInfo"));
    auto* side = new QVBoxLayout(m_side);
    m_infoPicture = new QLabel(m_side);
    m_info = new QLabel(m_side);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setMinimumWidth(300);
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    syncTime = new QCheckBox(ResText("Синхронизировать время прибора"), m_side);
    syncTime->setObjectName(QStringLiteral("chkSyncTime"));
    syncTime->setChecked(true);
    side->addWidget(m_infoPicture);
    side->addWidget(m_info, 1);
    side->addWidget(syncTime);
    m_side->hide();  // shown on the pages after the welcome page

    // The order of these calls gives the page numbers. PageShown finds a page's side holder by its
    // number less one, so a page inserted here without WithSide would shift the panel to the wrong
    // page.
    AddPage(BuildWelcome());
    AddPage(WithSide(BuildChoice()), ResText("Схемы работы прибора"),
            ResText("Укажите вариант загрузки или создания рабочей схемы прибора"));
    AddPage(WithSide(BuildQuick()), ResText("Параметры измерения"),
            ResText("Укажите период и каналы измерений, условия запуска и завершения задания"));
    AddPage(WithSide(BuildOptions()), ResText("Дата и время измерений"),
            ResText("Укажите дату и время начала и окончания выполнения измерений"));
    AddPage(WithSide(BuildWork()), ResText("Запуск прибора в работу"),
            ResText("Выполняется запись данных в прибор с контролем запуска"));

    // "< Назад" always returns to the welcome page.
    disconnect(BackButton(), &QPushButton::clicked, nullptr, nullptr);
    // All earlier connections of the click were dropped first; otherwise one press would also run
    // the base class's own step back.
    connect(BackButton(), &QPushButton::clicked, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::GoHome);

    if (auto manager = GetConnectDevices()) {
        // The callback holds a guarded pointer rather than this, so an event delivered after the
        // wizard has gone does nothing.
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> self(this);
        manager->Subscribe(this, devevent::kMessage, QStringLiteral("RunToWorkZORV"),
                           [self](int, int code, const TOnChangeMessage& record) {
                               if (self) self->HandleDeviceEvent(code, record);
                           });
        m_subscribed = true;
    }
    resize(760, 520);
    setMinimumSize(680, 460);
    PrepareForm(this);
    // Set before SetPage, because PageShown returns at once while it is false and the welcome page
    // would not get its initial state.
    m_ready = true;
    SetPage(kWelcome);
}

TfrmEDevice_MFD_ZORV_Dialog_RunToWork::~TfrmEDevice_MFD_ZORV_Dialog_RunToWork()
{
    m_timer->stop();
    // The key and the event kind must be those given to Subscribe. The call is made only if a
    // subscription was taken and the manager still exists.
    if (m_subscribed)
        if (auto manager = PeekConnectDevices()) manager->Unsubscribe(this, devevent::kMessage);
    // The scheme write may have left ours attached to the gauge: it goes with the wizard.
    if (m_device && m_made) m_device->SetCommandSheme(nullptr);
}

// Answers null from the moment removal is announced, even while the object is still alive, so no
// new command starts on a leaving gauge.
TEDeviceZORV* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::Device() const { return m_gone ? nullptr : m_device.data(); }

// ---- Pages ---------------------------------------------------------------------------------------

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::WithSide(QWidget* controls)
{
    // Each call adds one holder, in page order. There is a single side panel, and PageShown moves
    // it into the holder of the page being shown.
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(controls, 1);
    m_sideHolders.push_back(holder);
    return holder;
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::BuildWelcome()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageWelcome"));
    auto* row = new QHBoxLayout(page);
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgWelcome"));
    picture->setFixedWidth(96);
    picture->setPixmap(ActionIcon(612).pixmap(64, 64));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(picture);
    auto* col = new QVBoxLayout;
    auto* title = new QLabel(ResText("Мастер запуска прибора"), page);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(12);
    title->setFont(f);
    col->addWidget(title);
    const QString cr = QStringLiteral("\r");
    const QString points = ResText("• выбор существующей или создание новой схемы работы") + cr +
                           ResText("   для задания условий измерения и записи параметров") + cr + cr +
                           ResText("• определение свободной памяти на основании выбранной схемы") + cr + cr +
                           ResText("• корректировка даты и времени прибора") + cr + cr + ResText("• проверка источника питания") +
                           cr + cr + ResText("• запись всех необходимых данных в прибор с контролем запуска");
    QString text = ResText("Этот мастер помогает") + QLatin1Char(' ') +
                   ResText("выполнить все необходимые операции\rпо запуску прибора в работу") + cr + cr + cr + cr +
                   ResText("При работе мастера будут выполнены следующие пункты:") + cr + cr + points;
    // The texts use carriage returns as line breaks; a label breaks lines on newlines, so they are
    // swapped in the assembled string.
    auto* explain = new QLabel(text.replace(cr, QStringLiteral("\n")), page);
    explain->setObjectName(QStringLiteral("lblExplain"));
    explain->setWordWrap(true);
    explain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(explain, 1);
    col->addWidget(new QLabel(ResText("Для продолжения нажмите кнопку 'Далее >'"), page));
    row->addLayout(col, 1);
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::BuildChoice()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageChoice"));
    auto* col = new QVBoxLayout(page);
    optKeep = new QRadioButton(ResText("Оставить в приборе текущую схему работы"), page);
    optKeep->setObjectName(QStringLiteral("optKeep"));
    optLibrary = new QRadioButton(ResText("Выбрать схему работы"), page);
    optLibrary->setObjectName(QStringLiteral("optLibrary"));
    optQuick = new QRadioButton(ResText("Указать параметры измерения перед запуском"), page);
    optQuick->setObjectName(QStringLiteral("optQuick"));
    optKeep->setChecked(true);
    auto* group = new QButtonGroup(page);
    // Button IDs double as option codes: they count up from kKeepCurrent in the order of the list
    // below. Reordering the buttons without the codes would select the wrong option.
    int id = kKeepCurrent;
    for (QRadioButton* b : {optKeep, optLibrary, optQuick}) {
        group->addButton(b, id++);
        col->addWidget(b);
        col->addSpacing(8);
    }
    col->addStretch(1);
    // idClicked comes from user clicks and not from setChecked, so SelectOption can restore the
    // buttons without calling itself.
    connect(group, &QButtonGroup::idClicked, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::OptionClicked);
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::BuildQuick()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageQuick"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);

    auto* params = new QGroupBox(ResText("Параметры задания"), page);
    auto* pgrid = new QGridLayout(params);
    period = MakeIntervalEdit(params, 10, timeunit::kSecond);
    pgrid->addWidget(new QLabel(ResText("С периодом"), params), 0, 0);
    pgrid->addWidget(period.box, 0, 1);
    pgrid->addWidget(new QLabel(ResText("Измерение"), params), 1, 0, Qt::AlignTop);
    channels = new QListWidget(params);
    channels->setObjectName(QStringLiteral("lstChannels"));
    channels->setMaximumHeight(84);
    pgrid->addWidget(channels, 1, 1);
    col->addWidget(params);

    auto* start = new QGroupBox(ResText("Выполнить запуск задания"), page);
    auto* sgrid = new QGridLayout(start);
    startAtOnce = new QRadioButton(ResText("сразу"), start);
    startDelay = new QRadioButton(ResText("через"), start);
    startAtTime = new QRadioButton(ResText("по времени"), start);
    startAtOnce->setChecked(true);
    delay = MakeIntervalEdit(start, 1, timeunit::kHour);
    startDate = MakeDateEdit(start);
    startTime = MakeTimeEdit(start);
    // A start by time offers the next whole hour.
    startTime->setTime(QTime(QTime::currentTime().hour(), 0).addSecs(3600));
    // At 14:35 the start time becomes 15:00 today. At 23:10 the hour wraps to 00:00, which has
    // already passed today, so the date moves to tomorrow.
    if (startTime->time().hour() == 0) startDate->setDate(QDate::currentDate().addDays(1));
    sgrid->addWidget(startAtOnce, 0, 0);
    sgrid->addWidget(startDelay, 1, 0);
    sgrid->addWidget(delay.box, 1, 1, 1, 2);
    sgrid->addWidget(startAtTime, 2, 0);
    sgrid->addWidget(startDate, 2, 1);
    sgrid->addWidget(startTime, 2, 2);
    sgrid->setColumnStretch(1, 1);
    col->addWidget(start);

    auto* stop = new QGroupBox(ResText("Завершить работу"), page);
    auto* tgrid = new QGridLayout(stop);
    stopNever = new QRadioButton(ResText("не завершать (запись по кругу)"), stop);
    stopAfter = new QRadioButton(ResText("через"), stop);
    stopAtTime = new QRadioButton(ResText("по времени"), stop);
    stopNever->setChecked(true);
    after = MakeIntervalEdit(stop, 1, timeunit::kDay);
    stopDate = MakeDateEdit(stop);
    // The offered stop lies a week ahead at 08:00, after any start offered above.
    stopDate->setDate(QDate::currentDate().addDays(7));
    stopTime = MakeTimeEdit(stop);
    stopTime->setTime(QTime(8, 0));
    tgrid->addWidget(stopNever, 0, 0, 1, 3);
    tgrid->addWidget(stopAfter, 1, 0);
    tgrid->addWidget(after.box, 1, 1, 1, 2);
    tgrid->addWidget(stopAtTime, 2, 0);
    tgrid->addWidget(stopDate, 2, 1);
    tgrid->addWidget(stopTime, 2, 2);
    tgrid->setColumnStretch(1, 1);
    col->addWidget(stop);
    col->addStretch(1);

    auto* startGroup = new QButtonGroup(page);
    for (QRadioButton* b : {startAtOnce, startDelay, startAtTime}) startGroup->addButton(b);
    auto* stopGroup = new QButtonGroup(page);
    for (QRadioButton* b : {stopNever, stopAfter, stopAtTime}) stopGroup->addButton(b);
    // All the inputs of this page share one handler that rereads every widget. Switching a radio
    // choice toggles two buttons and runs it twice, which only repeats the same result.
    const auto changed = [this] { QuickChanged(); };
    for (QRadioButton* b : {startAtOnce, startDelay, startAtTime, stopNever, stopAfter, stopAtTime})
        connect(b, &QRadioButton::toggled, this, changed);
    for (TUnitEdit* e : {&period, &delay, &after}) {
        connect(e->value, &QSpinBox::valueChanged, this, changed);
        connect(e->unit, &QComboBox::currentIndexChanged, this, changed);
    }
    for (QDateEdit* e : {startDate, stopDate}) connect(e, &QDateEdit::dateChanged, this, changed);
    for (QTimeEdit* e : {startTime, stopTime}) connect(e, &QTimeEdit::timeChanged, this, changed);
    connect(channels, &QListWidget::itemChanged, this, changed);
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::BuildOptions()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageOptions"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    // The two edits are taken by reference to the member pointers, so each call fills in the pair
    // that LoadMoments and MomentsChanged use later.
    const auto group = [&](const char* caption, QDateEdit*& date, QTimeEdit*& time) {
        auto* box = new QGroupBox(ResText(caption), page);
        auto* grid = new QGridLayout(box);
        date = MakeDateEdit(box);
        time = MakeTimeEdit(box);
        grid->addWidget(new QLabel(ResText("Дата"), box), 0, 0);
        grid->addWidget(date, 0, 1);
        grid->addWidget(new QLabel(ResText("Время"), box), 1, 0);
        grid->addWidget(time, 1, 1);
        grid->setColumnStretch(2, 1);
        col->addWidget(box);
        connect(date, &QDateEdit::dateChanged, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::MomentsChanged);
        connect(time, &QTimeEdit::timeChanged, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::MomentsChanged);
        return box;
    };
    momentStart = group("Начать выполнение измерений", momentStartDate, momentStartTime);
    momentStop = group("Остановить выполнение измерений", momentStopDate, momentStopTime);
    col->addStretch(1);
    return page;
}

QWidget* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::BuildWork()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageWork"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("memoLog"));
    log->setReadOnly(true);
    col->addWidget(log);
    return page;
}

// ---- Scheme choice -------------------------------------------------------------------------------

TEDeviceZORVSheme* TfrmEDevice_MFD_ZORV_Dialog_RunToWork::Sheme() const
{
    // Ownership differs by option: the library scheme is a borrowed pointer, the quick one belongs
    // to the wizard, and the gauge's own is asked for afresh on each call. The result may be null
    // in each case.
    switch (m_option) {
    case kFromLibrary: return m_library;
    case kQuickScheme: return m_made.get();
    default: return Device() ? Device()->CurrentSheme() : nullptr;
    }
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::LoadTask()
{
    TEDeviceZORVSheme* sheme = Sheme();
    // Task 1 of the gauge is index 0 here. Its record is copied, so moments typed later do not
    // alter the library's or the gauge's scheme. With no task a default record is used and
    // m_hasTask is false.
    const TEDeviceZORVQuery* first = sheme ? sheme->Task(0) : nullptr;
    m_hasTask = first != nullptr;
    m_record = first ? first->Record : TEDeviceZORVQueryRecord();
    m_taskCount = sheme ? sheme->Queries().Count() : 0;
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::OptionClicked(int option)
{
    // Clicking the library option again reopens the chooser so another scheme can be picked.
    // Clicking one of the others again is ignored, as it would discard a quick scheme already
    // filled in.
    if (option == m_option && option != kFromLibrary) return;
    SelectOption(option);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::SelectOption(int option)
{
    // An unknown code leaves the present choice and its scheme untouched.
    if (option < kKeepCurrent || option > kQuickScheme) {
        qWarning("WorkShemeSelect with params=%d", option);
        return;
    }
    // A scheme made here goes when the choice changes.
    m_made.reset();
    // Both scheme sources are cleared before the new option is set, so Sheme() cannot return one
    // left from the previous choice.
    m_library = nullptr;
    m_option = option;
    if (option == kFromLibrary) {
        TEmbeddedSheme* chosen = nullptr;
        if (auto library = GetApplicationEmbeddedShemes(); library && Device())
            chosen = library->ChooseSheme(Device()->Identity().group.guid);
        // The gauge may be removed while the chooser is open. The wizard is ending then, and
        // nothing more is loaded from the device.
        if (m_gone) return;
        // A scheme of another type fails the cast and is treated like a cancelled choice.
        m_library = dynamic_cast<TEDeviceZORVSheme*>(chosen);
        if (!m_library) {
            // None picked: back to the gauge's own scheme.
            m_option = kKeepCurrent;
            // Signals are blocked so that restoring the button is not taken for a change of
            // choice.
            const QSignalBlocker block(optKeep);
            optKeep->setChecked(true);
        }
    } else if (option == kQuickScheme && Device()) {
        const TEGUID kind = Device()->Identity().group.guid;
        if (auto library = GetApplicationEmbeddedShemes()) {
            std::unique_ptr<TEmbeddedSheme> made = library->NewSheme(kind);
            if (auto* own = dynamic_cast<TEDeviceZORVSheme*>(made.get())) {
                // Ownership moves from the base pointer to the derived one, and only after the
                // cast succeeded; a scheme of the wrong type stays with made and is deleted there.
                made.release();
                m_made.reset(own);
            }
        }
        // Without a library, or when it gives no fitting scheme, an empty one is built for the
        // same kind with the gauge's own channel mask.
        if (!m_made) m_made = std::make_unique<TEDeviceZORVSheme>(kind, Device()->ChannelMask());
        // The task must exist before QuickChanged runs, since that writes into Task(0) and does
        // nothing if there is none.
        m_made->NewQuery();
        // Filling the list emits itemChanged for each row. While this flag is set QuickChanged
        // returns, so a half-filled list is not turned into a task.
        m_loading = true;
        channels->clear();
        for (const TChannelRow& row : ChannelRows(m_made->ChannelMask())) {
            auto* item = new QListWidgetItem(row.caption, channels);
            item->setData(Qt::UserRole, row.bits);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        m_loading = false;
    }
    // The buttons are set from m_option in the end, because it may have fallen back to the gauge's
    // scheme since the click.
    for (QRadioButton* b : {optKeep, optLibrary, optQuick}) {
        const QSignalBlocker block(b);
        b->setChecked((b == optKeep && m_option == kKeepCurrent) || (b == optLibrary && m_option == kFromLibrary) ||
                      (b == optQuick && m_option == kQuickScheme));
    }
    if (m_option == kQuickScheme) {
        // QuickChanged loads the task and refreshes the panel itself, hence the early return. It
        // runs before the page change so that the severity already belongs to the new scheme.
        QuickChanged();
        if (CurrentPage() == kChoice) SetPage(kQuick);
        return;
    }
    LoadTask();
    Refresh();
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::QuickChanged()
{
    // Returns while the list is being filled, before the wizard is built, and when no quick scheme
    // is in use, as when the radio buttons change without one.
    if (m_loading || !m_ready || !m_made) return;
    TQuickChoice c;
    // The mask is the union of the ticked rows: if rows with bits 1 and 2 are ticked, it is 3.
    // With none ticked it stays at its initial value.
    for (int i = 0; i < channels->count(); ++i)
        if (channels->item(i)->checkState() == Qt::Checked) c.channels |= channels->item(i)->data(Qt::UserRole).toUInt();
    c.period = period.value->value();
    c.periodUnit = period.Unit();
    // If neither later choice is checked the start is at once; the stop below is chosen the same
    // way, with "never" as the remaining case.
    c.start = startDelay->isChecked() ? TQuickChoice::kDelay : startAtTime->isChecked() ? TQuickChoice::kAtTime : TQuickChoice::kAtOnce;
    c.delay = delay.value->value();
    c.delayUnit = delay.Unit();
    c.startAt = MomentOf(startDate, startTime);
    c.stop = stopAfter->isChecked() ? TQuickChoice::kAfter : stopAtTime->isChecked() ? TQuickChoice::kAtStopTime : TQuickChoice::kNever;
    c.after = after.value->value();
    c.afterUnit = after.Unit();
    c.stopAt = MomentOf(stopDate, stopTime);
    // The record goes into the scheme first and LoadTask then copies it to m_record, so the panel
    // judges the same task that will be written.
    if (TEDeviceZORVQuery* task = m_made->Task(0)) task->Record = QuickTask(c);
    LoadTask();
    Refresh();
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::LoadMoments()
{
    // Muting matters here. Setting the start edits would otherwise run MomentsChanged, which
    // stores the stale stop edits in End.Value; the code below would then take that for a moment
    // held by the scheme.
    m_loading = true;
    const bool start = m_hasTask && StartsByCalendar(m_record);
    const bool stop = m_hasTask && StopsByCalendar(m_record);
    // A group is shown only for a moment the task takes from the calendar, so one of the two may
    // be hidden.
    momentStart->setVisible(start);
    momentStop->setVisible(stop);
    // A moment the scheme already holds is shown as it is; otherwise today at the time of day the
    // gauge last held.
    if (start) {
        if (m_record.Begin.Time != 0) ShowMoment(std::uint32_t(m_record.Begin.Time), momentStartDate, momentStartTime);
        else ShowTodayAt(std::uint32_t(m_record.BeginCopy.Time), momentStartDate, momentStartTime);
    }
    if (stop) {
        if (m_record.End.Value != 0) ShowMoment(std::uint32_t(m_record.End.Value), momentStopDate, momentStopTime);
        else ShowTodayAt(std::uint32_t(m_record.EndCopy.Value), momentStopDate, momentStopTime);
    }
    m_loading = false;
    // Called by hand because the signals were muted. It puts the shown moments into m_record even
    // if the operator changes nothing, which also makes WriteNeeded true for the gauge's own
    // scheme.
    MomentsChanged();
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::MomentsChanged()
{
    // Without this check, edits that merely hold default values could be written into a record
    // that has no task behind it.
    if (m_loading || !m_ready || !m_hasTask) return;
    // The moments typed here go into task 1 and reach the gauge with the scheme write.
    if (StartsByCalendar(m_record))
        m_record.Begin.Time = std::int32_t(devicetime::toDevice(MomentOf(momentStartDate, momentStartTime)));
    // Start and stop are tested separately, because a field that is not a calendar moment has
    // another meaning that must not be overwritten.
    if (StopsByCalendar(m_record))
        m_record.End.Value = std::int32_t(devicetime::toDevice(MomentOf(momentStopDate, momentStopTime)));
    Refresh();
}

// ---- Navigation and the side panel ----------------------------------------------------------------

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::ApplyEnabling()
{
    // Each editor follows its radio button, so only the values the chosen start and stop use can
    // be changed.
    delay.SetEnabled(startDelay->isChecked());
    startDate->setEnabled(startAtTime->isChecked());
    startTime->setEnabled(startAtTime->isChecked());
    after.SetEnabled(stopAfter->isChecked());
    stopDate->setEnabled(stopAtTime->isChecked());
    stopTime->setEnabled(stopAtTime->isChecked());
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::Refresh()
{
    if (!m_ready) return;
    // Facts about the gauge are optional: once it has gone, the check runs on their default
    // values.
    TGaugeFacts facts;
    if (TEDeviceZORV* d = Device()) {
        facts.freeBytes = d->storage.freeMemory;
        facts.pwr = d->sensors.FindByKind(sensorkind::kPWR);
    }
    // The present time is taken anew on every refresh, so a start moment is judged against the
    // clock of now and not of when the wizard opened.
    facts.now = devicetime::nowDevice();
    const TInfo info = Info(Task(), m_taskCount, facts);
    // A negative severity blocks the way forward in NextPageOf and CanLeave; a positive one only
    // shows a warning.
    m_severity = info.severity;
    m_info->setText(info.text);
    const QStyle::StandardPixmap picture = info.severity < 0   ? QStyle::SP_MessageBoxCritical
                                           : info.severity > 0 ? QStyle::SP_MessageBoxWarning
                                                               : QStyle::SP_MessageBoxInformation;
    m_infoPicture->setPixmap(style()->standardIcon(picture).pixmap(32, 32));
    ApplyEnabling();
    Buttons();
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::Buttons()
{
    // The base class sets its usual states first and the lines below override them. In the other
    // order the overrides would be lost.
    UpdateButtons();
    const int page = CurrentPage();
    if (page == kWork) {
        // During the run the three buttons stay visible but disabled; once it has finished they
        // are hidden and only the closing button remains.
        BackButton()->setVisible(!m_finished);
        NextButton()->setVisible(!m_finished);
        CancelButton()->setVisible(!m_finished);
        BackButton()->setEnabled(false);
        NextButton()->setEnabled(false);
        CancelButton()->setEnabled(false);
        FinishButton()->setText(m_finished ? ResText("Закрыть") : ResString(164));
        FinishButton()->setEnabled(m_finished);
        FinishButton()->setDefault(m_finished);
        return;
    }
    // Back is available on every page after the welcome page, while Finish is usable only on the
    // work page.
    BackButton()->setEnabled(page > kWelcome);
    FinishButton()->setEnabled(false);
}

int TfrmEDevice_MFD_ZORV_Dialog_RunToWork::NextPageOf(int page) const
{
    // The welcome page ignores the severity. It describes the scheme in the gauge, and a gauge
    // with a bad scheme must still reach the choice page to be given another.
    if (page == kWelcome) return kChoice;
    // -1 means there is no next page while the task has an error.
    if (m_severity < 0) return -1;
    return NextPage(page, m_option, Task());
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::CanLeave(int page, bool forward)
{
    (void)page;
    // Going back stays possible with a bad task, so the choice can be corrected. While the steps
    // run, neither direction is open.
    return !(forward && m_severity < 0 && CurrentPage() != kWelcome) && !Executing();
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::FinishEnabled(int page) const { return page == kWork && m_finished; }

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::GoHome()
{
    // After the run has started, returning would reset the options under a running step, so the
    // request is ignored, as it is once the run has finished.
    if (Executing() || m_finished) return;
    SetPage(kWelcome);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::PageShown(int page)
{
    if (!m_ready) return;
    if (page >= kChoice && std::size_t(page - 1) < m_sideHolders.size()) {
        // The welcome page has no holder, so page 1 uses holder 0, page 2 holder 1 and so on.
        QWidget* holder = m_sideHolders[std::size_t(page - 1)];
        m_side->setParent(holder);
        holder->layout()->addWidget(m_side);
        // Qt hides a widget when its parent changes, so the panel must be shown again after each
        // move.
        m_side->show();
    } else {
        m_side->hide();
    }
    // The clock option is decided once the work starts.
    syncTime->setEnabled(page != kWork);
    switch (page) {
    // Reaching the welcome page resets the wizard: pending steps are stopped, a quick scheme is
    // deleted and the gauge's own scheme becomes the choice again. Going back therefore loses the
    // scheme picked so far.
    case kWelcome:
        m_timer->stop();
        m_step = 0;
        syncTime->setChecked(true);
        m_made.reset();
        m_library = nullptr;
        m_option = kKeepCurrent;
        for (QRadioButton* b : {optKeep, optLibrary, optQuick}) {
            const QSignalBlocker block(b);
            b->setChecked(b == optKeep);
        }
        LoadTask();
        break;
    // The quick page's widgets keep their values between visits, so the task is rebuilt from what
    // they show now.
    case kQuick: QuickChanged(); break;
    case kOptions: LoadMoments(); break;
    case kWork:
        // The panel is brought up to date before the run, and the early return skips the common
        // Refresh at the end, since StartExecution sets the buttons itself.
        Refresh();
        StartExecution();
        return;
    default: break;
    }
    Refresh();
}

// ---- Device events --------------------------------------------------------------------------------

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::HandleDeviceEvent(int code, const TOnChangeMessage& record)
{
    if (code != devevent::kLeaving && code != devevent::kRemoved) {
        // New readings may change the free memory or the battery and so the verdict on the task.
        // During the run the panel is left as it was.
        if (code == devevent::kExchange && !Executing() && !m_gone) Refresh();
        return;
    }
    // The device is matched by the address saved at construction, because the guarded pointer may
    // already be null by the time of this event. The m_gone test makes a second notice of the same
    // removal do nothing.
    if (!record.device || record.device != m_deviceKey || m_gone) return;
    m_gone = true;
    m_timer->stop();
    // A running operation ends on its own (the link is gone); the wizard ends after it.
    if (m_inOperation || m_endPosted) return;
    m_endPosted = true;
    // The end is posted rather than run here, so the event delivery can return before the message
    // box opens its own event loop.
    QTimer::singleShot(0, this, &TfrmEDevice_MFD_ZORV_Dialog_RunToWork::EndUnplugged);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::EndUnplugged()
{
    // The hold is released before the box opens, so it does not last until the operator answers.
    // The base class's done is called directly, past the override that can postpone a close.
    m_step = 0;
    m_library = nullptr;
    m_hold.reset();
    uibox::Show(uibox::Kind::Information, ResText("Устройство было отключено"), this);
    TWizardDialog::done(QDialog::Rejected);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::done(int result)
{
    if (m_inOperation) {
        // Closing during an operation: no further step starts, and the window goes once the
        // running one has ended.
        m_closeAsked = true;
        // The result is kept for AfterOperation, which closes the window with it, so the caller
        // gets the answer the operator gave.
        m_closeResult = result;
        return;
    }
    m_timer->stop();
    m_step = 0;
    TWizardDialog::done(result);
}

// ---- Execution ------------------------------------------------------------------------------------

QString TfrmEDevice_MFD_ZORV_Dialog_RunToWork::LogText() const { return log->toPlainText(); }
QString TfrmEDevice_MFD_ZORV_Dialog_RunToWork::InfoText() const { return m_info->text(); }

// An empty text gives a plain blank line; any other gets dots to show that the action has begun,
// and LogResult then adds its outcome.
void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::Log(const QString& text) { log->appendPlainText(text.isEmpty() ? text : text + QStringLiteral("...")); }

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::LogResult(int code, const QString& failure)
{
    log->appendPlainText(ResultText(code, failure));
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::StartExecution()
{
    m_finished = false;
    m_written = false;
    // Until EndExecution stores a real code the result is non-zero, so a run that was cut short
    // does not read as a success.
    m_result = 1;
    log->clear();
    Log(ResText("Выполняется перевод прибора в рабочий режим"));
    log->appendPlainText(QString());
    m_step = 2;
    Buttons();
    // The short delay returns to the event loop first, so the work page and its first log line can
    // be painted before a device command begins.
    m_timer->start(100);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::RunStep()
{
    // Covers a removal noticed between two steps, when no operation was running to deal with it.
    if (m_gone) {
        EndUnplugged();
        return;
    }
    // A step can end with the wizard closed or even destroyed. Its result is therefore tested
    // first, then the pointer, and members are touched only after both.
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> self(this);
    switch (m_step) {
    case 2:
        if (!StepWrite() || !self) return;
        // The next number is set only after success, so a failed step leaves no timer running and
        // the log ends at the failure.
        m_step = 3;
        m_timer->start(100);
        break;
    case 3:
        if (!StepClock() || !self) return;
        m_step = 4;
        m_timer->start(100);
        break;
    // The last step arms nothing and finishes the run itself, with success or failure.
    case 4: StepStart(); break;
    default: break;
    }
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::WriteNeeded() const
{
    // The library and quick schemes are not in the gauge yet, so they are always written. The
    // gauge's own is written only for a calendar start or stop, which saves a write that would
    // change nothing.
    if (m_option != kKeepCurrent) return true;
    // A calendar moment typed for the gauge's own scheme reaches it only with a write.
    return m_hasTask && ((StartsByCalendar(m_record) && m_record.Begin.Time != 0) ||
                         (StopsByCalendar(m_record) && m_record.End.Value != 0));
}

std::unique_ptr<TEDeviceZORVSheme> TfrmEDevice_MFD_ZORV_Dialog_RunToWork::ShemeToWrite() const
{
    const TEDeviceZORVSheme* source = Sheme();
    // A null answer is reported by StepWrite as an incorrect scheme, and nothing is sent.
    if (!source || !source->Task(0)) return nullptr;
    auto copy = std::make_unique<TEDeviceZORVSheme>(source->OwnKind(), source->ChannelMask());
    copy->SetKind(source->Kind());
    copy->CopyFrom(*source);
    // The copy takes task 1 from m_record, where the typed moments are, while the source scheme
    // stays unchanged.
    copy->Task(0)->Record = m_record;
    if (m_option == kKeepCurrent)
        // Read back from the gauge, the other tasks carry their moments in the copy areas.
        for (int i = 1; TEDeviceZORVQuery* q = copy->Task(i); ++i) {
            TEDeviceZORVQueryRecord& r = q->Record;
            // Only a zero moment is filled in: Begin.Time 0 with BeginCopy.Time 500000 becomes
            // 500000, and a non-zero one is kept. The loop starts at index 1 because task 1
            // already has its moments from m_record.
            if (StartsByCalendar(r) && r.Begin.Time == 0) r.Begin.Time = r.BeginCopy.Time;
            if (StopsByCalendar(r) && r.End.Value == 0) r.End.Value = r.EndCopy.Value;
        }
    return copy;
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::AfterOperation()
{
    // The flag is cleared first, so a close asked for from here on takes effect at once. Removal
    // is handled before a pending close, because the operator must be told of it. After a false
    // answer the caller must stop at once.
    m_inOperation = false;
    if (m_gone) {
        Log(ResText("Устройство было отключено"));
        EndUnplugged();
        return false;
    }
    if (m_closeAsked) {
        m_step = 0;
        TWizardDialog::done(m_closeResult);
        return false;
    }
    return true;
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::StepWrite()
{
    // Skipping counts as success, and the run goes on with the clock.
    if (!WriteNeeded()) return true;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> self(this);
    QPointer<TEDeviceZORV> device = Device();
    if (!device) return AfterOperation();
    Log(ResText("Запись схемы работы"));
    std::unique_ptr<TEDeviceZORVSheme> sheme = ShemeToWrite();
    // The code starts as a failure, so a scheme that cannot be built or attached is reported even
    // though no command ran.
    int code = -1;
    QString failure;
    // Set before the first device call, so that a close or removal arriving from then on is
    // postponed to AfterOperation.
    m_inOperation = true;
    // Periodic polling is stopped for the length of the command and started again below on both
    // the success and the failure path, provided the gauge still exists.
    device->StopPolling();
    if (!sheme || !device || device->SetCommandObject(402, static_cast<TEmbeddedSheme*>(sheme.get())) != 0) {
        failure = ResText("Некорректная схемы работы");
    } else {
        code = device->ExecuteCommand(402);
        if (code != 0) failure = ResText("Не удалось сохранить схему работы");
        // The written scheme goes with this step; nothing stays attached to it.
        if (device) device->SetCommandObject(402, nullptr);
    }
    if (device) device->StartPolling();
    // The wizard itself is checked before AfterOperation, which uses its members.
    if (!self) return false;
    if (!AfterOperation()) return false;
    LogResult(code, failure);
    log->appendPlainText(QString());
    // A failed write ends the run: starting the gauge now would run it on a scheme other than the
    // chosen one.
    if (code != 0) {
        EndExecution(code);
        return false;
    }
    m_written = true;
    return true;
}

bool TfrmEDevice_MFD_ZORV_Dialog_RunToWork::StepClock()
{
    // With the option off the gauge keeps its clock, and the run goes straight on to the start.
    if (!syncTime->isChecked()) return true;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> self(this);
    QPointer<TEDeviceZORV> device = Device();
    if (!device) return AfterOperation();
    Log(ResText("Калибровка часов прибора"));
    LogResult(0);
    Log(ResText("Синхронизация часов прибора"));
    m_inOperation = true;
    device->StopPolling();
    const std::uint32_t now = 0;  // 0: the present local time
    // The value is passed by address; it lives until this function returns, so it is still valid
    // during ExecuteCommand.
    int code = device->SetCommandValue(203, &now);
    QString failure;
    // A refused value is reported as such and the command is not sent, so the two failures have
    // different texts in the log.
    if (code != 0) failure = ResText("Неверное значение времени");
    else if (device) {
        code = device->ExecuteCommand(203);
        if (code != 0) failure = ResText("Не удалось установить новое время");
    }
    if (device) device->StartPolling();
    if (!self) return false;
    if (!AfterOperation()) return false;
    LogResult(code, failure);
    log->appendPlainText(QString());
    // A gauge whose clock could not be set is not started, as its calendar start and stop would
    // come at the wrong time.
    if (code != 0) {
        EndExecution(code);
        return false;
    }
    return true;
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::StepStart()
{
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> self(this);
    QPointer<TEDeviceZORV> device = Device();
    if (!device) {
        AfterOperation();
        return;
    }
    Log(ResText("Переход в рабочий режим"));
    m_inOperation = true;
    // The guarded pointer and AfterOperation are used here as in the earlier steps, because this
    // command too may end with the window gone.
    const int code = device->ExecuteCommand(103);
    if (!self) return;
    if (!AfterOperation()) return;
    LogResult(code, code != 0 ? GaugeText(gaugestring::kRunFailed) : QString());
    log->appendPlainText(QString());
    // Reached for every result code; a non-zero one is kept in m_result and already stands in the
    // log.
    EndExecution(code);
}

void TfrmEDevice_MFD_ZORV_Dialog_RunToWork::EndExecution(int result)
{
    m_step = 0;
    m_result = result;
    // Set before Buttons, which reads it to hide Back, Next and Cancel and to turn the remaining
    // button into "Закрыть".
    m_finished = true;
    Buttons();
}
