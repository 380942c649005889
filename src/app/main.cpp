// Vorlane: the operator program's entry point (the command line: unitApp_CommandLine.h).
#include "unitApp_CommandLine.h"
#include "unitApp_Program.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // --help and --version need no display: answered before the application object exists.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (ProgramWantsHelp(raw)) {
        std::fputs(ProgramUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (ProgramWantsVersion(raw)) {
        std::fputs(ProgramVersionLine().toLocal8Bit().constData(), stdout);
        return 0;
    }
    TVorlaneApplication app(argc, argv);
    // Qt has taken its own options by now; whatever is left must be ours.
    const QString wrong = CheckProgramArguments(app.arguments());
    if (!wrong.isEmpty()) {
        std::fprintf(stderr, "Vorlane: %s (try: Vorlane --help)\n", wrong.toLocal8Bit().constData());
        return 2;
    }
    return RunProgram(app);
}
