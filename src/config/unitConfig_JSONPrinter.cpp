/*
 * Turns a tree of settings into the file's text and hands it to the safe writer. Print gives a
 * container to a Printer, which appends lines to one buffer and calls itself for nested
 * containers; scalars go through ScalarText, which passes strings and floats on to their own
 * formatters. The text is complete in memory before saving starts.
 */
#include "unitConfig_JSONPrinter.h"

#include "unitCore_CP1251.h"
#include "unitCore_SafeFile.h"

#include <cmath>

namespace {

class Printer {
public:
    QByteArray out;

    // The caller passes `comma` because only it knows whether a sibling follows; the comma must
    // stand after the closing bracket, which is written here. The indent grows by two blanks on
    // entry and must shrink by the same two before that bracket.
    void container(const TJSONbase& node, bool comma)
    {
        const bool isObject = node.Kind() == jkObject;
        line(isObject ? "{" : "[");
        m_indent += "  ";
        const int n = node.Count();
        for (int i = 0; i < n; ++i) {
            const TJSONbase& child = *node.Item(i);
            const bool more = i + 1 < n;
            QByteArray head;
            if (isObject) head = TJSONPrinter::QuotedString(child.Name()) + ':';
            if (child.IsContainer()) {
                // A container's name takes a line of its own, and its opening bracket follows on
                // the next line at the same indent.
                if (isObject) line(head);
                container(child, more);
            } else {
                line(head + TJSONPrinter::ScalarText(child) + (more ? "," : ""));
            }
        }
        m_indent.chop(2);
        line(QByteArray(isObject ? "}" : "]") + (comma ? "," : ""));
    }

private:
    QByteArray m_indent;

    void line(const QByteArray& text)
    {
        out += m_indent;
        out += text;
        out += "\r\n";
    }
};

}  // namespace

QByteArray TJSONPrinter::FloatText(double value)
{
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";  // also -0, which would read back as the integer 0
    // QByteArray::number is locale-free ("." always); the exponent is brought to the form "E-7".
    QByteArray text = QByteArray::number(value, 'g', 15);
    const qsizetype e = text.indexOf('e');
    if (e < 0) return text;
    // The text 1.5e-07 splits into 1.5 and -07; the minus is set aside, the sign and the leading
    // zero go, and 1.5E-7 results. In the same way 1e+20 becomes 1E20.
    QByteArray mantissa = text.left(e);
    QByteArray exponent = text.mid(e + 1);
    QByteArray sign;
    if (exponent.startsWith('-')) sign = "-";
    if (exponent.startsWith('-') || exponent.startsWith('+')) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith('0')) exponent.remove(0, 1);
    return mantissa + 'E' + sign + exponent;
}

QByteArray TJSONPrinter::QuotedString(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = cp1251::encode(text);
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char ch : bytes) {
        // Where char is signed, bytes from 128 up are negative and would index outside `hex`; the
        // unsigned value keeps both half-byte indexes within 0 to 15.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c > 126) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray TJSONPrinter::ScalarText(const TJSONbase& node)
{
    const QVariant v = node.Value();
    switch (node.Kind()) {
    case jkBoolean: return v.toBool() ? "True" : "False";
    case jkInteger:
    case jkLongInteger: return QByteArray::number(v.toLongLong());
    case jkFloat: return FloatText(v.toDouble());
    case jkString: return QuotedString(v.toString());
    default: return "null";
    }
}

QByteArray TJSONPrinter::Print(const TJSONbase& root)
{
    // A scalar must not reach container(), which would bracket anything but an object as a list.
    if (!root.IsContainer()) return ScalarText(root) + "\r\n";
    Printer p;
    p.container(root, false);
    return p.out;
}

bool TJSONPrinter::SaveToFile(const TJSONbase& root, const QString& path, QFileDevice::FileError* error, QString* why)
{
    return safefile::Save(path, Print(root), error, why);
}
