#pragma once
// TEVidgetView: the visual device widget - a framed control with a caption and named value rows
// that follows one device's readings. It is the device model's TEVidget (the device calls
// UpdateVidget after every report of its link, on the window thread) and a QFrame at once.
//
// Lifetime: the widget holds its device with a QPointer and lets go of it when the device manager
// announces the device leaving (1327), before the removal (1328) may free it. The widget itself
// belongs to its window (the main window's connected panel, the wizard's last page, a TVidgetList).
#include "unitCore_Status.h"
#include "unitEmbedded_Device.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class TEVidgetView;

// The widget's named rows: two parallel lists, names and values.
class TEVidgetValues {
public:
    // Appends the name with an empty value; the index of the new row.
    int Add(const QString& name);
    int Count() const { return int(m_names.size()); }
    QString Name(int index) const;   // "nIDX!" when out of range
    QString Value(int index) const;  // "vIDX!" when out of range
    void SetValue(int index, const QString& value);  // ignored when out of range

private:
    QStringList m_names;
    QStringList m_values;
};

class TEVidgetView : public QFrame, public TEVidget {
    Q_OBJECT
public:
    // What the widget was made for.
    static constexpr std::uint32_t kKindWizard = 0;
    static constexpr std::uint32_t kKindPanel = 1;
    // Status bits.
    static constexpr std::uint32_t kDeviceGone = 0x1;   // the device left: nothing is read any more
    static constexpr std::uint32_t kNoAnswer = 0x2;     // the poll has not come round for a while
    static constexpr std::uint32_t kSizable = 0x4;      // the user may move and resize it

    using OnDestroy = std::function<void(TEVidgetView* widget)>;
    using OnSizing = std::function<void(TEVidgetView* widget, QRect& bounds)>;

    TEVidgetView(TEDevice* device, std::uint32_t kind, QWidget* parent = nullptr);
    ~TEVidgetView() override;

    TEDevice* Device() const { return m_device.data(); }
    std::uint32_t Kind() const { return m_kind; }
    TEVidgetValues& Values() { return m_values; }
    const TEVidgetValues& Values() const { return m_values; }
    TEStatus& Status() { return m_status; }
    const TEStatus& Status() const { return m_status; }
    void SetOnDestroy(OnDestroy cb) { m_onDestroy = std::move(cb); }

    // Re-reads the device and updates the caption and the rows.
    virtual void RefreshView() = 0;
    QRect GetBounds() const { return geometry(); }
    // Stores the bounds, moves the control there and repaints it.
    void SetBounds(const QRect& bounds);
    QRect StoredBounds() const { return m_bounds; }
    // A callback lets the user move and resize the control; none forbids it.
    void SetOnSizing(OnSizing cb);

    // TEVidget: the device's notification after every report.
    void UpdateVidget() override;

    // A poll that has not come round within this time shows the gauge as not answering.
    static void SetSilenceLimitMs(int ms);
    static int SilenceLimitMs();

protected:
    // The device leaves: called once, before the pointer is cleared.
    virtual void DeviceLeaving() {}
    // Called on the silence timer: true when the device's poll has moved since the last call.
    virtual bool PollMoved() { return true; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LetGo();
    void CheckSilence();

    QPointer<TEDevice> m_device;
    QRect m_bounds;
    TEVidgetValues m_values;
    TEStatus m_status;
    std::uint32_t m_kind;
    OnDestroy m_onDestroy;
    OnSizing m_onSizing;
    QPoint m_dragFrom;
    QRect m_dragStart;
    bool m_resizing = false;
    bool m_dragging = false;
    bool m_subscribed = false;
    class QTimer* m_silence = nullptr;
};
