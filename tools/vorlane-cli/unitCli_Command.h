#pragma once
// The command registry of vorlane-cli.
//
// A command is one or more words ("container dump") followed by its own arguments. Every command
// accepts --json for machine-readable output, and on failure prints one clear line on stderr and
// exits non-zero (TCliContext::fail).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TCliContext {
public:
    QStringList args;      // the command's own arguments (options already removed)
    QStringList options;   // options given after the command words (--name or --name=value), --json excluded
    bool json = false;     // --json given

    // Value of --name=value (or "--name value" is not supported: always use '='), or `fallback`.
    QString option(const QString& name, const QString& fallback = {}) const;
    bool hasOption(const QString& name) const;

    // Writes a line of text to stdout (text mode).
    void print(const QString& line) const;
    // Writes a JSON document to stdout, indented.
    void printJson(const QJsonValue& value) const;
    // Prints "vorlane-cli: <message>" on stderr and returns `code` (non-zero) for the caller to return.
    int fail(const QString& message, int code = 1) const;
    // Argument count check; fails with a usage line when `args` has fewer than `n`.
    bool needArgs(int n, const QString& usage, int* rc) const;
};

using TCliHandler = std::function<int(TCliContext&)>;

struct TCliCommand {
    QString name;     // words separated by single blanks, e.g. "container dump"
    QString usage;    // argument synopsis, e.g. "FILE [--json]"
    QString summary;  // one line for `help`
    TCliHandler run;
    bool drawsPictures = false;  // needs Qt's font machinery: runs under a GUI application (offscreen)
};

class TCliRegistry {
public:
    static TCliRegistry& instance();
    bool add(TCliCommand command);
    const std::vector<TCliCommand>& commands() const { return m_commands; }
    // The command whose words are the longest prefix of `words`, and how many words it took.
    const TCliCommand* match(const QStringList& words, int* taken) const;

private:
    std::vector<TCliCommand> m_commands;
};

// Registers a command from a cmd_<area>.cpp file:
//   VORLANE_CLI_COMMAND(cmdContainerDump, "container dump", "FILE", "Show a container's chunks")
//   { ... return 0; }
#define VORLANE_CLI_COMMAND(id, name, usage, summary) VORLANE_CLI_COMMAND_EX(id, name, usage, summary, false)

// The same for a command that draws pictures (fonts need a GUI application, started offscreen).
#define VORLANE_CLI_DRAWING_COMMAND(id, name, usage, summary) VORLANE_CLI_COMMAND_EX(id, name, usage, summary, true)

#define VORLANE_CLI_COMMAND_EX(id, name, usage, summary, draws)                                          \
    static int id(TCliContext& ctx);                                                                   \
    [[maybe_unused]] static const bool id##_registered =                                               \
        TCliRegistry::instance().add(TCliCommand{QStringLiteral(name), QStringLiteral(usage),          \
                                                 QString::fromUtf8(summary), &id, draws});             \
    static int id([[maybe_unused]] TCliContext& ctx)
