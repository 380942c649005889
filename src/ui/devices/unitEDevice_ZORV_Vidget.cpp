/*
 * Shows one gauge as a small panel with five readings and six buttons. RefreshView copies the
 * gauge's state into Values() and from there into the labels, and changes a text, colour or icon
 * only when it differs from what is shown. A click reaches RunButton through a short timer; it
 * acts on the device and then refreshes the panel. Device and panel can both go away in between,
 * so the gauge is looked up anew on each refresh and RunButton tracks both through QPointer.
 */
#include "unitEDevice_ZORV_Vidget.h"

#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_ShowInfo.h"
#include "unitEmbedded_Sensor.h"
#include "unitRES_controls.h"
#include "unitSensors_Ids.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by all panels. While it is empty, the expand button opens ShowDeviceInfo instead.
TEDeviceZORV_Vidget::OpenGaugeDialog g_openGaugeDialog;

QString U(const char* s) { return QString::fromUtf8(s); }

QString SensorText(TSensor* sensor) { return sensor ? sensor->SummaryText() : QStringLiteral("NoS"); }

QString ValueText(TSensor* sensor, const char* name)
{
    // A missing sensor and a missing value both give an empty text.
    TSensorValue* v = sensor ? sensor->Value(QString::fromLatin1(name)) : nullptr;
    return v ? v->AsText() : QString();
}

// Image indexes of the buttons and of the stop picture.
constexpr int kButtonImages[6] = {34, 41, 12, 20, 7, 3};
constexpr int kStopImage = 13;
}  // namespace

QString ZORVStatusText(std::uint16_t w)
{
    // Work mode wins: the wait bits are looked at only when it is clear, and kFast is reported
    // only together with it.
    if (w & TEDeviceZORV::kWorkMode) {
        QString s = U("В рабочем режиме");
        if (w & TEDeviceZORV::kFast) s += U(" (быстрые замеры)");
        return s;
    }
    if (w & TEDeviceZORV::kWaitStart) {
        // With kWaitTime and kWaitSensor both set the text becomes "Ждем запуск по времени или
        // датчику".
        QStringList by;
        if (w & TEDeviceZORV::kWaitTime) by << U("времени");
        if (w & TEDeviceZORV::kWaitSensor) by << U("датчику");
        return U("Ждем запуск по ") + by.join(U(" или "));
    }
    return U("Остановлен");
}

void TEDeviceZORV_Vidget::SetOpenGaugeDialog(OpenGaugeDialog open) { g_openGaugeDialog = std::move(open); }

TEDeviceZORV_Vidget::TEDeviceZORV_Vidget(TEDevice* device, std::uint32_t kind, QWidget* parent)
    : TEVidgetView(device, kind, parent)
{
    setObjectName(QStringLiteral("vidgetGauge"));
    // Button tags start at 1 and the image table at 0, hence the -1. Both icons are kept so that
    // RefreshView can swap them without fetching them again.
    m_startIcon = ActionIcon(kButtonImages[btnStartStop - 1]);
    m_stopIcon = ActionIcon(kStopImage);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(2);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    box->addWidget(m_caption);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    // The order must follow the row constants that RefreshView uses, because Values() and
    // m_rowValues are filled with the same index.
    const char* names[rowCount] = {"Время прибора", "Состояние", "Давление", "Температура", "Батарея"};
    for (int i = 0; i < rowCount; ++i) {
        Values().Add(U(names[i]));
        auto* name = new QLabel(U(names[i]), this);
        m_rowValues[i] = new QLabel(this);
        m_rowValues[i]->setObjectName(QStringLiteral("lblValue%1").arg(i));
        m_rowValues[i]->setMinimumWidth(150);
        grid->addWidget(name, i, 0);
        grid->addWidget(m_rowValues[i], i, 1);
    }
    box->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // Listed in tag order, like kButtonImages: entry i belongs to the button with tag i + 1, which
    // RunButton switches on.
    const char* hints[6] = {"Развернуть", "Синхронизировать время", "Запустить/Остановить",
                            "Выгрузить измерения", "Информация о приборе", "Закрыть"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        const int tag = i + 1;
        b->setObjectName(QStringLiteral("btnVidget%1").arg(tag));
        b->setToolTip(U(hints[i]));
        b->setIcon(i == btnStartStop - 1 ? m_startIcon : ActionIcon(kButtonImages[i]));
        b->setAutoRaise(true);
        // The action runs after the click has been processed.
        connect(b, &QToolButton::clicked, this, [this, tag] {
            QPointer<TEDeviceZORV_Vidget> self(this);
            // With `this` as the context, Qt drops the call if the panel is destroyed within the
            // 100 ms.
            QTimer::singleShot(100, this, [self, tag] {
                if (self) self->RunButton(tag);
            });
        });
        buttons->addWidget(b);
        m_buttons[i] = b;
    }
    buttons->addStretch();
    box->addLayout(buttons);
    // Starts from the present count, so PollMoved reports only rounds made after the panel was
    // built.
    if (TEDeviceZORV* g = Gauge()) m_lastRounds = g->PollRounds();
    // Needs the labels and buttons created above, as it writes to them without null checks.
    RefreshView();
    adjustSize();
}

// Null when the device is gone or is of another class, so callers have to check.
TEDeviceZORV* TEDeviceZORV_Vidget::Gauge() const { return qobject_cast<TEDeviceZORV*>(Device()); }

QToolButton* TEDeviceZORV_Vidget::ButtonOf(int tag) const
{
    return tag >= 1 && tag <= 6 ? m_buttons[tag - 1] : nullptr;
}

