#include "unitEmbedded_Device_VidgetList.h"

#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_ZORV_Vidget.h"
#include "unitEmbedded_Device.h"

#include <QMutexLocker>

#include <algorithm>

TEVidgetView* CreateDeviceVidget(TEDevice* device, std::uint32_t kind, QWidget* parent)
{
    if (qobject_cast<TEDeviceZORV*>(device)) return new TEDeviceZORV_Vidget(device, kind, parent);
    return nullptr;
}

TVidgetList::TVidgetList(QWidget* box, QObject* parent) : QObject(parent), m_box(box) {}

TVidgetList::~TVidgetList()
{
    // The widgets outlive the list when their box does: they must not call back into it.
    QMutexLocker lock(&m_lock);
    for (TEVidgetView* w : m_items) w->SetOnDestroy({});
    m_items.clear();
}

TEVidgetView* TVidgetList::Item(int index) const
{
    QMutexLocker lock(&m_lock);
    return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr;
}

TEVidgetView* TVidgetList::AddDevice(QObject* object)
{
    auto* device = qobject_cast<TEDevice*>(object);
    if (!device || !m_box) return nullptr;
    TEVidgetView* w = nullptr;
    {
        QMutexLocker lock(&m_lock);
        for (TEVidgetView* known : m_items)
            if (known->Device() == device) return known;
        w = CreateDeviceVidget(device, TEVidgetView::kKindPanel, m_box);
        if (!w) return nullptr;
        m_items.push_back(w);
        QPointer<TVidgetList> self(this);
        w->SetOnDestroy([self](TEVidgetView* gone) {
            if (self) self->RemoveWidget(gone);
        });
        // The user may move and resize it.
        w->SetOnSizing([](TEVidgetView*, QRect&) {});
        w->adjustSize();
        w->SetBounds(QRect(QPoint(0, 0), w->sizeHint()));
        w->show();
    }
    Arrange();
    return w;
}

void TVidgetList::Arrange()
{
    if (!m_box) return;
    QMutexLocker lock(&m_lock);
    const int right = m_box->contentsRect().right();
    int x = 8, y = 8, rowBottom = 0, bottom = 0;
    for (TEVidgetView* w : m_items) {
        const QRect b = w->GetBounds();
        const int width = b.width(), height = b.height();
        // A new row; the first widget of a row stays there even when it is wider than the box.
        if (x + width > right && x > 8) {
            y = rowBottom + 8;
            rowBottom = 0;
            x = 8;
        }
        w->SetBounds(QRect(x, y, width, height));
        rowBottom = std::max(rowBottom, y + height);
        bottom = std::max(bottom, rowBottom);
        x += width + 8;
    }
    // The box grows with its rows so that the scroll box scrolls to the last one.
    m_box->setMinimumHeight(bottom + 8);
    Q_EMIT changed();
}

void TVidgetList::RemoveWidget(TEVidgetView* widget)
{
    {
        QMutexLocker lock(&m_lock);
        auto it = std::find(m_items.begin(), m_items.end(), widget);
        if (it == m_items.end()) return;
        m_items.erase(it);
        // Out of the box: it may be half destroyed already, so only the plain QWidget part is touched.
        widget->QWidget::hide();
    }
    Q_EMIT changed();
}

void TVidgetList::CloseAll()
{
    auto manager = GetConnectDevices();
    QMutexLocker lock(&m_lock);
    while (!m_items.empty()) {
        TEVidgetView* last = m_items.back();
        QPointer<TEDevice> device(last->Device());
        // The widget goes with its device; one whose device has gone already goes by itself.
        m_items.pop_back();
        last->SetOnDestroy({});
        last->deleteLater();
        if (device && manager) manager->ReleaseDevice(device);
    }
    Q_EMIT changed();
}
