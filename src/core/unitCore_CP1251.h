#pragma once
// Code page 1251 (Windows Cyrillic) <-> Unicode, by our own table.
// Every 8-bit text on disk (log, INI files, configuration escapes, strings inside containers) is
// cp1251; in memory texts are QString. The conversion happens at the edge, here.
#include <QByteArray>
#include <QChar>
#include <QString>

namespace cp1251 {

// The Unicode code point of a cp1251 byte. Every byte maps somewhere (0x98, unassigned in the code
// page, maps to U+0098), so decoding never loses a byte.
char16_t toUnicode(unsigned char byte);

// The cp1251 byte of a Unicode character, or `fallback` when the code page has none.
unsigned char fromUnicode(char16_t ch, unsigned char fallback = '?');

// True when `ch` has a cp1251 byte.
bool representable(char16_t ch);

QString decode(const QByteArray& bytes);
QString decode(const char* bytes, qsizetype length);
QByteArray encode(const QString& text, unsigned char fallback = '?');

}  // namespace cp1251
