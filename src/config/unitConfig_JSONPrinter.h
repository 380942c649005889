#pragma once
// The printer of the configuration files' JSON dialect: a fixed pretty-printed layout, two blanks
// per level, every line ended by CR LF, Booleans "True"/"False", floating-point numbers with "."
// whatever the locale, and every string byte outside printable ASCII written as "\u00XX" of its
// code-page-1251 value.
#include "unitConfig_JSON.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class TJSONPrinter {
public:
    // The whole text of a root container.
    static QByteArray Print(const TJSONbase& root);
    // Writes the root to `path` through a temporary file and a rename: a failed write leaves the
    // old file as it was. False when the file could not be written; then `error` and `why` (when
    // given) hold the device's reason.
    static bool SaveToFile(const TJSONbase& root, const QString& path, QFileDevice::FileError* error = nullptr,
                           QString* why = nullptr);

    // The text of one scalar node ("null", "True", "-5", "2.5", "\"a\\/b\"").
    static QByteArray ScalarText(const TJSONbase& node);
    // A quoted, escaped string.
    static QByteArray QuotedString(const QString& text);
    // The shortest general form with up to 15 significant digits, exponent "E"; a value that is
    // not finite is written as null, since the dialect has no text for it.
    static QByteArray FloatText(double value);
};
