#include "unitEDevice_MFD_ZORV_Dialog_Main.h"

#include "unitEDevice_MFD_ZORV_Dialog_Download.h"
#include "unitGauge_DialogHooks.h"

#include "unitCore_DeviceTime.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEDevice_ShowInfo.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Sensor.h"
#include "unitLocation_Tree.h"
#include "unitRES_controls.h"
#include "unitSchemes_Texts.h"
#include "unitSensors_Ids.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using gaugedialog::Grouped;
using gaugedialog::Tr;

namespace {

// Indexed by the Row value, not by the position in the grid, so the order here must follow the Row
// enumeration. The texts go through Tr when BuildRows makes the labels. The empty entry is a
// spacer row that gets no value.
const char* const kRowLabels[TfrmEDevice_MFD_ZORV_Dialog_Main::rowCount] = {
    "Серийный номер", "Время устройства", "Время системы", "Состояние прибора", "Температура", "Давление",
    "Влажность", "Измерений", "Метрология", "", "Привязка", "Цех", "Бригада", "Месторождение", "Куст", "Скважина"};

// What a value the gauge has not given shows, as its sensor shows a value without a reading.
const QString kNotRead = QStringLiteral("---");

QString ValueText(const TSensor* sensor, const char* name)
{
    const TSensorValue* v = sensor ? sensor->Value(QString::fromLatin1(name)) : nullptr;
    return v ? (v->Valid ? v->AsText() : kNotRead) : QString();
}

QString RawText(const TSensor* sensor, const char* name)
{
    const TSensorValue* v = sensor ? sensor->Value(QString::fromLatin1(name)) : nullptr;
    return v ? (v->Valid ? Grouped(v->AsInt64()) : kNotRead) : QString();
}

// The gauge clock's date and time, or "--:--:--" for both while it has not been read (as the
// gauge widget shows it).
QString ClockText(const TSensor* rtc)
{
    const TSensorValue* time = rtc ? rtc->Value(QStringLiteral("Time")) : nullptr;
    if (!time || !time->Valid) return QStringLiteral("--:--:-- --:--:--");
    return ValueText(rtc, "Date") + QLatin1Char(' ') + ValueText(rtc, "Time");
}

// Work mode is tested first and hides the waiting bits. While waiting, the set conditions are
// joined: with both kWaitTime and kWaitSensor the text is "Ждем запуск по времени или датчику".
// With neither work mode nor waiting the gauge counts as stopped.
QString StatusText(std::uint16_t w)
{
    if (w & TEDeviceZORV::kWorkMode) {
        QString s = Tr("В рабочем режиме");
        if (w & TEDeviceZORV::kFast) s += Tr(" (быстрые замеры)");
        return s;
    }
    if (w & TEDeviceZORV::kWaitStart) {
        QStringList by;
        if (w & TEDeviceZORV::kWaitTime) by << Tr("времени");
        if (w & TEDeviceZORV::kWaitSensor) by << Tr("датчику");
        return Tr("Ждем запуск по ") + by.join(Tr(" или "));
    }
    return Tr("Остановлен");
}

// The first battery or clock value the dialog needs that the gauge's sensors lack (0: none).
int MissingSensorValue(const TEDeviceZORV& d)
{
    using D = TfrmEDevice_MFD_ZORV_Dialog_Main;
    const TSensor* pwr = d.sensors.FindByKind(sensorkind::kPWR);
    const TSensor* rtc = d.sensors.FindByKind(sensorkind::kRTC);
    const auto has = [](const TSensor* sensor, const char* name) { return sensor && sensor->Value(QString::fromLatin1(name)); };
    const struct {
        const TSensor* sensor;
        const char* name;
        int code;
    } needed[] = {{pwr, "Present", D::kNoPresent}, {pwr, "PercentRemaining", D::kNoPercentRemaining},
                  {pwr, "Nominal", D::kNoNominal},  {pwr, "Minimum", D::kNoMinimum},
                  {rtc, "Counter", D::kNoCounter},  {rtc, "Date", D::kNoDateTime},
                  {rtc, "Time", D::kNoDateTime}};
    for (const auto& n : needed)
        if (!has(n.sensor, n.name)) return n.code;
    return 0;
}

// The list may be shorter than the levels shown, and an entry with ID 0 counts as not chosen; both
// give "---". Otherwise the display number comes first, followed by a space and the caption if
// there is one.
QString ItemText(const std::vector<TDictItem>& items, size_t i)
{
    if (i >= items.size() || items[i].ID == 0) return QStringLiteral("---");
    const TDictItem& item = items[i];
    return item.Caption.isEmpty() ? item.DisplayNumber() : item.DisplayNumber() + QLatin1Char(' ') + item.Caption;
}

// The tool bar's pictures (the bundled Tango set).
QIcon Picture(const char* name)
{
    // The list of sizes tells whether the resource really supplied a picture; when it is empty,
    // the stock action icon takes its place.
    const QIcon icon(QStringLiteral(":/vorlane/32/%1.png").arg(QLatin1String(name)));
    return icon.availableSizes().isEmpty() ? ActionIcon(240) : icon;
}

}  // namespace

