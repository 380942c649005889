#pragma once
// Language files: Vorlane.<anything>.lng beside the program, in a data-only text format of our own
// (never loaded as code). The file is an INI file (cp1251, see unitCore_IniFile.h):
//
//   [INFO_ON_LOCALE]
//   LOCALE_DATE_CREATE=2024-01-10        ; strings, may be empty
//   LOCALE_DATE_MODIFIED=2024-02-01
//   LOCALE_AUTHOR=...
//   LOCALE_LANG=9                        ; primary language id (-1 when missing)
//   LOCALE_SUBLANG=1                     ; sub-language id (-1 when missing)
//   [STRINGTABLE]
//   1001=Do you really want to quit?     ; number=text, escapes \n \r \t \\ and \xNN (a cp1251 byte)
//   [RESOURCES]
//   LOCALE_FLAG_09=iVBORw0KGgo...        ; name=base64 bytes (the flag picture, PNG)
//
// A file that is not such a text (binary content, no [INFO_ON_LOCALE] section, larger than 8 MiB)
// is damaged: it is skipped and the reason told in the log.
#include "unitCore_SystemLocale.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

struct TLanguageFile {
    TLanguageEntry entry;
    QHash<int, QString> strings;
    QHash<QString, QByteArray> resources;  // names upper-case
};

namespace languagefile {

constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

// Reads and checks a language file; nullopt (and the reason in *problem) when it cannot be used.
std::optional<TLanguageFile> Load(const QString& path, QString* problem = nullptr);

QString Unescape(const QString& text);
QString Escape(const QString& text);

// The module that serves a loaded file's texts and resources.
std::shared_ptr<const ILocaleModule> MakeModule(TLanguageFile file);
// The program's own module: the built-in string table.
std::shared_ptr<const ILocaleModule> BuiltinModule();

}  // namespace languagefile
