#pragma once
// The parser of the configuration files' JSON dialect.
//
// Input is 8-bit text in code page 1251. Between tokens blanks, tabs, line ends and comments (from
// "/" to the end of the line) are skipped; the literals true, false and null are read without
// regard to case; "\u00XX" escapes give the cp1251 byte XX, and escapes above 00FF give the cp1251
// character of that code point. Positions in messages are offsets from the start of the text,
// counting from 0 (escape errors count from 1 within the string).
//
// Any byte sequence yields either a root (an object or a list), no root for an empty text, or one
// error message; the parser never throws to its caller.
#include "unitConfig_JSON.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct TJSONParseResult {
    std::unique_ptr<TJSONbase> root;  // none on error, and for a text holding no value at all
    QString error;                    // the parser's message; empty on success
    bool ok() const { return error.isEmpty(); }
};

class TJSONParser {
public:
    // Containers nested deeper than this are refused (as an unexpected character), so a hostile
    // file cannot exhaust the stack.
    static constexpr int kMaxDepth = 512;

    static TJSONParseResult Parse(const QByteArray& text);
    // The file's text as the parser sees it: its lines, each followed by CR LF. A file that starts
    // with a UTF-8 byte-order mark is taken as UTF-8 and brought to cp1251. False when unreadable.
    static bool ReadFileText(const QString& path, QByteArray* text);
    // Reads and parses a file; none on any failure (the reason goes to `error` when given).
    static std::unique_ptr<TJSONbase> ParseFile(const QString& path, QString* error = nullptr);
};
