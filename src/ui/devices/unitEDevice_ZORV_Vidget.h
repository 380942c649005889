#pragma once
// TEDeviceZORV_Vidget: a connected gauge of the family in the connected panel - a caption, five
// value rows (clock, status, pressure, temperature, battery) and six tool buttons. The rows follow
// the gauge's poll cycle, which runs on the link's worker: the widget only reads what the last
// report left in the sensors, so it never waits on the gauge.
#include "unitEmbedded_Device_Vidget.h"

#include <QIcon>
#include <QPointer>

#include <array>
#include <functional>

class QLabel;
class QToolButton;
class TEDeviceZORV;

// The status word as the gauge windows write it.
QString ZORVStatusText(std::uint16_t statusWord);

class TEDeviceZORV_Vidget : public TEVidgetView {
    Q_OBJECT
public:
    enum Row { rowClock, rowStatus, rowPressure, rowTemperature, rowBattery, rowCount };
    enum Button { btnExpand = 1, btnSyncTime, btnStartStop, btnDownload, btnInfo, btnClose };

    TEDeviceZORV_Vidget(TEDevice* device, std::uint32_t kind, QWidget* parent = nullptr);

    void RefreshView() override;
    QString Caption() const;
    QToolButton* ButtonOf(int tag) const;
    // Runs a button's action now (the click arms it 100 ms later).
    void RunButton(int tag);

    // What "Развернуть" opens: the gauge's main dialog once it exists (the information dialog until then).
    using OpenGaugeDialog = std::function<void(QWidget* owner, TEDevice* device)>;
    static void SetOpenGaugeDialog(OpenGaugeDialog open);

protected:
    bool PollMoved() override;

private:
    TEDeviceZORV* Gauge() const;
    static void SetText(QLabel* label, const QString& text);

    QLabel* m_caption = nullptr;
    std::array<QLabel*, rowCount> m_rowValues{};
    std::array<QToolButton*, 6> m_buttons{};
    std::uint32_t m_lastRounds = 0;
    // The start and stop pictures, made once; what the start/stop button and the status colour
    // show now (-1: not set yet).
    QIcon m_startIcon, m_stopIcon;
    int m_engagedShown = -1;
    int m_noAnswerShown = -1;
};
