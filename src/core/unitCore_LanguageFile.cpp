/*
 * Turns the bytes of a language file into a TLanguageFile and wraps that, or the built-in string
 * table, as an ILocaleModule. Load parses the INI text, fills the entry from the header section,
 * and keeps texts by number after Unescape and resources by upper-case name after base64 decoding.
 * MakeModule moves the result into a module that owns it and does not go back to the disk. A
 * module answers nullopt for a text it lacks, so a caller can tell an absent text from an empty
 * one and fall back.
 */
#include "unitCore_LanguageFile.h"

#include "unitCore_CP1251.h"
#include "unitCore_IniFile.h"
#include "unitCore_StringTable.h"

#include <QFile>
#include <QFileInfo>

namespace languagefile {

namespace {

class TFileModule : public ILocaleModule {
public:
    explicit TFileModule(TLanguageFile file) : m_file(std::move(file)) {}
    bool IsBuiltin() const override { return false; }
    std::optional<QString> String(int number) const override
    {
        const auto it = m_file.strings.constFind(number);
        if (it == m_file.strings.constEnd()) return std::nullopt;
        return *it;
    }
    // Load stores the names in upper case, so upper-casing here makes the lookup ignore case; an
    // unknown name gives an empty array.
    QByteArray Resource(const QString& name) const override { return m_file.resources.value(name.toUpper()); }

private:
    TLanguageFile m_file;
};

class TBuiltinModule : public ILocaleModule {
public:
    bool IsBuiltin() const override { return true; }
    std::optional<QString> String(int number) const override
    {
        // BuiltinString() returns an empty string for an unknown number, so presence has to be
        // asked separately.
        if (!HasBuiltinString(number)) return std::nullopt;
        return BuiltinString(number);
    }
    // The built-in language's pictures are in the program's resources (the UI layer's business).
    QByteArray Resource(const QString&) const override { return {}; }
};

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[++i];
        switch (n.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'x': {
            // Both digits must be there: "\x95" gives hi 9 and lo 5, so byte 9 * 16 + 5 = 149, the
            // cp1251 bullet.
            const int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                // Here i still stands on the 'x', so the loop copies what follows as plain text
                // and "\xZ1" comes out unchanged.
                out += QLatin1String("\\x");
                break;
            }
            out += QChar(cp1251::toUnicode(static_cast<unsigned char>(hi * 16 + lo)));
            i += 2;
            break;
        }
        // An unknown escape keeps its backslash: "\q" stays "\q".
        default: out += QLatin1Char('\\'); out += n; break;
        }
    }
    return out;
}

QString Escape(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default:
            // The code is padded to two digits because Unescape reads exactly two: character 1
            // becomes "\x01".
            if (c.unicode() < 0x20) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else out += c;
        }
    }
    return out;
}

std::optional<TLanguageFile> Load(const QString& path, QString* problem)
{
    // The reason is written only on failure and only if the caller passed a pointer; on success
    // *problem is left untouched.
    auto fail = [&](const QString& why) -> std::optional<TLanguageFile> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be read"));
    if (f.size() > kMaxBytes) return fail(QStringLiteral("too large"));
    const QByteArray bytes = f.read(kMaxBytes + 1);
    // Text in cp1251 has no zero bytes, so one of them marks the content as binary.
    if (bytes.contains('\0')) return fail(QStringLiteral("not a language text file"));

    TIniFile ini;
    ini.LoadFromBytes(bytes);
    if (!ini.SectionExists(QStringLiteral("INFO_ON_LOCALE"))) return fail(QStringLiteral("no INFO_ON_LOCALE section"));

    TLanguageFile lf;
    TLanguageEntry& e = lf.entry;
    e.file = QFileInfo(path).absoluteFilePath();
    const QString info = QStringLiteral("INFO_ON_LOCALE");
    e.dateCreated = ini.ReadString(info, QStringLiteral("LOCALE_DATE_CREATE"));
    e.dateModified = ini.ReadString(info, QStringLiteral("LOCALE_DATE_MODIFIED"));
    e.author = ini.ReadString(info, QStringLiteral("LOCALE_AUTHOR"));
    e.primary = ini.ReadInteger(info, QStringLiteral("LOCALE_LANG"), -1);
    e.sublanguage = ini.ReadInteger(info, QStringLiteral("LOCALE_SUBLANG"), -1);
    e.codePage = 1251;
    e.shortName = localeids::ShortName(e.primary, e.sublanguage).left(32);

    for (const QString& line : ini.ReadSectionValues(QStringLiteral("STRINGTABLE"))) {
        const int eq = int(line.indexOf('='));
        bool ok = false;
        // Only the first '=' separates: for "1001=a=b" eq is 4, the number 1001 and the text
        // "a=b".
        const int number = line.left(eq).toInt(&ok);
        if (!ok || number < 0) continue;  // a bad row is ignored, the rest of the file still serves
        // A number that comes twice keeps its later text.
        lf.strings.insert(number, Unescape(line.mid(eq + 1)));
    }
    for (const QString& name : ini.ReadSection(QStringLiteral("RESOURCES"))) {
        const auto decoded = QByteArray::fromBase64Encoding(ini.ReadString(QStringLiteral("RESOURCES"), name).toLatin1());
        if (decoded) lf.resources.insert(name.toUpper(), *decoded);
    }
    return lf;
}

std::shared_ptr<const ILocaleModule> MakeModule(TLanguageFile file)
{
    return std::make_shared<TFileModule>(std::move(file));
}

std::shared_ptr<const ILocaleModule> BuiltinModule()
{
    // One instance serves all callers; it holds no texts itself, so strings registered later are
    // found too.
    static const auto module = std::make_shared<TBuiltinModule>();
    return module;
}

}  // namespace languagefile
