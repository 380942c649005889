/*
 * Turns configuration text into a tree of TJSONbase nodes by recursive descent over one byte
 * array. The reading methods share the cursor m_pos: each starts with it on the first byte of its
 * construct and, on success, leaves it just past the last one, while the container methods skip
 * blanks and comments between tokens. Errors travel as TJSONError from the fail helpers up to
 * TJSONParser::Parse, which turns them into a message. ParseFile runs ReadFileText first, so its
 * error positions count in the text with rewritten line ends and not in the bytes on disk.
 */
#include "unitConfig_JSONParser.h"

#include "unitCore_CP1251.h"

#include <QFile>

#include <cmath>

namespace {

// Serves one text once: neither the cursor nor the depth is reset, and both are left as they stand
// when an error is thrown. Parse therefore makes a new object for each call.
class Parser {
public:
    explicit Parser(const QByteArray& text) : m_text(text), m_size(text.size()) {}

    // Only an object or a list may stand at the top, so a text such as "5" is refused. After the
    // root only blanks and comments may follow: "{} {}" fails at position 3. A text of nothing but
    // blanks and comments gives null without an error.
    std::unique_ptr<TJSONbase> root()
    {
        skip();
        if (atEnd()) return nullptr;
        std::unique_ptr<TJSONbase> node;
        if (peek() == '{') node = object();
        else if (peek() == '[') node = list();
        else unexpected();
        skip();
        if (!atEnd()) unexpected();
        return node;
    }

private:
    // A reference, not a copy: the caller's array must outlive the parser and stay unchanged,
    // since m_size is taken only once.
    const QByteArray& m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    // Containers now open. enter() raises it, and both normal exits of list() and object() must
    // lower it, or later siblings would be counted as nested.
    int m_depth = 0;

    bool atEnd() const { return m_pos >= m_size; }
    // Does no end check of its own; call it only after atEnd() has given false.
    char peek() const { return m_text.at(m_pos); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool digitHere() const { return !atEnd() && isDigit(peek()); }

    [[noreturn]] void fail(const QString& message) const { throw TJSONError(message); }
    [[noreturn]] void failAt(const char* format) const
    {
        fail(QString::fromLatin1(format).arg(m_pos));
    }
    [[noreturn]] void failAt(const char* format, qsizetype pos) const
    {
        fail(QString::fromLatin1(format).arg(pos));
    }
    // Quotes up to 20 bytes from the cursor, fewer near the end of the text. The position is
    // filled in before the quoted bytes, so a "%1" among them is not taken for a place marker.
    [[noreturn]] void unexpected() const
    {
        fail(QStringLiteral("Unexpected character at position %1 - %2")
                 .arg(m_pos)
                 .arg(cp1251::decode(m_text.mid(m_pos, 20))));
    }
    [[noreturn]] void missingBracket() const { fail(QStringLiteral("Missing closing bracket for array")); }

    // White space and comments; a comment runs from "/" to the end of its line.
    void skip()
    {
        // A comment stops before its line end, which the next pass takes as white space; several
        // comment lines in a row are thus skipped in one call.
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else if (c == '/') {
                while (!atEnd() && peek() != '\n' && peek() != '\r') ++m_pos;
            } else {
                break;
            }
        }
    }

    // Must run before the bracket is consumed, so that a refusal quotes the bracket itself. The
    // test comes before the increment: with 512 containers open the next one is refused.
    void enter()
    {
        if (m_depth >= TJSONParser::kMaxDepth) unexpected();
        ++m_depth;
    }

    // A value starting at the cursor, or none when the text there spells no value.
    std::unique_ptr<TJSONbase> value()
    {
        // The caller must have checked that the text has not ended. A null result leaves the
        // cursor where it was, and list() and object() turn it into an "Empty element" error.
        const char c = peek();
        if (c == '"') return TJSONbase::MakeString(string());
        if (c == '-' || isDigit(c)) return number();
        if (c == '{') return object();
        if (c == '[') return list();
        return literal();
    }

    std::unique_ptr<TJSONbase> literal()
    {
        // The whole run of letters, digits and underscores is taken before comparing, so
        // "nullable" is not read as null with "able" left over. The cursor moves only when the
        // word matches.
        qsizetype end = m_pos;
        while (end < m_size) {
            const char c = m_text.at(end);
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_')) break;
            ++end;
        }
        const QByteArray word = m_text.mid(m_pos, end - m_pos).toLower();
        std::unique_ptr<TJSONbase> node;
        if (word == "true") node = TJSONbase::MakeBoolean(true);
        else if (word == "false") node = TJSONbase::MakeBoolean(false);
        else if (word == "null") node = TJSONbase::MakeNull();
        if (node) m_pos = end;
        return node;
    }

