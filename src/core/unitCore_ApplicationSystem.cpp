#include "unitCore_ApplicationSystem.h"

#include "unitCore_Service.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdint>
#include <vector>

namespace {

class TApplicationSystem : public IApplicationSystem {
public:
    TApplicationSystem()
    {
        // Missing disks and critical errors raise no system dialog here: there is no error mode to
        // set on this platform. The shell window handles (desktop list view, tray clock, start
        // button, notification area) exist only on a Windows shell and stay null.
        m_version = GetSystemVersion();
        m_locale = GetSystemLocale();
        m_log = GetSystemLog();
        // Language files skipped while the locale was made are told now that the log exists.
        if (auto concrete = std::dynamic_pointer_cast<TSystemLocale>(m_locale))
            for (const QString& problem : concrete->Problems()) m_log->Write(logcodes::kCoreNote, problem, 0);
    }

    bool IsDeveloperMode() const override { return m_modes & kDeveloper; }
    bool IsShellMode() const override { return m_modes & kShell; }
    bool IsIdeMode() const override { return m_modes & kIde; }

    void ParseCommandLine() override
    {
        if (!QCoreApplication::instance()) return;
        ParseCommandLine(QCoreApplication::arguments().mid(1));
    }

    void ParseCommandLine(const QStringList& parameters) override
    {
        for (const QString& p : parameters) {
            const QString up = p.toUpper();
            if (up == QLatin1String("DEVELOPER_MODE")) m_modes |= kDeveloper;
            else if (up == QLatin1String("SHELL_MODE")) m_modes |= kShell;
            else if (up == QLatin1String("IDE_MODE")) m_modes |= kIde;
            else SetSwitch(p, true);
        }
    }

    void RegisterSwitch(const QString& name) override { m_switchNames.push_back(name); }

    void SetSwitch(const QString& name, bool on) override
    {
        for (size_t i = 0; i < m_switchNames.size(); ++i) {
            if (m_switchNames[i].compare(name, Qt::CaseInsensitive) != 0) continue;
            const std::uint32_t bit = 1u << (i % 32);
            m_switches = on ? (m_switches | bit) : (m_switches & ~bit);
        }
    }

    bool IsSwitch(const QString& name) const override
    {
        for (size_t i = 0; i < m_switchNames.size(); ++i)
            if (m_switchNames[i].compare(name, Qt::CaseInsensitive) == 0 && (m_switches & (1u << (i % 32)))) return true;
        return false;
    }

    void SetValueResolver(TValueResolver resolver) override { m_valueResolver = std::move(resolver); }
    void SetItemResolver(TItemResolver resolver) override { m_itemResolver = std::move(resolver); }
    QString ResolveValue(const QString& name) const override { return m_valueResolver ? m_valueResolver(name) : QString(); }
    TConfigItem* ResolveItem(const QString& name) const override { return m_itemResolver ? m_itemResolver(name) : nullptr; }

    void Sleep(int milliseconds) const override
    {
        if (IsIdeMode() || milliseconds <= 0) return;
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }

private:
    enum : std::uint8_t { kDeveloper = 1, kShell = 2, kIde = 4 };

    std::uint8_t m_modes = 0;
    std::vector<QString> m_switchNames;
    std::uint32_t m_switches = 0;
    TValueResolver m_valueResolver;
    TItemResolver m_itemResolver;
    // Taken in the order version, locale, log; members go in reverse, so the log (and its footer)
    // goes first when this is the last reference.
    std::shared_ptr<ISystemVersion> m_version;
    std::shared_ptr<ISystemLocale> m_locale;
    std::shared_ptr<ISystemLog> m_log;
};

TServiceSlot<IApplicationSystem>& slot()
{
    static TServiceSlot<IApplicationSystem> s([] { return std::make_shared<TApplicationSystem>(); });
    return s;
}

}  // namespace

std::shared_ptr<IApplicationSystem> GetApplicationSystem()
{
    return slot().Get();
}

namespace services {
void InstallApplicationSystem(std::shared_ptr<IApplicationSystem> instance) { slot().Install(std::move(instance)); }

void ReleaseApplicationSystem()
{
    ReleaseSystemLog();
    ReleaseSystemLocale();
    ReleaseSystemVersion();
    slot().Release();
}
}  // namespace services
