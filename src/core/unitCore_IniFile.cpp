/*
 * Keeps an INI text as sections of lines, where a line holds its raw text beside the key and value
 * parsed from it. Loading fills both, lookups use the parsed part and saving joins the raw part,
 * so a write has to change the two together. m_index maps a folded section name to a position in
 * m_sections, so it must be brought up to date whenever sections are added, removed or moved.
 * Changes stay in memory and set m_modified until UpdateFile saves them.
 */
#include "unitCore_IniFile.h"

#include "unitCore_CP1251.h"
#include "unitCore_SafeFile.h"

#include <QFile>

#include <climits>
#include <utility>

namespace {

QString noBreaks(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The "]" has to go because Load ends a name at the first one: "a]b" would read back as "a".
QString cleanSection(const QString& name)
{
    QString s = noBreaks(name);
    s.remove(QLatin1Char(']'));
    return s.trimmed();
}

// Trimming comes before the test of the first character, or a leading blank would hide it: " ;a=b"
// becomes ";a_b" and then "_;a_b".
QString cleanKey(const QString& key)
{
    QString k = noBreaks(key);
    k.replace(QLatin1Char('='), QLatin1Char('_'));
    k = k.trimmed();
    if (k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';'))) k.prepend(QLatin1Char('_'));
    return k;
}

QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key under which `same` names are equal: each code point folded as QString::compare folds it.
QString folded(const QString& name)
{
    QString out(name.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    bool ascii = true;
    for (qsizetype i = 0; i < name.size() && ascii; ++i) {
        const char16_t c = name[i].unicode();
        ascii = c < 0x80;
        to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    if (ascii) return out;  // section names are mostly ASCII: folding is lower-casing there
    // The loop above stopped at a non-ASCII character with the string partly filled, so folding
    // starts over, now by whole code points so that a surrogate pair is folded as one.
    out.clear();
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) out += QChar(QChar::highSurrogate(f)), out += QChar(QChar::lowSurrogate(f));
        else out += QChar(char16_t(f));
    }
    return out;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName)
{
    Load(fileName);
}

bool TIniFile::Load(const QString& fileName)
{
    m_fileName = fileName;
    Clear();
    // Clear() marks the content as modified, so the flag has to be reset after it, not before.
    m_modified = false;
    QFile f(fileName);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    LoadFromBytes(f.readAll());
    return true;
}

void TIniFile::LoadFromBytes(const QByteArray& bytes)
{
    Clear();
    m_modified = false;
    const QString text = cp1251::decode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final line break
    // Takes the lines before the first header, and gives m_sections.back() below something to
    // return from the first line on.
    m_sections.push_back(Section{});
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
        // A CR left inside the line reads as the blank a write would have stored for it, so what is
        // read writes back and reads again the same.
        const QString t = raw.contains(QLatin1Char('\r')) ? noBreaks(raw).trimmed() : raw.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const int close = int(t.indexOf(QLatin1Char(']')));
            // Without a closing bracket the line falls through and may still be a key: "[a=1"
            // gives the key "[a".
            if (close > 0) {
                Section s;
                s.name = t.mid(1, close - 1).trimmed();
                s.header = true;
                s.lines.push_back(Line{raw, {}, {}, false});
                m_sections.push_back(std::move(s));
                indexSection(m_sections.size() - 1);
                continue;
            }
        }
        Line line{raw, {}, {}, false};
        // The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c", while "=x"
        // has no key and is kept as plain text.
        const int eq = int(t.indexOf(QLatin1Char('=')));
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.key = t.left(eq).trimmed();
            line.value = unquote(t.mid(eq + 1).trimmed());
            line.isKey = !line.key.isEmpty();
        }
        m_sections.back().lines.push_back(std::move(line));
    }
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray out;
    for (const Section& s : m_sections)
        for (const Line& l : s.lines) out += cp1251::encode(l.raw) + "\r\n";
    return out;
}

bool TIniFile::UpdateFile()
{
    if (m_fileName.isEmpty()) return false;
    if (!safefile::Save(m_fileName, ToBytes())) return false;
    m_modified = false;
    return true;
}

void TIniFile::indexSection(size_t at)
{
    const Section& s = m_sections[at];
    // Lines before the first header stay out of the index, so a lookup with an empty name can find
    // a "[]" section but not them.
    if (!s.header) return;
    const QString key = folded(s.name);
    if (!m_index.contains(key)) m_index.insert(key, at);  // the first of a name stays
}

void TIniFile::reindex()
{
    m_index.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) indexSection(i);
}

TIniFile::Section* TIniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const TIniFile::Section* TIniFile::findSection(const QString& name) const
{
    const auto it = m_index.constFind(folded(name));
    if (it == m_index.constEnd()) return nullptr;
    const Section& s = m_sections[*it];
    return same(s.name, name) ? &s : nullptr;
}

