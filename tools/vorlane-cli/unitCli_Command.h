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
#include <utility>
#include <vector>

class TCliContext {
public:
    QStringList args;      // the command's own arguments (options already removed)
    QStringList options;   // options given after the command words (--name or --name=value), --json excluded
    bool json = false;     // --json given

    // Value of --name=value (or "--name value" is not supported: always use '='), or `fallback`.
    QString option(const QString& name, const QString& fallback = {}) const;
    bool hasOption(const QString& name) const;

    // Writes a line of plain text to stdout, ended by '\n'.
    void print(const QString& line) const;
    // Writes a JSON document to stdout, indented. Keys are camelCase in every command's output
    // ("writePosition", "modelGuid", "uom"); a key written otherwise is brought to that form.
    void printJson(const QJsonValue& value) const;
    // Prints "vorlane-cli: <message>" on stderr and returns `code` (non-zero) for the caller to return.
    int fail(const QString& message, int code = 1) const;
    // Argument count check; fails with a usage line when `args` has fewer than `n`.
    bool needArgs(int n, const QString& usage, int* rc) const;
};

using TCliHandler = std::function<int(TCliContext&)>;

// A JSON key in the tool's one style, camelCase: "WritePosition" -> "writePosition", "UOM" -> "uom",
// "PTRaw" -> "ptRaw"; a key already starting in lower case is kept.
QString CliJsonKey(const QString& key);

// What a usage synopsis allows.
struct TCliUsageRules {
    struct Option {
        QString name;          // without the dashes
        bool value = false;    // --name=VALUE
        bool optional = false; // --name[=VALUE]
        QString placeholder;   // "N", "BENCH", ...
    };
    std::vector<Option> options;
    int maxArgs = 0;
    const Option* find(const QString& name) const;
};
TCliUsageRules ParseUsage(const QString& usage);

// Holds the options and arguments of `ctx` to `usage`: an empty string, or the one-line reason
// ("unknown option --devce", "--device needs a value: --device=N", "unexpected argument '2'").
// --json and --help are always allowed.
QString CheckCommandLine(const QString& usage, const TCliContext& ctx);

struct TCliCommand {
    QString name;     // words separated by single blanks, e.g. "container dump"
    // Argument synopsis, e.g. "FILE OUT [--size=WxH] [--virtual[=BENCH]] [--whole] [--json]". It is
    // also the rule the command line is held to: the options it names (with '=' a value is needed,
    // with '[=' it may be given, without none is taken) and as many arguments as it names
    // (alternatives "read|write" count as one).
    QString usage;
    QString summary;  // one line for `help`
    TCliHandler run;
    bool drawsPictures = false;  // needs Qt's font machinery: runs under a GUI application (offscreen)
};

class TCliRegistry {
public:
    static TCliRegistry& instance();
    bool add(TCliCommand command);
    // An example command line shown by `help COMMAND` (any registration order). A command without
    // one gets its usage's required part ("vorlane-cli chart FILE --png=OUT").
    bool addExample(const QString& command, const QString& example);
    QString example(const QString& command) const;
    const std::vector<TCliCommand>& commands() const { return m_commands; }
    // The command whose words are the longest prefix of `words`, and how many words it took.
    const TCliCommand* match(const QStringList& words, int* taken) const;

private:
    std::vector<TCliCommand> m_commands;
    std::vector<std::pair<QString, QString>> m_examples;
};

// Registers a command from a cmd_<area>.cpp file:
//   VORLANE_CLI_COMMAND(cmdContainerDump, "container dump", "FILE", "Show a container's chunks")
//   { ... return 0; }
#define VORLANE_CLI_COMMAND(id, name, usage, summary) VORLANE_CLI_COMMAND_EX(id, name, usage, summary, false)

// An example for `help COMMAND`, written after the command:
//   VORLANE_CLI_EXAMPLE("container dump", "vorlane-cli container dump m.vl.data --json")
#define VORLANE_CLI_EXAMPLE(name, text) VORLANE_CLI_EXAMPLE_AT(name, text, __LINE__)
#define VORLANE_CLI_EXAMPLE_AT(name, text, line) VORLANE_CLI_EXAMPLE_AT2(name, text, line)
#define VORLANE_CLI_EXAMPLE_AT2(name, text, line)                                                       \
    [[maybe_unused]] static const bool cliExample##line =                                              \
        TCliRegistry::instance().addExample(QStringLiteral(name), QString::fromUtf8(text))

// The same for a command that draws pictures (fonts need a GUI application, started offscreen).
#define VORLANE_CLI_DRAWING_COMMAND(id, name, usage, summary) VORLANE_CLI_COMMAND_EX(id, name, usage, summary, true)

#define VORLANE_CLI_COMMAND_EX(id, name, usage, summary, draws)                                          \
    static int id(TCliContext& ctx);                                                                   \
    [[maybe_unused]] static const bool id##_registered =                                               \
        TCliRegistry::instance().add(TCliCommand{QStringLiteral(name), QStringLiteral(usage),          \
                                                 QString::fromUtf8(summary), &id, draws});             \
    static int id([[maybe_unused]] TCliContext& ctx)
