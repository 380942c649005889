#pragma once
// The --virtual[=BENCH] option of the program: the virtual gauge bench stands in for USB (demo mode,
// no gauge attached). It must be applied before the start-up list runs, so that the device manager
// (row 14) watches the bench and not the USB system.
#include <QStringList>

#include <memory>

namespace vsim {
class SimControl;
}

// The option's text on the command line.
inline constexpr const char* kVirtualOption = "--virtual";

// Whether the arguments hold the option; *value gets the text after "=" (empty for a bare option).
bool FindVirtualOption(const QStringList& arguments, QString* value = nullptr);

// Installs the bench when the arguments ask for it. Null when they do not ask or the bench file
// cannot be written; *message tells what went wrong (or a warning, with a bench installed).
std::shared_ptr<vsim::SimControl> ApplyVirtualOption(const QStringList& arguments, QString* message = nullptr);
