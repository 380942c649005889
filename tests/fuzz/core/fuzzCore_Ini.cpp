// Fuzzes the INI reader with outside bytes (scheme files, caches, markers, language files), and the
// date mask formatter with outside masks. Checks that reading never fails, that writing back what
// was read is stable, and that a written value always reads back and never adds a line.
#include "unitCore_CP1251.h"
#include "unitCore_DateFormat.h"
#include "unitCore_IniFile.h"
#include "unitCore_LanguageFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TIniFile ini;
    ini.LoadFromBytes(bytes);
    const QByteArray once = ini.ToBytes();
    TIniFile again;
    again.LoadFromBytes(once);
    if (again.ToBytes() != once) std::abort();

    // The input's first half as a key and its second half as a value, written to its first section.
    const QString text = cp1251::decode(bytes);
    const QString key = text.left(text.size() / 2);
    const QString value = text.mid(text.size() / 2);
    const QStringList sections = again.ReadSections();
    const QString section = sections.isEmpty() ? QStringLiteral("S") : sections.first();
    const qsizetype linesBefore = again.ToBytes().count('\n');
    again.WriteString(section, key, value);
    const QByteArray written = again.ToBytes();
    if (written.count("\r\n") != written.count('\n')) std::abort();
    if (written.count('\n') > linesBefore + 3) std::abort();  // one key, or a new section: at most 3 lines
    TIniFile back;
    back.LoadFromBytes(written);
    QString expected = value;
    expected.replace('\r', ' ').replace('\n', ' ');
    QString cleanKey = key;
    cleanKey.replace('\r', ' ').replace('\n', ' ');
    if (!section.contains('\r') && !cleanKey.trimmed().isEmpty()) {
        // Keys are cleaned on write: some key of the section reads back the value as stored.
        bool found = false;
        for (const QString& k : back.ReadSection(section)) found = found || back.ReadString(section, k) == expected;
        if (!found) std::abort();
    }

    if (languagefile::Unescape(languagefile::Escape(text)) != text) std::abort();
    (void)FormatDateTime(text.left(256), TWallTime{2024, 2, 29, 23, 59, 59, 999});
    return 0;
}
