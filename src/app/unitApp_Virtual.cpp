/*
 * Finds the virtual bench option among the arguments and, when it is there, installs the bench and
 * returns its control object with any message.
 */
#include "unitApp_Virtual.h"

#include "unitSim_Control.h"

bool FindVirtualOption(const QStringList& arguments, QString* value)
{
    const QString bare = QString::fromLatin1(kVirtualOption);
    const QString withValue = bare + QLatin1Char('=');
    // The last one given wins, as with every other option of the tools.
    bool found = false;
    for (const QString& a : arguments) {
        if (a == bare) {
            found = true;
            // A later bare option clears an earlier value: --virtual=a --virtual leaves an empty
            // text. Without the option *value stays untouched.
            if (value) value->clear();
        } else if (a.startsWith(withValue)) {
            found = true;
            if (value) *value = a.mid(withValue.size());
        }
    }
    return found;
}

std::shared_ptr<vsim::SimControl> ApplyVirtualOption(const QStringList& arguments, QString* message)
{
    QString bench;
    if (!FindVirtualOption(arguments, &bench)) return nullptr;
    QString warning, error;
    auto control = vsim::InstallVirtualBench(bench, {}, &warning, &error);
    if (message) *message = control ? warning : error;
    return control;
}
