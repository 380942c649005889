#pragma once
// IApplicationSystem: the program's modes, its command line and switches, the configuration
// resolvers and an interruptible sleep. Creating TApplicationSystem also creates, in this order,
// ISystemVersion, ISystemLocale and ISystemLog, and keeps a reference to each.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TConfigItem;  // the configuration tree's item (src/config); core only passes pointers along

using TValueResolver = std::function<QString(const QString& name)>;
using TItemResolver = std::function<TConfigItem*(const QString& name)>;

class IApplicationSystem {
public:
    virtual ~IApplicationSystem() = default;

    virtual bool IsDeveloperMode() const = 0;
    virtual bool IsShellMode() const = 0;
    virtual bool IsIdeMode() const = 0;

    // Reads the program's command line (QCoreApplication::arguments() after the program path).
    virtual void ParseCommandLine() = 0;
    // The same with the parameters given (after the program path): "DEVELOPER_MODE", "SHELL_MODE",
    // "IDE_MODE" set the modes; any other parameter sets the bit of every registered switch equal to
    // it without regard to case; the rest is ignored.
    virtual void ParseCommandLine(const QStringList& parameters) = 0;

    // Appends a switch name; the i-th registered name owns bit i (modulo 32).
    virtual void RegisterSwitch(const QString& name) = 0;
    virtual void SetSwitch(const QString& name, bool on) = 0;
    virtual bool IsSwitch(const QString& name) const = 0;

    virtual void SetValueResolver(TValueResolver resolver) = 0;
    virtual void SetItemResolver(TItemResolver resolver) = 0;
    // The empty string / null while no resolver is installed.
    virtual QString ResolveValue(const QString& name) const = 0;
    virtual TConfigItem* ResolveItem(const QString& name) const = 0;

    // Sleeps that long; returns at once in IDE mode.
    virtual void Sleep(int milliseconds) const = 0;
};

std::shared_ptr<IApplicationSystem> GetApplicationSystem();

namespace services {
void InstallApplicationSystem(std::shared_ptr<IApplicationSystem> instance);
// Drops the cached references of the log, locale, version (in that order) and the application
// system itself; the log writes its footer when its last reference goes.
void ReleaseApplicationSystem();
}  // namespace services
