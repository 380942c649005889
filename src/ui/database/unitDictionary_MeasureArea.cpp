/*
 * Keeps one measurement list in step with the device focused in the dictionary tree. Focused keeps
 * the shown list if the model is unchanged; otherwise it closes that list and makes, wires and
 * places another. Both ways end by storing the device and restarting a single-shot timer, whose
 * expiry hands the stored device to the list's Open. CloseList stops the timer first, so no
 * pending opening can reach a list that is going away.
 */
#include "unitDictionary_MeasureArea.h"

#include "unitDictionary_View.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitMain.h"

#include <QAction>
#include <QMenu>

TDictionaryMeasureArea::TDictionaryMeasureArea(TDictionaryView& dictionary, TfrmMain* window, QObject* parent)
    : QObject(parent), m_dictionary(dictionary), m_window(window), m_factory(&TDictionaryMeasureArea::RegistryList)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { openPending(); });
}

TDictionaryMeasureArea::~TDictionaryMeasureArea()
{
    m_timer.stop();
    if (m_list) {
        m_list->Close();
        m_list->TearDown();
        // A list that was placed under a parent is deleted by that parent; only a free one is
        // deleted here.
        if (!m_list->parent()) delete m_list.data();
    }
}

TMeasureDataVide* TDictionaryMeasureArea::RegistryList(const TEGUID& model)
{
    const auto registry = GetApplicationDevices();
    const TEDeviceIdentify* type = registry ? registry->FindType(model) : nullptr;
    if (!type) return nullptr;
    const TEClassHook& factory = type->hooks[size_t(zorvmodel::kViewHook)];
    // The hook returns void*, so the factory must have cast its object to TMeasureDataVide* first,
    // as RegisterMeasureDataVide_ZORV does.
    return factory ? static_cast<TMeasureDataVide*>(factory()) : nullptr;
}

void TDictionaryMeasureArea::Focused(const TDictionaryItem* item)
{
    if (!item || !item->IsDevice()) {
        CloseList();
        return;
    }
    TMeasureDataVideDevice device;
    device.model = item->model;
    device.serial = item->serial;
    device.modelName = item->master->name;
    device.deviceName = item->device->name;
    if (!m_list || m_model != item->model) {
        CloseList();
        TMeasureDataVide* list = m_factory ? m_factory(item->model) : nullptr;
        if (!list) return;
        TMeasureDataVide::TCallbacks callbacks;
        // Working with a connected gauge is the main window's: a gauge it holds (or one found by
        // hand) opens its main dialog.
        callbacks.workWithGauge = [this] {
            if (m_window) m_window->WorkWithConnectedGauge();
        };
        callbacks.added = callbacks.changed = callbacks.deleted = [this] { m_dictionary.StartCounting(); };
        list->SetCallbacks(std::move(callbacks));
        try {
            list->Make();
        } catch (const std::exception&) {
            // The list was neither stored nor placed yet: m_list stays null, and the next focused
            // device tries again.
            delete list;
            return;
        }
        m_list = list;
        m_model = item->model;
        if (m_window) {
            m_window->SetMeasureArea(list);
            if (QMenu* menu = m_window->MeasureMenu())
                if (QMenu* own = list->findChild<QMenu*>(QStringLiteral("pmMeasures"))) menu->addActions(own->actions());
        }
        list->show();
    }
    m_pending = device;
    // A restart drops the earlier deadline: three devices passed within 100 ms lead to one Open,
    // for the third.
    m_timer.start(100);
}

void TDictionaryMeasureArea::openPending()
{
    if (m_list) m_list->Open(m_pending);
}

void TDictionaryMeasureArea::Flush()
{
    if (!m_timer.isActive()) return;
    m_timer.stop();
    openPending();
}

void TDictionaryMeasureArea::CloseList()
{
    m_timer.stop();
    if (!m_list) return;
    TMeasureDataVide* list = m_list;
    // Cleared before Close and TearDown, so List() gives null to whatever they call.
    m_list = nullptr;
    m_model = TEGUID();
    list->Close();
    list->TearDown();
    if (m_window) {
        if (QMenu* menu = m_window->MeasureMenu())
            if (QMenu* own = list->findChild<QMenu*>(QStringLiteral("pmMeasures")))
                for (QAction* a : own->actions()) menu->removeAction(a);
        if (m_window->MeasureArea() == list) m_window->SetMeasureArea(nullptr);
        else list->deleteLater();
    } else {
        delete list;  // a free widget (no window): nothing of it is on the call stack here
    }
}