    // Checks the shape by hand and leaves only the conversion to Qt. Leading zeros pass, so "007"
    // is 7, but a leading "+" never gets here because value() sends it to literal(). A "-" without
    // a digit gives null.
    std::unique_ptr<TJSONbase> number()
    {
        const qsizetype start = m_pos;
        if (peek() == '-') ++m_pos;
        if (!digitHere()) {
            m_pos = start;
            return nullptr;
        }
        while (digitHere()) ++m_pos;
        // A point or an exponent makes the value floating-point even when it is whole: "1e3"
        // becomes the float 1000, "1000" an integer.
        bool isFloat = false;
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (!digitHere()) failAt("Missing fractional part of a floating-point number at position %1");
            while (digitHere()) ++m_pos;
            isFloat = true;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (!digitHere()) failAt("Exponent of the number is not integer at position %1");
            while (digitHere()) ++m_pos;
            isFloat = true;
        }
        const QByteArray text = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (isFloat) {
            // QByteArray::toDouble reads "." whatever the locale, which is what the file means.
            const double v = text.toDouble(&ok);
            // A number too large for a double, such as 1e999, is an error here and does not become
            // infinity.
            if (!ok || !std::isfinite(v))
                fail(QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
            return TJSONbase::MakeFloat(v);
        }
        // Integers must fit in 64 signed bits. 9223372036854775808, one above the maximum, is
        // refused and does not fall back to a float.
        const qint64 v = text.toLongLong(&ok, 10);
        if (!ok) fail(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
        return TJSONbase::MakeParsedInteger(v);
    }

    // A quoted string at the cursor; the cursor ends after its closing mark.
    QString string()
    {
        const qsizetype open = m_pos;
        // A backslash carries the scan over the byte after it, so an escaped quote does not end
        // the string. In "a\"b" with the opening quote at 0, the scan goes 1, 2, 4, 5 and stops at
        // the last quote. A backslash at the very end of the text can take the scan beyond m_size,
        // hence the test with >= below.
        qsizetype end = open + 1;
        while (end < m_size && m_text.at(end) != '"') end += (m_text.at(end) == '\\') ? 2 : 1;
        if (end >= m_size) failAt("Unterminated string at position %1", open);
        m_pos = end + 1;
        return unescape(m_text.mid(open + 1, end - open - 1));
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Works on the bytes between the quotes. Each pass appends one character and consumes at least
    // one byte, so the space reserved is enough. Positions in its messages count within the
    // string, because the string's place in the text is not known here.
    QString unescape(const QByteArray& body) const
    {
        const QString quoted = '"' + cp1251::decode(body) + '"';
        QString out;
        out.reserve(body.size());
        for (qsizetype i = 0; i < body.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(body.at(i));
            // Raw control bytes are refused, so a tab or a line break inside a string has to be
            // written as an escape.
            if (c < 32)
                fail(QStringLiteral("Control character (%1) encountered at position %2 in %3")
                         .arg(int(c)).arg(i + 1).arg(quoted));
            if (c != '\\') {
                out.append(QChar(cp1251::toUnicode(c)));
                continue;
            }
            const qsizetype at = i + 1;  // 1-based position of the backslash
            // string() steps over backslashes in pairs with their next byte, so a body from there
            // never ends in a lone one. If one did, the zero byte would lead to the default branch
            // and its error.
            const char e = (i + 1 < body.size()) ? body.at(i + 1) : '\0';
            ++i;
            switch (e) {
            case '"': out.append('"'); break;
            case '/': out.append('/'); break;
            case '\\': out.append('\\'); break;
            case 'b': out.append(QChar(8)); break;
            case 'f': out.append(QChar(12)); break;
            case 'n': out.append(QChar(10)); break;
            case 'r': out.append(QChar(13)); break;
            case 't': out.append(QChar(9)); break;
            case 'u': {
                int code = 0;
                bool good = true;
                // Here i stands on the "u", so the digits are at i + 1 to i + 4. A short or
                // non-hexadecimal group ends the loop at its first bad place.
                for (int k = 1; good && k <= 4; ++k) {
                    const int h = (i + k < body.size()) ? hexValue(body.at(i + k)) : -1;
                    if (h < 0) good = false;
                    else code = code * 16 + h;
                }
                if (!good)
                    fail(QStringLiteral("Invalid UNICODE escape sequence at position %1 in %2").arg(at).arg(quoted));
                // Leaves i on the last digit; the loop's own increment then moves past the escape.
                i += 4;
                if (code <= 0xFF) {
                    out.append(QChar(cp1251::toUnicode(static_cast<unsigned char>(code))));
                } else {
                    // Beyond one byte the escape names a Unicode character; keep it when the code
                    // page has it, as every text here must be representable in cp1251.
                    const char16_t ch = static_cast<char16_t>(code);
                    out.append(cp1251::representable(ch) ? QChar(ch) : QChar('?'));
                }
                break;
            }
            default:
                fail(QStringLiteral("Unrecognized escape sequence at position %1 in %2").arg(at).arg(quoted));
            }
        }
        return out;
    }

    // After a comma the loop demands another value, so a trailing comma is an error: "[1,]" fails
    // at position 3, on the closing bracket.
    std::unique_ptr<TJSONbase> list()
    {
        enter();
        ++m_pos;  // "["
        auto node = std::make_unique<TJSONlist>();
        skip();
        if (atEnd()) missingBracket();
        if (peek() == ']') {
            ++m_pos;
            --m_depth;
            return node;
        }
        for (;;) {
            skip();
            if (atEnd()) missingBracket();
            if (peek() == ',' || peek() == ']') failAt("Empty element at position %1");
            const qsizetype start = m_pos;
            auto item = value();
            // Reached for a word that is no literal or for a lone "-"; "[abc]" is reported at
            // position 1, where the element starts.
            if (!item) failAt("Empty element at position %1", start);
            node->Add(std::move(item));
            skip();
            if (atEnd()) missingBracket();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') break;
            unexpected();
        }
        ++m_pos;
        --m_depth;
        return node;
    }

    // Follows the same pattern as list(), with a quoted name and a colon before each value. Names
    // are unescaped before use. Repeated names are not compared here; each pair is handed to Add
    // in file order.
    std::unique_ptr<TJSONbase> object()
    {
        enter();
        ++m_pos;  // "{"
        auto node = std::make_unique<TJSONobject>();
        skip();
        if (atEnd()) missingBracket();
        if (peek() == '}') {
            ++m_pos;
            --m_depth;
            return node;
        }
        for (;;) {
            skip();
            if (atEnd()) missingBracket();
            if (peek() == ',' || peek() == '}') failAt("Empty element at position %1");
            if (peek() != '"') failAt("Unquoted property name at position %1");
            const qsizetype nameAt = m_pos;
            const QString name = string();
            if (name.isEmpty()) failAt("Empty property name at position %1", nameAt);
            skip();
            if (atEnd()) missingBracket();
            if (peek() != ':') failAt("Missing property name/value delimiter (:) at position %1");
            ++m_pos;
            skip();
            if (atEnd()) missingBracket();
            // Catches a missing value before value() is tried, for a more exact message: {"a":}
            // fails at position 5.
            if (peek() == ',' || peek() == '}') failAt("Missing property value at position %1");
            const qsizetype start = m_pos;
            auto item = value();
            if (!item) failAt("Empty element at position %1", start);
            node->Add(name, std::move(item));
            skip();
            if (atEnd()) missingBracket();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') break;
            unexpected();
        }
        ++m_pos;
        --m_depth;
        return node;
    }
};

}  // namespace

// The error text, not the root, tells success from failure, since a text without a value gives a
// null root and an empty error. Only TJSONError is turned into a result; other exceptions pass
// through.
TJSONParseResult TJSONParser::Parse(const QByteArray& text)
{
    TJSONParseResult result;
    try {
        Parser parser(text);
        result.root = parser.root();
    } catch (const TJSONError& e) {
        result.root.reset();
        result.error = e.message();
    }
    return result;
}

// `text` is written only on success. Without the byte-order mark the bytes are kept as cp1251 and
// not converted.
bool TJSONParser::ReadFileText(const QString& path, QByteArray* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = cp1251::encode(QString::fromUtf8(bytes.mid(3)));
    // Lines end at CR LF, LF or CR; each line is joined back with CR LF.
    QByteArray out;
    // The reserve allows one extra byte for every 16, a guess that saves reallocations; append
    // still grows the array if lines are shorter.
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    // "a\nb" becomes "a\r\nb\r\n", so a last line without an end gains one. "a\n" gives one line
    // and no blank line after it, and an empty file stays empty.
    while (i < n) {
        qsizetype j = i;
        while (j < n && bytes.at(j) != '\r' && bytes.at(j) != '\n') ++j;
        out.append(bytes.constData() + i, j - i);
        out.append("\r\n");
        // Steps onto the LF of a CR LF pair so that both count as one line end; otherwise each
        // such pair would add a blank line.
        if (j < n && bytes.at(j) == '\r' && j + 1 < n && bytes.at(j + 1) == '\n') ++j;
        i = j + 1;
    }
    *text = out;
    return true;
}

std::unique_ptr<TJSONbase> TJSONParser::ParseFile(const QString& path, QString* error)
{
    QByteArray text;
    if (!ReadFileText(path, &text)) {
        if (error) *error = QStringLiteral("Cannot read file %1").arg(path);
        return nullptr;
    }
    TJSONParseResult result = Parse(text);
    // Also written on success, which clears an old message. A null return with an empty error
    // means that the file held no value.
    if (error) *error = result.error;
    return std::move(result.root);
}
