// Vorlane: the operator program's entry point.
//   Vorlane [DEVELOPER_MODE] [SHELL_MODE] [IDE_MODE] [su_mode] [calibrate_mode] [--quit-after-startup]
#include "unitApp_Program.h"

int main(int argc, char** argv)
{
    TVorlaneApplication app(argc, argv);
    return RunProgram(app);
}
