#pragma once
// TMeasureDataVide: the measurement list of one gauge family, shown in the main window's measurement
// area when a device of that family is focused in the dictionary. A family derives its own view
// (TMeasureDataVide_ZORV) and the device-type registry's entry of each model makes it.
#include "unitCore_GUID.h"
#include "unitCore_Name.h"

#include <QWidget>

#include <cstdint>
#include <functional>

// What the view is opened on: one device of a model.
struct TMeasureDataVideDevice {
    TEGUID model;
    std::int64_t serial = 0;
    TName modelName;
    TName deviceName;
};

class TMeasureDataVide : public QWidget {
    Q_OBJECT
public:
    // Given by the owner (the dictionary): work with a connected gauge, and the three notices that
    // measurements were added, changed or deleted.
    struct TCallbacks {
        std::function<void()> workWithGauge;
        std::function<void()> added;
        std::function<void()> changed;
        std::function<void()> deleted;
    };

    explicit TMeasureDataVide(QWidget* parent = nullptr);
    ~TMeasureDataVide() override;

    virtual QString ClassName() const { return QStringLiteral("TMeasureDataVide"); }

    // Builds the view (reads its settings). The base throws: every family overrides the four.
    virtual void Make();
    // Writes the settings and frees what Make built.
    virtual void TearDown();
    // Lists the measurements of a device.
    virtual void Open(const TMeasureDataVideDevice& device);
    // Stops the background work and hides the view's menu.
    virtual void Close();

    void SetCallbacks(TCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    const TCallbacks& Callbacks() const { return m_callbacks; }

protected:
    void notify(const std::function<void()>& callback) const
    {
        if (callback) callback();
    }

private:
    TCallbacks m_callbacks;
};

// The registry's list factory gives a new, not yet made view (the caller owns it).
using TMeasureDataVideFactory = std::function<TMeasureDataVide*()>;