// Builds the widgets and actions only. The device is kept as a plain QObject and is not examined
// until Prepare, so m_device is still null here.
TfrmEDevice_MFD_ZORV_Dialog_Main::TfrmEDevice_MFD_ZORV_Dialog_Main(QWidget* parent, QObject* device)
    : QDialog(parent), m_deviceObject(device)
{
    setObjectName(QStringLiteral("frmEDevice_MFD_ZORV_Dialog_Main"));
    m_manager = GetConnectDevices();
    auto make = [this](const char* name, const char* caption, const char* picture) {
        auto* a = new QAction(Picture(picture), Tr(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    actShemeToDevice = make("actShemeToDevice", "Записать в прибор схему работы", "x-office-spreadsheet");
    actTimeSync = make("actTimeSync", "Синхронизировать время", "office-calendar");
    actEnterWorkMode = make("actEnterWorkMode", "Запустить рабочий режим", "media-playback-start");
    actLeaveWorkMode = make("actLeaveWorkMode", "Остановить рабочий режим", "media-playback-stop");
    actEnterWorkModeS = make("actEnterWorkModeS", "Запустить рабочий режим с параметрами", "go-jump");
    actStorage = make("actStorage", "Выгрузить список измерений", "drive-harddisk");
    actLocation = make("actLocation", "Привязка прибора", "start-here");
    actLocationObject = make("actLocationObject", "Объект работы", "start-here");
    actLocationOwner = make("actLocationOwner", "Подразделение", "system-users");
    actOptions = make("actOptions", "Настройки", "applications-system");
    actOptionsInspector = make("actOptionsInspector", "Свойства прибора", "document-properties");
    actOptionsFWU = make("actOptionsFWU", "Обновить прошивку прибора", "software-update-available");
    actClose = make("actClose", "Закончить работу", "system-log-out");
    // QDialog also maps Escape to reject(), so both ways end in the same override.
    actClose->setShortcut(QKeySequence(Qt::Key_Escape));

    auto* locationMenu = new QMenu(this);
    locationMenu->addAction(actLocationObject);
    locationMenu->addAction(actLocationOwner);
    actLocation->setMenu(locationMenu);
    auto* optionsMenu = new QMenu(this);
    optionsMenu->addAction(actOptionsInspector);
    optionsMenu->addAction(actOptionsFWU);
    actOptions->setMenu(optionsMenu);

    using Self = TfrmEDevice_MFD_ZORV_Dialog_Main;
    // Ties each action to its command method. actLocation and actOptions are left out because they
    // only open menus, and actClose because closing must not wait for the delay in Defer.
    const std::pair<QAction*, void (Self::*)()> commands[] = {
        {actShemeToDevice, &Self::WriteSheme},   {actTimeSync, &Self::SyncTime},
        {actEnterWorkMode, &Self::EnterWorkMode}, {actLeaveWorkMode, &Self::LeaveWorkMode},
        {actEnterWorkModeS, &Self::EnterWorkModeWizard}, {actStorage, &Self::OpenDownload},
        {actLocationObject, &Self::BindObject},  {actLocationOwner, &Self::BindOwner},
        {actOptionsInspector, &Self::ShowInspector}, {actOptionsFWU, &Self::UpdateFirmware}};
    for (const auto& [action, method] : commands) {
        // A structured binding cannot be captured by a lambda before C++20, hence the named copy.
        auto m = method;
        connect(action, &QAction::triggered, this, [this, m] { Defer(m); });
    }
    // reject() is virtual, so this reaches the override below and closing during a command is
    // postponed there.
    connect(actClose, &QAction::triggered, this, &QDialog::reject);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbMain"));
    m_toolbar->setIconSize(QSize(24, 24));
    for (QAction* a : {actShemeToDevice, actTimeSync, actEnterWorkMode, actLeaveWorkMode, actEnterWorkModeS, actStorage,
                       actLocation, actOptions}) {
        m_toolbar->addAction(a);
        // These two actions have no command of their own, so one click on the button has to open
        // the menu at once.
        if (a->menu())
            if (auto* b = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    }
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_toolbar->addAction(actClose);
    // Adding the action to the dialog itself keeps its shortcut tied to the window and not just to
    // the tool bar.
    addAction(actClose);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("sgInfo"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->setDefaultSectionSize(20);

    m_shemes = new QListWidget(this);
    m_shemes->setObjectName(QStringLiteral("lbShemes"));
    m_shemes->setMinimumHeight(60);

    m_battery = new QProgressBar(this);
    m_battery->setObjectName(QStringLiteral("pbBattery"));
    m_battery->setTextVisible(true);
    m_battery->setAlignment(Qt::AlignCenter);
    m_batteryText = new QLabel(Tr("Батарея"), this);
    m_batteryText->setObjectName(QStringLiteral("lblBattery"));
    m_memory = new QLabel(this);
    m_memory->setObjectName(QStringLiteral("lblMemory"));

    auto* status = new QStatusBar(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblConnected"));
    status->addWidget(m_status, 1);
    status->setSizeGripEnabled(false);

    auto* lower = new QHBoxLayout;
    lower->addWidget(m_shemes, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(m_batteryText);
    side->addWidget(m_battery);
    side->addSpacing(8);
    side->addWidget(m_memory);
    side->addStretch(1);
    auto* sideBox = new QWidget(this);
    sideBox->setLayout(side);
    sideBox->setFixedWidth(280);
    side->setContentsMargins(4, 0, 0, 0);
    lower->addWidget(sideBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(lower);
    layout->addWidget(status);
    PrepareForm(this);
    // With no device yet, this disables everything except closing.
    UpdateActions();
}

TfrmEDevice_MFD_ZORV_Dialog_Main::~TfrmEDevice_MFD_ZORV_Dialog_Main()
{
    // Only a dialog that got as far as subscribing in Prepare has something to take back.
    if (m_subscribed && m_manager) m_manager->Unsubscribe(this, devevent::kMessage);
}

TEDeviceZORV* TfrmEDevice_MFD_ZORV_Dialog_Main::Device() const { return m_device.data(); }

int TfrmEDevice_MFD_ZORV_Dialog_Main::Prepare()
{
    auto* plain = qobject_cast<TEDevice*>(m_deviceObject);
    if (!plain) return kNotDevice;
    auto* d = qobject_cast<TEDeviceZORV*>(plain);
    if (!d) return kNotGauge;
    if (d->Identity().model.guid.isNull()) return kNoIdentification;
    if (d->factory == TFactoryParams()) return kNoFactory;
    if (!d->MeasureList()) return kNoMeasureList;
    QPointer<TEDeviceZORV> guard(d);
    gaugedialog::ReadShemeWhenMissing(d);
    if (!guard) return kNotGauge;
    if (!d->CurrentSheme()) return kNoSheme;
    if (!d->sensors.FindByKind(sensorkind::kPWR)) return kNoPWR;
    if (!d->sensors.FindByKind(sensorkind::kRTC)) return kNoRTC;
    if (!d->sensors.FindByKind(sensorkind::kT)) return kNoT;
    if (!d->sensors.FindByKind(sensorkind::kP)) return kNoP;
    if (const int missing = MissingSensorValue(*d)) return missing;
    m_device = d;
    m_deviceKey = d;
    // The model's full name (its long name when the full one is not given).
    const TName& name = d->Identity().name;
    setWindowTitle(name.Third.isEmpty() ? name.Name : name.Third);
    BuildRows();
    if (m_manager && !m_subscribed) {
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
        m_manager->Subscribe(this, devevent::kMessage, SubscriptionName(), [self](int, int code, const TOnChangeMessage& r) {
            if (self) self->HandleDeviceEvent(code, r);
        });
        m_subscribed = true;
    }
    RefreshValues();
    UpdateActions();
    return 0;
}

// Decides which rows exist and creates their cells. m_rows maps a grid position to its Row value;
// once a row is left out the two differ, so other methods must go through m_rows.
void TfrmEDevice_MFD_ZORV_Dialog_Main::BuildRows()
{
    const std::uint32_t mask = m_device ? m_device->ChannelMask() : 0;
    m_rows.clear();
    for (int r = 0; r < rowCount; ++r) {
        // Bits of the channel mask decide the three measured rows: 16 for temperature, 32 or 64
        // (together 96) for pressure, 128 for humidity. A mask of 48 (16 + 32) keeps temperature
        // and pressure and drops humidity.
        if (r == rowT && !(mask & 16)) continue;
        if (r == rowP && !(mask & 96)) continue;
        if (r == rowHR && !(mask & 128)) continue;
        m_rows.push_back(r);
    }
    // The third column, with raw readings, exists only at service level. This is settled once
    // here; the readers test columnCount() instead of asking for the level again.
    const bool raw = gaugedialog::ServiceLevel();
    m_grid->setColumnCount(raw ? 3 : 2);
    m_grid->setRowCount(int(m_rows.size()));
    QFont bold = m_grid->font();
    bold.setBold(true);
    int labelWidth = 0;
    const QFontMetrics fm(m_grid->font());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        auto* label = new QTableWidgetItem(Tr(kRowLabels[m_rows[size_t(i)]]));
        if (m_rows[size_t(i)] == rowBinding) label->setFont(bold);
        m_grid->setItem(i, 0, label);
        // Every cell gets an item now, because RefreshValues and RowValue use item() without a
        // null test.
        for (int c = 1; c < m_grid->columnCount(); ++c) m_grid->setItem(i, c, new QTableWidgetItem);
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(label->text()));
    }
    m_grid->setColumnWidth(0, labelWidth + 32);
    // The width is measured on the widest expected text, the pressure row's pair of raw values.
    if (raw) m_grid->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("999`999`999 / 999`999`999")) + 16);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setMinimumSectionSize(64);
    // Room for all rows without scrolling: 15 rows of 20 pixels need 15 * 20 + 4 = 304.
    const int height = int(m_rows.size()) * m_grid->verticalHeader()->defaultSectionSize() + 4;
    m_grid->setMinimumHeight(height);
    m_grid->setMinimumWidth(labelWidth + 32 + 260 + (raw ? m_grid->columnWidth(2) : 0));
}

QStringList TfrmEDevice_MFD_ZORV_Dialog_Main::RowLabels() const
{
    QStringList out;
    for (int i = 0; i < m_grid->rowCount(); ++i) out << m_grid->item(i, 0)->text();
    return out;
}

// Gives the shown value, followed by a tab and the raw text when there is one. A row that
// BuildRows left out gives an empty string.
QString TfrmEDevice_MFD_ZORV_Dialog_Main::RowValue(Row row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == row) {
            QString v = m_grid->item(int(i), 1)->text();
            if (m_grid->columnCount() > 2 && !m_grid->item(int(i), 2)->text().isEmpty()) v += QLatin1Char('\t') + m_grid->item(int(i), 2)->text();
            return v;
        }
    return {};
}

QStringList TfrmEDevice_MFD_ZORV_Dialog_Main::ShemeLines() const
{
    QStringList out;
    for (int i = 0; i < m_shemes->count(); ++i) out << m_shemes->item(i)->text();
    return out;
}

QString TfrmEDevice_MFD_ZORV_Dialog_Main::StatusBarText() const { return m_status->text(); }
QString TfrmEDevice_MFD_ZORV_Dialog_Main::MemoryText() const { return m_memory->text(); }

void TfrmEDevice_MFD_ZORV_Dialog_Main::RefreshValues()
{
    QPalette pal = m_status->palette();
    if (!m_device) {
        m_status->setText(Tr("Отключено"));
        pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
        m_status->setPalette(pal);
        return;
    }
    m_status->setText(Tr("Подключено"));
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    m_status->setPalette(pal);

    TEDeviceZORV& d = *m_device;
    const TSensor* rtc = d.sensors.FindByKind(sensorkind::kRTC);
    const TSensor* t = d.sensors.FindByKind(sensorkind::kT);
    const TSensor* p = d.sensors.FindByKind(sensorkind::kP);
    const TSensor* hr = d.sensors.FindByKind(sensorkind::kHR);
    const TSensor* pwr = d.sensors.FindByKind(sensorkind::kPWR);
    const TMeasureListMFD* list = d.MeasureList();
    const std::vector<TDictItem> owner = d.OwnerItems(), object = d.ObjectItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QString value, raw;
        switch (m_rows[i]) {
        case rowSerial: value = d.factory.SerialText(); break;
        case rowDeviceTime: value = ClockText(rtc); break;
        case rowSystemTime: value = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); break;
        case rowStatus: value = d.status.Any(TEDeviceZORV::kStatusRead) ? StatusText(d.StatusWord()) : QString(); break;
        case rowT:
            value = t ? t->SummaryText() : QString();
            raw = RawText(t, "RAW");
            break;
        case rowP:
            value = p ? p->SummaryText() : QString();
            raw = RawText(p, "RAWP") + QStringLiteral(" / ") + RawText(p, "RAWPT");
            break;
        case rowHR:
            // The model gives no summary of its own: the value with its unit.
            if (const TSensorValue* v = hr ? hr->Value(QStringLiteral("Value")) : nullptr)
                value = ValueText(hr, "Value") + (v->Transform.unit.isEmpty() ? QString() : QLatin1Char(' ') + v->Transform.unit);
            raw = RawText(hr, "RAW");
            break;
        case rowMeasures:
            value = list && d.PollRead(TEDeviceZORV::TPollBlock::MeasureCount) ? QString::number(list->MeasureCount) : kNotRead;
            if (list && (d.StatusWord() & TEDeviceZORV::kWorkMode))
                value += QStringLiteral(" / ") + QStringLiteral(" ~") + QString::number(list->RecordingBytes / 11) + Tr(" измерений");
            break;
        case rowMetrology:
            value = d.factory.software.Text() + QStringLiteral(" / ") + (d.metrology.read ? d.metrology.version.Text() : kNotRead);
            break;
        case rowShop: value = ItemText(owner, 0); break;
        case rowCrew: value = ItemText(owner, 1); break;
        case rowField: value = ItemText(object, 0); break;
        case rowPad: value = ItemText(object, 1); break;
        case rowWell: value = ItemText(object, 2); break;
        default: break;
        }
        m_grid->item(int(i), 1)->setText(value);
        if (m_grid->columnCount() > 2) m_grid->item(int(i), 2)->setText(raw);
    }

    // The scheme in the gauge, one line per task.
    QStringList lines;
    if (const TEDeviceZORVSheme* sheme = d.CurrentSheme()) {
        for (int i = 0; i < sheme->Queries().Count(); ++i) {
            const TEDeviceZORVQuery* q = sheme->Task(i);
            if (!q) {
                lines << QStringLiteral("?NIL?");
                continue;
            }
            const QString line = zorvtask::GridLine2(q->Record, i + 1);
            lines << (line.isEmpty() ? QStringLiteral("?Q?") : line);
        }
    }
    if (lines != ShemeLines()) {
        m_shemes->clear();
        m_shemes->addItems(lines);
    }

    // Battery: nominal, minimum, present.
    const TSensorValue* nominal = pwr ? pwr->Value(QStringLiteral("Nominal")) : nullptr;
    const TSensorValue* minimum = pwr ? pwr->Value(QStringLiteral("Minimum")) : nullptr;
    const TSensorValue* present = pwr ? pwr->Value(QStringLiteral("Present")) : nullptr;
    const int top = nominal ? int(nominal->AsInt64()) : 0, bottom = minimum ? int(minimum->AsInt64()) : 0;
    const int now = present ? int(present->AsInt64()) : 0;
    m_battery->setRange(std::min(bottom, top), std::max({bottom, top, bottom + 1}));
    m_battery->setValue(std::clamp(now, m_battery->minimum(), m_battery->maximum()));
    m_battery->setFormat(pwr ? pwr->SummaryText() : QString());

    // The memory reserve: days until the free memory is full with the gauge's scheme.
    QString days = QStringLiteral("---");
    if (const TEDeviceZORVSheme* sheme = d.storage.read ? d.CurrentSheme() : nullptr) {
        const double estimate = sheme->RemainingDaysEstimate(d.storage.freeMemory);
        if (estimate >= 0 && estimate < 1e7) {
            TEDeviceZORVQueryParams span;
            span.Period = std::int32_t(estimate);
            span.PeriodUOM = 5;  // days
            days = zorvtask::PeriodText(span);
        }
    }
    // The memory panel's two lines, each indented by a tab as the panel lays them out.
    m_memory->setText(QStringLiteral("\t") + Tr("Остаток памяти без перезаписи ") + QStringLiteral("\n") + QStringLiteral("\t") + days);
}

// Commands need a device and no other command in progress. The inspector also needs service level,
// while closing stays enabled throughout because reject() deals with a running command.
void TfrmEDevice_MFD_ZORV_Dialog_Main::UpdateActions()
{
    const bool on = m_device && !m_busy;
    for (QAction* a : {actShemeToDevice, actTimeSync, actEnterWorkMode, actLeaveWorkMode, actEnterWorkModeS, actStorage,
                       actLocation, actLocationObject, actLocationOwner, actOptions, actOptionsFWU})
        a->setEnabled(on);
    actOptionsInspector->setEnabled(on && gaugedialog::ServiceLevel());
    actClose->setEnabled(true);
}

// Device and dialog may change during the delay, so the command methods check m_busy and m_device
// themselves when they start. The QPointer covers a dialog destroyed in the meantime.
void TfrmEDevice_MFD_ZORV_Dialog_Main::Defer(void (TfrmEDevice_MFD_ZORV_Dialog_Main::*method)())
{
    // The command runs after the click has been processed.
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
    QTimer::singleShot(100, this, [self, method] {
        if (self) (self.data()->*method)();
    });
}

// The common frame of all gauge commands: marks the dialog busy, runs the work, then refreshes the
// actions and values. A call made while another command runs, or without a device, is dropped
// silently. Methods that ask the operator first do so before calling this, so cancelling leaves
// nothing to undo.
void TfrmEDevice_MFD_ZORV_Dialog_Main::RunCommand(const std::function<void(TEDeviceZORV& device)>& work)
{
    if (m_busy || !m_device) return;
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
    TDeviceHold hold(m_device, this);  // not freed under the command, even when unplugged
    QPointer<TEDeviceZORV> device = m_device;
    m_busy = true;
    UpdateActions();
    work(*device);
    // The work may open windows and process events, and the dialog can be destroyed meanwhile. No
    // member may be touched before this test.
    if (!self) return;
    m_busy = false;
    UpdateActions();
    RefreshValues();
    // Carries out a close that reject() put off. It waits for the event loop so that the command's
    // callers have returned first, and it calls done() directly, since the decision to close has
    // already been made.
    if (m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, [self] {
            if (self) self->done(QDialog::Rejected);
        });
    }
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::Fail(const QString& text)
{
    uibox::Show(uibox::Kind::Error, Tr("Ошибка при работе") + QLatin1Char('\r') + text, this);
}

// Lets the operator choose a scheme, writes it to the gauge with command 402 and, on success,
// reads it back with 401. Polling is stopped around the exchange and started again on success and
// failure alike, as long as the device is still there.
void TfrmEDevice_MFD_ZORV_Dialog_Main::WriteSheme()
{
    if (m_busy || !m_device) return;
    TEDeviceZORVSheme* sheme = gaugedialog::ChooseSheme(this, m_device);
    if (!sheme) return;
    RunCommand([this, sheme](TEDeviceZORV& d) {
        QPointer<TEDeviceZORV> device(&d);
        device->StopPolling();
        if (!device) return;
        device->SetCommandSheme(sheme);
        const int rc = device->ExecuteCommand(402);
        // The device is given the scheme for this one command only; the pointer is taken back
        // before anything else happens, whatever the result.
        if (device) device->SetCommandSheme(nullptr);
        if (rc == 0) {
            uibox::Show(uibox::Kind::Information, Tr("Схема работы успешно сохранена"), this);
            // The gauge's copy is what the grid shows (calendar moments cleared).
            if (device) device->ExecuteCommand(401);
        } else {
            // -2 and -3: the scheme is empty or holds a task of another kind.
            Fail(rc == -2 || rc == -3 ? Tr("Некорректная схемы работы") : Tr("Не удалось сохранить схему работы"));
        }
        if (device) device->StartPolling();
    });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::SyncTime()
{
    if (m_busy || !m_device) return;
    QDateTime value;
    bool useSystem = false;
    if (!gaugedialog::AskClock(this, value, useSystem)) return;
    std::uint32_t seconds = 0;  // 0: the gauge takes the workstation's present time
    if (!useSystem) {
        const QDate date = value.date();
        const QTime time = value.time();
        const bool valid = value.isValid() && date.year() >= 2000 && date.year() <= 2135;
        if (!valid) {
            Fail(Tr("Неверное значение времени"));
            return;
        }
        seconds = devicetime::toDevice(TWallTime::from(date, time));
        if (seconds == 0) {
            Fail(Tr("Неверное значение времени"));
            return;
        }
    }
    RunCommand([this, seconds](TEDeviceZORV& d) {
        QPointer<TEDeviceZORV> device(&d);
        device->StopPolling();
        if (!device) return;
        // A value the gauge refuses is the operator's; a command that fails is the gauge's.
        if (device->SetCommandValue(203, &seconds) != 0) Fail(Tr("Неверное значение времени"));
        else if (device && device->ExecuteCommand(203) == 0)
            uibox::Show(uibox::Kind::Information, Tr("Дата и время успешно установлены"), this);
        else Fail(Tr("Не удалось установить новое время"));
        if (device) device->StartPolling();
    });
}

// Sends command 103 without a question or a result box; the refresh at the end of RunCommand
// brings the rows up to date. LeaveWorkMode does the same with 104.
void TfrmEDevice_MFD_ZORV_Dialog_Main::EnterWorkMode()
{
    RunCommand([](TEDeviceZORV& d) { d.ExecuteCommand(103); });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::LeaveWorkMode()
{
    RunCommand([](TEDeviceZORV& d) { d.ExecuteCommand(104); });
}

// The wizard runs inside the command, so the main window counts as busy for as long as the wizard
// is open, and closing it goes through the postponed path in reject().
void TfrmEDevice_MFD_ZORV_Dialog_Main::EnterWorkModeWizard()
{
    RunCommand([this](TEDeviceZORV& d) { gaugedialog::RunToWork(this, &d); });
}

// The download window is modal, so this command lasts until that window closes, and the refresh
// follows after that.
void TfrmEDevice_MFD_ZORV_Dialog_Main::OpenDownload()
{
    RunCommand([this](TEDeviceZORV& d) { ShowDownloadDialog(this, &d); });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::ShowInspector()
{
    // Repeats the condition that enables the action, so the method refuses a direct call as well.
    if (!gaugedialog::ServiceLevel()) return;
    RunCommand([this](TEDeviceZORV& d) { ShowDeviceInfo(this, &d); });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::UpdateFirmware()
{
    if (m_busy || !m_device) return;
    const QString file = gaugedialog::ChooseFirmwareFile(this);
    if (file.isEmpty()) return;
    RunCommand([this, file](TEDeviceZORV& d) {
        QPointer<TEDeviceZORV> device(&d);
        device->StopPolling();
        if (!device) return;
        m_restartSeat = SeatOf(*device);
        m_leftInFirmware = false;
        m_firmwareRunning = true;
        const int rc = gaugedialog::UpdateFirmware(this, device, file);
        m_firmwareRunning = false;
        if (rc == 0) {
            // The new program is active: the gauge restarts (it leaves the bus and comes back), which
            // is told by the outcome, not as an unplug.
            m_restartExpected = true;
            uibox::Show(uibox::Kind::Information, Tr("Обновление выполнено"), this);
            return;
        }
        uibox::Show(uibox::Kind::Error, rc == -200 ? Tr("Отказ от обновления") : Tr("Ошибка при обновлении"), this);
        if (rc != -200 && device && !m_leftInFirmware) device->ResumePolling();
        // Gone during an update that did not activate anything: that was an unplug.
        if (m_leftInFirmware) TellLostLater();
    });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::BindObject() { ExecuteLocation(false); }
void TfrmEDevice_MFD_ZORV_Dialog_Main::BindOwner() { ExecuteLocation(true); }

// Binds the gauge to an organisation unit (owner) or to a work site (object). Both kinds are
// reduced to the same list of parts, so a single command body serves them: 404 writes and 403
// reads back the owner, 406 and 405 do so for the object.
void TfrmEDevice_MFD_ZORV_Dialog_Main::ExecuteLocation(bool owner)
{
    if (m_busy || !m_device) return;
    std::vector<TLocationPart> parts;
    if (owner) {
        TLocationOwnerData chosen;
        if (!gaugedialog::PickOwner(this, chosen)) return;
        parts.assign(chosen.Parts.begin(), chosen.Parts.end());
    } else {
        TLocationObjectData chosen;
        if (!gaugedialog::PickObject(this, chosen)) return;
        parts.assign(chosen.Parts.begin(), chosen.Parts.end());
    }
    RunCommand([this, owner, parts](TEDeviceZORV& d) {
        QPointer<TEDeviceZORV> device(&d);
        // The first row names the object levels and the second the owner levels, from the
        // outermost inwards. The second part of an object, i = 1, gets "Brush"; the second part of
        // an owner gets "Crew".
        const char* const levels[2][3] = {{"Area", "Brush", "Pore"}, {"Shop", "Crew", ""}};
        TLocationOwnerSet ownerSet;
        TLocationObjectSet objectSet;
        // Both sets are locals of the lambda, so the one handed to the device outlives the write
        // and the read back below.
        TLocationSet& set = owner ? static_cast<TLocationSet&>(ownerSet) : static_cast<TLocationSet&>(objectSet);
        for (size_t i = 0; i < parts.size(); ++i) {
            TDictItem item;
            item.LevelName = QString::fromLatin1(levels[owner ? 1 : 0][i]);
            item.ID = parts[i].ID;
            item.GUID = parts[i].GUID;
            item.Caption = parts[i].Caption;
            item.Description = parts[i].Description;
            set.items.push_back(item);
        }
        const QString place = owner ? OwnerPlaceId() : ObjectPlaceId();
        auto failed = [this, &place](int code, const char* text) {
            uibox::ShowLoggedError(Tr("Ошибка при работе") + QLatin1Char('\r') + Tr("Код : ") + QString::number(code) +
                                       QLatin1Char('\r') + Tr("Описание : ") + Tr(text),
                                   place, this);
        };
        device->StopPolling();
        if (!device) return;
        // Two different failures are told apart: the device may refuse the data before anything is
        // executed, or the command itself may fail. Each is logged with its own code under the
        // place id of the owner or the object.
        if (const int refused = device->SetCommandObject(owner ? 404 : 406, &set); refused != 0) {
            failed(refused, "Некорректные данные");
        } else {
            // -1 stands for a device that vanished between the two steps, so it is reported like a
            // failed command.
            const int rc = device ? device->ExecuteCommand(owner ? 404 : 406) : -1;
            if (rc == 0) {
                uibox::Show(uibox::Kind::Information, Tr("Параметры успешно сохранены"), this);
                if (device) device->ExecuteCommand(owner ? 403 : 405);
            } else {
                failed(rc, "Не удалось сохранить параметры");
            }
        }
        // The gauge keeps the set through a guarded pointer: it lets go when the set goes.
        if (device) device->StartPolling();
    });
}

// Collects the visible dialogs from two sources: direct children, and windows announced through
// event() that need not be direct children. A dialog found in both is listed once.
std::vector<QDialog*> TfrmEDevice_MFD_ZORV_Dialog_Main::OpenChildren() const
{
    std::vector<QDialog*> out;
    for (QDialog* d : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (d->isVisible()) out.push_back(d);
    for (const QPointer<QWidget>& w : m_children)
        if (auto* d = qobject_cast<QDialog*>(w.data()); d && d->isVisible() && std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(d);
    return out;
}

// Clearing the key as well means that a kRemoved following a kLeaving for the same device no
// longer matches, so the loss is handled once.
void TfrmEDevice_MFD_ZORV_Dialog_Main::ForgetDevice()
{
    m_device = nullptr;
    m_deviceKey = nullptr;
    UpdateActions();
    RefreshValues();
}

// Rejects the open windows and looks again every 100 ms until none is left, because a window busy
// with a command of its own may close later. Only then does the message appear, so it does not
// come up among windows that are still closing.
void TfrmEDevice_MFD_ZORV_Dialog_Main::CloseChildrenThenTell()
{
    const std::vector<QDialog*> open = OpenChildren();
    if (!open.empty()) {
        for (QDialog* d : open) d->reject();
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
        QTimer::singleShot(100, this, [self] {
            if (self) self->CloseChildrenThenTell();
        });
        return;
    }
    // Several chains of timers could arrive here; the flag lets just the first one show the
    // message.
    if (m_lostTold) return;
    m_lostTold = true;
    RefreshValues();
    uibox::Show(uibox::Kind::Information, Tr("Устройство было отключено"), this);
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::TellLostLater()
{
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
    QTimer::singleShot(100, this, [self] {
        if (self) self->CloseChildrenThenTell();
    });
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::AdoptRestarted(TEDevice* device)
{
    // Taken once it has been started (a command of the dialog would cut into its connection).
    if (m_device || !m_restartExpected || !device || device->Freeing() || device->BusyCount() > 0 ||
        !device->status.Any(TEDevice::kConnected) || !m_restartSeat.Holds(*device))
        return;
    m_restartExpected = false;
    m_deviceObject = device;
    const int rc = Prepare();
    if (rc != 0) {
        // Not a gauge the dialog can show (yet): it stays disconnected.
        m_device = nullptr;
        m_deviceKey = nullptr;
    }
    UpdateActions();
    RefreshValues();
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::HandleDeviceEvent(int code, const TOnChangeMessage& record)
{
    if ((code == devevent::kLeaving || code == devevent::kRemoved) && m_deviceKey && record.device == m_deviceKey) {
        ForgetDevice();
        if (m_firmwareRunning || m_restartExpected) {
            // The restart into the new program (or a loss the update's outcome will tell): the
            // windows stay, the outcome box among them.
            m_leftInFirmware = true;
            return;
        }
        TellLostLater();
        return;
    }
    // The restarted gauge, connected again (a device of the connected list on the same path with
    // the same identity): taken after the report that told of it.
    if (!m_device && m_restartExpected && record.device && record.device->status.Any(TEDevice::kInList) &&
        !record.device->Freeing() && m_restartSeat.Holds(*record.device)) {
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_Main> self(this);
        QPointer<TEDevice> arrived(record.device);
        QTimer::singleShot(0, this, [self, arrived] {
            if (self && arrived) self->AdoptRestarted(arrived);
        });
        return;
    }
    if (m_device) RefreshValues();
}

bool TfrmEDevice_MFD_ZORV_Dialog_Main::event(QEvent* e)
{
    // The device information dialog tells its owner when it opens and closes.
    if (e->type() == TDeviceInfoDialogEvent::EventType()) {
        auto* info = static_cast<TDeviceInfoDialogEvent*>(e);
        // Entries that are destroyed or hidden are dropped at each notice, so the list does not
        // grow as the window is opened and closed. A notice without a dialog does only this
        // clean-up.
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(), [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); }),
                         m_children.end());
        if (info->dialog) m_children.push_back(info->dialog);
        return true;
    }
    return QDialog::event(e);
}

void TfrmEDevice_MFD_ZORV_Dialog_Main::reject()
{
    if (m_busy) {
        // Closed while a command runs: the windows it opened are closed (a download is abandoned)
        // and the dialog closes once the command has ended.
        m_closePending = true;
        // Rejecting these windows lets the command that waits for them return; RunCommand then
        // sees m_closePending and closes the dialog.
        for (QDialog* d : OpenChildren()) d->reject();
        return;
    }
    QDialog::reject();
}

// The window's close button takes the same path as the close action. While busy the event is
// ignored, so the window stays up until RunCommand finishes the postponed close.
void TfrmEDevice_MFD_ZORV_Dialog_Main::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs the dialog modally and returns 0 after it has closed. If Prepare fails, the window is never
// shown; the error is logged and shown, and its code is returned.
int ShowGaugeDialog(QWidget* parent, QObject* device)
{
    TfrmEDevice_MFD_ZORV_Dialog_Main dialog(parent, device);
    const int code = dialog.Prepare();
    if (code != 0) {
        uibox::ShowLoggedError(uibox::WorkErrorText(code), TfrmEDevice_MFD_ZORV_Dialog_Main::ErrorPlaceId(), parent);
        return code;
    }
    // Fresh values once a second even when the gauge is quiet (the system time row).
    QTimer tick;
    // The timer is declared after the dialog and so is destroyed before it, and naming the dialog
    // as context also ends the connection with it. Once the device is lost the ticks do nothing.
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&dialog] {
        if (dialog.Connected()) dialog.RefreshValues();
    });
    tick.start(1000);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(560, 520)));
    gaugedialog::RunModal(dialog);
    return 0;
}