QString TEDeviceZORV_Vidget::Caption() const { return m_caption->text(); }

bool TEDeviceZORV_Vidget::PollMoved()
{
    TEDeviceZORV* g = Gauge();
    if (!g) return false;
    // The new count is stored on each call, so a move is reported once: 7 to 9 gives true, and
    // asking again at 9 gives false.
    const std::uint32_t rounds = g->PollRounds();
    const bool moved = rounds != m_lastRounds;
    m_lastRounds = rounds;
    return moved;
}

void TEDeviceZORV_Vidget::RefreshView()
{
    // Called after every report of the link: only what changed is set, so an idle gauge costs
    // neither a repaint nor a picture decoded again.
    TEDeviceZORV* g = Gauge();
    if (!g) {
        // The gauge has gone: the last readings stay, marked as such.
        Values().SetValue(rowStatus, U("Отключен"));
        SetText(m_rowValues[rowStatus], Values().Value(rowStatus));
        // The return below skips the line that enables the buttons, so they stay off until a
        // refresh finds a gauge.
        for (QToolButton* b : m_buttons) b->setEnabled(false);
        return;
    }
    SetText(m_caption, g->Identity().name.ShortName + U(" №") + QString::number(g->factory.serial));
    TSensor* rtc = g->sensors.FindByKind(sensorkind::kRTC);
    const QString date = ValueText(rtc, "Date"), time = ValueText(rtc, "Time");
    // The Valid flag of Time decides for the date as well; without it the dashes are shown.
    QString clock = rtc && rtc->Value(QStringLiteral("Time")) && rtc->Value(QStringLiteral("Time"))->Valid
                        ? date + QLatin1Char(' ') + time
                        : QStringLiteral("--:--:-- --:--:--");
    Values().SetValue(rowClock, clock);
    // Left empty until the status has been read, since a word of 0 would otherwise show as
    // "Остановлен".
    QString status = g->status.Any(TEDeviceZORV::kStatusRead) ? ZORVStatusText(g->StatusWord()) : QString();
    const bool noAnswer = Status().Any(kNoAnswer);
    // Replaces the last known status, while the other rows keep showing the sensors' texts.
    if (noAnswer) status = U("Нет связи с прибором");
    Values().SetValue(rowStatus, status);
    Values().SetValue(rowPressure, SensorText(g->sensors.FindByKind(sensorkind::kP)));
    Values().SetValue(rowTemperature, SensorText(g->sensors.FindByKind(sensorkind::kT)));
    Values().SetValue(rowBattery, SensorText(g->sensors.FindByKind(sensorkind::kPWR)));
    for (int i = 0; i < rowCount; ++i) SetText(m_rowValues[i], Values().Value(i));
    // Compares with the state last shown, so the palette is set only on a change. When the link
    // returns, the colour is taken from the panel's own palette.
    if (m_noAnswerShown != int(noAnswer)) {
        m_noAnswerShown = int(noAnswer);
        QPalette pal = m_rowValues[rowStatus]->palette();
        pal.setColor(QPalette::WindowText, noAnswer ? QColor(192, 0, 0) : palette().color(QPalette::WindowText));
        m_rowValues[rowStatus]->setPalette(pal);
    }
    const bool engaged = g->WorkEngaged();
    // The button shows what a click will do, so an engaged gauge gets the stop icon and hint.
    if (m_engagedShown != int(engaged)) {
        m_engagedShown = int(engaged);
        QToolButton* startStop = m_buttons[btnStartStop - 1];
        startStop->setToolTip(engaged ? U("Остановить") : U("Запустить"));
        startStop->setIcon(engaged ? m_stopIcon : m_startIcon);
    }
    for (QToolButton* b : m_buttons) b->setEnabled(true);
}

void TEDeviceZORV_Vidget::SetText(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

void TEDeviceZORV_Vidget::RunButton(int tag)
{
    // An action below may outlast the device or the panel. Both pointers turn null in that case,
    // which is why they are tested again after calls.
    QPointer<TEDevice> device(Device());
    if (!device) return;
    QPointer<TEDeviceZORV_Vidget> self(this);
    auto manager = GetConnectDevices();
    switch (tag) {
    case btnExpand:
        if (g_openGaugeDialog) g_openGaugeDialog(window(), device);
        else ShowDeviceInfo(window(), device);
        break;
    case btnSyncTime: {
        // Held while it waits on the gauge: an unplug meanwhile does not free the device under it.
        TDeviceHold hold(device, this);
        // Polling is paused around the command and started again after it. The device is tested
        // before each further step because the one before may have ended with it gone.
        device->StopPolling();
        const std::uint32_t now = 0;  // 0: the present local time
        if (device) device->SetCommandValue(203, &now);
        if (device) device->ExecuteCommand(203);
        if (device) device->StartPolling();
        break;
    }
    case btnStartStop: {
        TDeviceHold hold(device, this);
        auto* g = qobject_cast<TEDeviceZORV*>(device.data());
        // The state is asked at this moment and not taken from the icon: 104 goes to an engaged
        // gauge, 103 to an idle one.
        if (g) g->ExecuteCommand(g->WorkEngaged() ? 104 : 103);
        break;
    }
    case btnDownload: {
        TDeviceHold hold(device, this);
        device->MeasureDownload();
        break;
    }
    case btnInfo:
        ShowDeviceInfo(window(), device);
        break;
    case btnClose:
        if (manager) manager->ReleaseDevice(device);
        break;
    default:
        break;
    }
    // Closing the device can take the panel with it, so the members may be used only if self is
    // still set.
    if (self) self->RefreshView();
}
