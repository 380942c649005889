#include "unitCli_Command.h"

#include <QJsonDocument>

#include <cstdio>

QString TCliContext::option(const QString& name, const QString& fallback) const
{
    const QString prefix = "--" + name + "=";
    for (const QString& o : options)
        if (o.startsWith(prefix)) return o.mid(prefix.size());
    return fallback;
}

bool TCliContext::hasOption(const QString& name) const
{
    const QString flag = "--" + name;
    for (const QString& o : options)
        if (o == flag || o.startsWith(flag + "=")) return true;
    return false;
}

void TCliContext::print(const QString& line) const
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void TCliContext::printJson(const QJsonValue& value) const
{
    QByteArray b;
    if (value.isObject()) b = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else if (value.isArray()) b = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else b = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

int TCliContext::fail(const QString& message, int code) const
{
    const QByteArray b = ("vorlane-cli: " + message).toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
    return code == 0 ? 1 : code;
}

bool TCliContext::needArgs(int n, const QString& usage, int* rc) const
{
    if (args.size() >= n) return true;
    *rc = fail("usage: " + usage, 2);
    return false;
}

TCliRegistry& TCliRegistry::instance()
{
    static TCliRegistry registry;
    return registry;
}

bool TCliRegistry::add(TCliCommand command)
{
    m_commands.push_back(std::move(command));
    return true;
}

const TCliCommand* TCliRegistry::match(const QStringList& words, int* taken) const
{
    const TCliCommand* best = nullptr;
    int bestLen = 0;
    for (const TCliCommand& c : m_commands) {
        const QStringList cw = c.name.split(' ');
        if (cw.size() > words.size() || cw.size() <= bestLen) continue;
        if (words.mid(0, cw.size()) == cw) {
            best = &c;
            bestLen = int(cw.size());
        }
    }
    if (taken) *taken = bestLen;
    return best;
}
