#include "unitCli_Completion.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Single quotes around a word list for the shell (the words never hold a quote themselves).
QString quoted(QStringList words)
{
    words.removeDuplicates();
    words.sort();
    return QLatin1Char('\'') + words.join(QLatin1Char(' ')) + QLatin1Char('\'');
}

}  // namespace

QString BashCompletionScript(const std::vector<TCliCommand>& commands)
{
    // What may follow each group of words ("" -> the first words, "scheme" -> check new read write),
    // and the options of each whole command.
    QMap<QString, QStringList> next;
    QMap<QString, QStringList> options;
    for (const TCliCommand& c : commands) {
        const QStringList words = c.name.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < words.size(); ++i) next[words.mid(0, i).join(QLatin1Char(' '))] << words[i];
        QStringList opts{QStringLiteral("--json"), QStringLiteral("--help")};
        for (const TCliUsageRules::Option& o : ParseUsage(c.usage).options)
            opts << QStringLiteral("--") + o.name + (o.value && !o.optional ? QStringLiteral("=") : QString());
        options[c.name] = opts;
    }
    next[QString()] << QStringLiteral("help") << QStringLiteral("--json") << QStringLiteral("--help")
                    << QStringLiteral("--version");

    QStringList lines{
        QStringLiteral("# bash completion for vorlane-cli, made by `vorlane-cli completion bash`"),
        QStringLiteral("_vorlane_cli()"),
        QStringLiteral("{"),
        QStringLiteral("    local cur=${COMP_WORDS[COMP_CWORD]} group='' i w"),
        QStringLiteral("    for ((i = 1; i < COMP_CWORD; i++)); do"),
        QStringLiteral("        w=${COMP_WORDS[i]}"),
        QStringLiteral("        [[ $w == -* || $w == help ]] && continue"),
        QStringLiteral("        case \"$group${group:+ }$w\" in"),
    };
    // A word extends the group only while the longer group is still a group or a command.
    QStringList groups;
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        for (const QString& w : it.value())
            if (!w.startsWith(QLatin1Char('-')) && w != QLatin1String("help"))
                groups << (it.key().isEmpty() ? w : it.key() + QLatin1Char(' ') + w);
    groups.removeDuplicates();
    groups.sort();
    for (const QString& g : groups) lines << QStringLiteral("            '%1') group='%1' ;;").arg(g);
    lines << QStringLiteral("            *) break ;;")
          << QStringLiteral("        esac")
          << QStringLiteral("    done")
          << QStringLiteral("    local words='' command=0")
          << QStringLiteral("    case \"$group\" in");
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        // A command that is also a group ("scheme" is not, "db" might be) offers both.
        QStringList words = it.value();
        if (next.contains(it.key())) words += next.value(it.key());
        lines << QStringLiteral("        '%1') words=%2; command=1 ;;").arg(it.key(), quoted(words));
    }
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        if (!options.contains(it.key()))
            lines << QStringLiteral("        '%1') words=%2 ;;").arg(it.key(), quoted(it.value()));
    lines << QStringLiteral("    esac")
          << QStringLiteral("    if [[ $command == 1 && $cur != -* ]]; then")
          << QStringLiteral("        COMPREPLY=($(compgen -f -- \"$cur\"))")
          << QStringLiteral("        return")
          << QStringLiteral("    fi")
          << QStringLiteral("    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))")
          << QStringLiteral("    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace")
          << QStringLiteral("}")
          << QStringLiteral("complete -F _vorlane_cli vorlane-cli")
          << QString();
    return lines.join(QLatin1Char('\n'));
}
