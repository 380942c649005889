list(APPEND VORLANE_CLI_LIBS vorlane_update)
