/*
 * Builds a small white framed panel with a picture on the left and three text rows beside it:
 * model, serial number and kind of connection. The device is read once, in the constructor, so a
 * later change in it or its link does not alter the labels.
 */
#include "unitMain_GaugePlace.h"

#include "unitDevice_Types.h"
#include "unitEmbedded_Device.h"
#include "unitRES_controls.h"

#include <QGridLayout>
#include <QLabel>

TMainGaugePlace::TMainGaugePlace(TEDevice* device, QWidget* parent) : QFrame(parent), m_device(device)
{
    setObjectName(QStringLiteral("placeGauge"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumWidth(190);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    auto* icon = new QLabel(this);
    QPixmap picture;
    if (RES_controls()->LoadPNG(QStringLiteral("DEVICE_CONNECT"), picture)) icon->setPixmap(picture);
    QString model, serial, kind;
    if (device) {
        const TEDeviceIdentify& id = device->Identity();
        // The model's name is used only when id.name.Name is empty.
        model = id.name.Name.isEmpty() ? id.model.name : id.name.Name;
        // A non-zero serial in the device's factory data wins; zero falls back to the one in its
        // identity.
        serial = QStringLiteral("№ ") + QString::number(device->factory.serial ? device->factory.serial : id.factory.serial);
        // Without a link the kind stays empty, and its row is still added as an empty label.
        if (device->Link()) kind = ConnectionKindText(device->Link()->Point().connectionKind);
    }
    auto* name = new QLabel(model, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(serial, this), 1, 1);
    grid->addWidget(new QLabel(kind, this), 2, 1);
}
