#pragma once
// TVidgetList: device widgets laid out in a scroll box's client widget, left to right and top to
// bottom. The list never frees a widget itself; a widget that goes (its device left, its window
// closed it) takes itself out through its on-destroy notification.
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QWidget>

#include <vector>

class TEDevice;
class TEVidgetView;

// The widget of a device's class, or none (a device family without a widget).
TEVidgetView* CreateDeviceVidget(TEDevice* device, std::uint32_t kind, QWidget* parent);

class TVidgetList : public QObject {
    Q_OBJECT
public:
    // `box` is the client widget of the scroll box the widgets are placed in.
    explicit TVidgetList(QWidget* box, QObject* parent = nullptr);
    ~TVidgetList() override;

    // Makes the device's panel widget, places it and arranges the list; the widget or none.
    TEVidgetView* AddDevice(QObject* device);
    void Arrange();
    // Forgets the widget (without freeing it).
    void RemoveWidget(TEVidgetView* widget);
    // Lets the device manager disconnect and free every shown device; their widgets go with them.
    void CloseAll();
    int Count() const { return int(m_items.size()); }
    TEVidgetView* Item(int index) const;
    QWidget* Box() const { return m_box; }

Q_SIGNALS:
    void changed();

private:
    QPointer<QWidget> m_box;
    std::vector<TEVidgetView*> m_items;
    mutable QRecursiveMutex m_lock;
};