const TIniFile::Line* TIniFile::findKey(const Section& s, const QString& key)
{
    for (const Line& l : s.lines)
        if (l.isKey && same(l.key, key)) return &l;
    return nullptr;
}

// The default stands in for a missing section or key only; a key with an empty value gives the
// empty string, where the number readers fall back to their default.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const Section* s = findSection(section.trimmed());
    if (!s) return def;
    const Line* l = findKey(*s, key.trimmed());
    return l ? l->value : def;
}

long long TIniFile::ReadInt64(const QString& section, const QString& key, long long def) const
{
    const QString v = ReadString(section, key).trimmed();
    if (v.isEmpty()) return def;
    bool ok = false;
    long long n = 0;
    // "$1F" and "0x1F" both give 31; "$" alone or a number too large for 64 bits gives the
    // default.
    if (v.startsWith(QLatin1Char('$'))) n = v.mid(1).toLongLong(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) n = v.mid(2).toLongLong(&ok, 16);
    else n = v.toLongLong(&ok, 10);
    return ok ? n : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const long long n = ReadInt64(section, key, def);
    if (n < INT_MIN || n > INT_MAX) return def;
    return int(n);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    QString v = ReadString(section, key).trimmed();
    if (v.isEmpty()) return def;
    // "3,5" reads as 3.5, but "1,234.5" turns into "1.234.5", which is no number, and gives the
    // default.
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

QString TIniFile::renderValue(const QString& value)
{
    const QString v = noBreaks(value);
    const bool blanks = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
    // A value already in quotes gets a second pair, since reading takes one off: "x" is written as
    // ""x"" and comes back with its own quotes.
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return (blanks || quoted) ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Names are cleaned before the lookup, so the search uses the spelling that goes into the
    // file.
    const QString sname = cleanSection(section);
    const QString kname = cleanKey(key);
    if (kname.isEmpty()) return;
    // renderValue() quotes whatever Load would otherwise trim or unquote, so the value read back is
    // exactly the stored one.
    const QString stored = noBreaks(value);
    Line line{kname + QLatin1Char('=') + renderValue(stored), kname, stored, true};
    m_modified = true;

    Section* s = findSection(sname);
    if (!s) {
        // A new section goes at the end, after an empty line when the file already has text.
        if (!m_sections.empty() && !m_sections.back().lines.empty() && !m_sections.back().lines.back().raw.trimmed().isEmpty())
            m_sections.back().lines.push_back(Line{QString(), {}, {}, false});
        Section ns;
        ns.name = sname;
        ns.header = true;
        ns.lines.push_back(Line{QLatin1Char('[') + sname + QLatin1Char(']'), {}, {}, false});
        ns.lines.push_back(std::move(line));
        m_sections.push_back(std::move(ns));
        indexSection(m_sections.size() - 1);
        return;
    }
    for (Line& l : s->lines)
        if (l.isKey && same(l.key, kname)) {
            // The key keeps its spelling in the file.
            l.raw = l.key + QLatin1Char('=') + renderValue(stored);
            l.value = stored;
            return;
        }
    // A new key goes after the section's last non-empty line.
    size_t at = s->lines.size();
    while (at > 1 && s->lines[at - 1].raw.trimmed().isEmpty()) --at;
    s->lines.insert(s->lines.begin() + qsizetype(at), std::move(line));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, long long value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // 17 significant digits bring every finite double back exactly, at the price of longer text:
    // 0.1 is stored as 0.10000000000000001.
    WriteString(section, key, QString::number(value, 'g', 17));
}

QStringList TIniFile::ReadSections() const
{
    // Each name once, as its first section spells it.
    QStringList names;
    // The index holds the first position for a name, so a later section of the same name fails
    // this test.
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].header && m_index.value(folded(m_sections[i].name)) == i) names << m_sections[i].name;
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section.trimmed()))
        for (const Line& l : s->lines)
            if (l.isKey) keys << l.key;
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section.trimmed()))
        for (const Line& l : s->lines)
            if (l.isKey) out << l.key + QLatin1Char('=') + l.value;
    return out;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(section.trimmed()) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section.trimmed());
    return s && findKey(*s, key.trimmed());
}

void TIniFile::EraseSection(const QString& section)
{
    const QString name = section.trimmed();
    if (!findSection(name)) return;
    // All sections of that name go; removing just the first would let the next one take its place
    // in lookups.
    std::erase_if(m_sections, [&](const Section& s) { return s.header && same(s.name, name); });
    m_modified = true;
    reindex();
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section.trimmed());
    if (!s) return;
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].isKey && same(s->lines[i].key, key.trimmed())) {
            // Only the first match is removed, so a repeated key further down becomes the one that
            // is read. The index needs no change, as no section moves.
            s->lines.erase(s->lines.begin() + qsizetype(i));
            m_modified = true;
            return;
        }
}

void TIniFile::Clear()
{
    m_sections.clear();
    m_index.clear();
    // The file name is kept, so an UpdateFile right after this saves an empty content under it.
    m_modified = true;
}
