#pragma once
// Shell completion made from the command table itself, so it never lags behind the commands.
#include "unitCli_Command.h"

#include <QString>
#include <vector>

// A bash completion script for vorlane-cli: the command words level by level, then each command's
// own options (from its usage synopsis), and file names for its arguments.
QString BashCompletionScript(const std::vector<TCliCommand>& commands);
