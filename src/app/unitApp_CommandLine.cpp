/*
 * Answers questions about the argument list by plain string matching, reading argument 0 as the
 * program's name. Help and version are looked for in the raw list first; the check runs later on
 * what Qt has left and stops at the first argument it can't place. It has no case for --help or
 * --version, so a caller must answer those beforehand or they come back as unknown options.
 */
#include "unitApp_CommandLine.h"

#include "unitApp_Program.h"
#include "unitApp_Virtual.h"
#include "unitCore_SystemVersion.h"

namespace {

const char* const kWords[] = {"DEVELOPER_MODE", "SHELL_MODE", "IDE_MODE", "su_mode", "calibrate_mode"};

bool IsWord(const QString& a)
{
    // Only these words ignore case; the options below are compared exactly, so su_mode matches
    // SU_MODE but --Chart is unknown.
    for (const char* w : kWords)
        if (a.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString ProgramUsage()
{
    return QStringLiteral(
        "usage: Vorlane [DEVELOPER_MODE] [SHELL_MODE] [IDE_MODE] [su_mode] [calibrate_mode]\n"
        "               [--virtual[=BENCH]] [--chart=FILE] [--quit-after-startup] [--help] [--version]\n"
        "  --virtual[=BENCH]     the virtual gauge bench stands in for USB (default bench when no file)\n"
        "  --chart=FILE          open the chart window on a stored measurement instead of the main window\n"
        "  --quit-after-startup  end the program once its start-up has finished\n"
        "  --help                print this text and end\n"
        "  --version             print the program's name and version and end\n"
        "Qt's own options (-platform NAME, -style NAME, ...) are accepted too.\n");
}

bool ProgramWantsHelp(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?")) return true;
    }
    return false;
}

bool ProgramWantsVersion(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--version"));
}

QString ProgramVersionLine()
{
    return QStringLiteral("Vorlane ") + GetSystemVersion()->ProductVersion() + QLatin1Char('\n');
}

QString CheckProgramArguments(const QStringList& arguments)
{
    const QString virtualOption = QString::fromLatin1(kVirtualOption);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The '=' is part of the prefix, so --virtual=x passes while --virtualx falls through to
        // the unknown-option message.
        if (IsWord(a) || a == QLatin1String(kQuitAfterStartupOption) || a == virtualOption ||
            a.startsWith(virtualOption + QLatin1Char('=')))
            continue;
        if (a == QLatin1String("--chart")) {
            if (i + 1 >= arguments.size()) return QStringLiteral("--chart needs a file: --chart=FILE");
            // Steps over the file name, so it is not judged as an argument itself.
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--chart="))) {
            // "--chart=" is 8 characters long, so a size of 8 means nothing follows the '='.
            if (a.size() == 8) return QStringLiteral("--chart needs a file: --chart=FILE");
            continue;
        }
        if (a.startsWith(QLatin1Char('-'))) return QStringLiteral("unknown option %1").arg(a);
        return QStringLiteral("unknown argument '%1'").arg(a);
    }
    return {};
}
