#pragma once
// The place of a connected gauge in the main window's connected panel, until the gauge widgets
// plug their own factory in (TfrmMain::SetGaugeWidgetFactory): the model, the serial number and
// the connection.
#include <QFrame>
#include <QPointer>

#include "unitEmbedded_Device.h"

class TMainGaugePlace : public QFrame {
    Q_OBJECT
public:
    TMainGaugePlace(TEDevice* device, QWidget* parent = nullptr);
    TEDevice* Device() const { return m_device; }

private:
    QPointer<TEDevice> m_device;
};
