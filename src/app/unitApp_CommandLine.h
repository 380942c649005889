#pragma once
// The program's command line as a whole: what it accepts, its usage text, and the check that runs
// before anything starts, so a mistyped option is told instead of silently ignored.
//   Vorlane [DEVELOPER_MODE] [SHELL_MODE] [IDE_MODE] [su_mode] [calibrate_mode]
//           [--virtual[=BENCH]] [--chart=FILE | --chart FILE] [--quit-after-startup] [--help] [--version]
// The words are read without regard to case, as they always were. Qt's own options (-platform,
// -style, ...) are taken by the application object before the check sees the list.
#include <QString>
#include <QStringList>

// The usage text printed by --help (several lines, ends with a newline).
QString ProgramUsage();

// Whether the raw arguments (the program's name first) ask for the usage: --help, -h or -?.
bool ProgramWantsHelp(const QStringList& arguments);

// Whether the raw arguments ask for the version (--version), and the line that answers it.
bool ProgramWantsVersion(const QStringList& arguments);
QString ProgramVersionLine();

// The first argument the program does not know, as a one-line message ("unknown option --vrtual");
// empty when all are known. `arguments` holds the program's name first.
QString CheckProgramArguments(const QStringList& arguments);
