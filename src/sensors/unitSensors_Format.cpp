/*
 * Turns one number into text by either of two mask languages, with the same separators whatever
 * the locale. For a printf-like format, findDirective locates the first directive, integer or
 * floating converts the value by its type letter, and place pads the result and joins it to the
 * surrounding text. FormatFloat works on its own: it counts the placeholders of a picture mask,
 * then trims, pads and groups the decimal text. FormatNumber chooses between the two by looking
 * for a percent sign. Nothing is kept between calls.
 */
#include "unitSensors_Format.h"


#include <cmath>

namespace sensorsformat {

namespace {

// One "%[-][width][.precision]type" directive found in a format string.
struct Directive {
    // Stays -1 when the format has no complete directive; callers test this before they use the
    // other fields.
    qsizetype start = -1;  // index of '%'
    qsizetype end = -1;    // one past the type letter
    bool left = false;
    int width = -1;
    // -1 means not given, which is different from 0: "%f" prints two decimals, "%.0f" none.
    int precision = -1;
    QChar type;
};

// The first directive that takes an argument; "%%" pairs are skipped.
Directive findDirective(const QString& f)
{
    Directive d;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // An argument index ("%0:d") is accepted and ignored: there is one argument.
        qsizetype k = j;
        while (k < f.size() && f[k].isDigit()) ++k;
        // Digits are an argument index only when a colon follows; otherwise j stays put and they
        // are read again as the width. In "%0:5.2f" j moves to the 5, giving width 5 and precision
        // 2.
        if (k < f.size() && f[k] == ':' && k > j) j = k + 1;
        if (j < f.size() && f[j] == '-') {
            d.left = true;
            ++j;
        }
        if (j < f.size() && f[j].isDigit()) {
            // Capping at each digit keeps a long run of digits from overflowing int and limits the
            // padding to 1000 characters.
            d.width = 0;
            while (j < f.size() && f[j].isDigit()) d.width = std::min(d.width * 10 + f[j++].digitValue(), 1000);
        }
        if (j < f.size() && f[j] == '.') {
            ++j;
            d.precision = 0;
            while (j < f.size() && f[j].isDigit()) d.precision = std::min(d.precision * 10 + f[j++].digitValue(), 100);
        }
        // A format that ends before the type letter, such as "50%", has no directive, so callers
        // copy it as text.
        if (j >= f.size()) return {};
        d.start = i;
        d.end = j + 1;
        d.type = f[j].toLower();
        return d;
    }
    return d;
}

// Turns each "%%" pair into one percent sign by skipping its second half. A single percent sign is
// copied as it stands, so a second directive in a format remains plain text.
QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

// Puts a comma wherever the number of digits still to come is a multiple of three: "1234567"
// becomes "1,234,567". The input must have no sign or decimal point, as they would be counted as
// digits.
QString group(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Fixed notation with grouped integer digits.
QString fixedGrouped(double v, int precision)
{
    QString text = QString::number(std::fabs(v), 'f', precision);
    const qsizetype dot = text.indexOf('.');
    const QString intPart = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot);
    QString out = group(intPart) + frac;
    // The sign is added after grouping, which worked on the absolute value. Negative zero gets no
    // minus.
    return std::signbit(v) && v != 0.0 ? "-" + out : out;
}

// Scientific notation with a sign and at least three exponent digits ("1.50E+002").
QString scientific(double v, int precision)
{
    QString text = QString::number(v, 'E', precision);
    const qsizetype e = text.indexOf('E');
    if (e < 0) return text;
    QString mant = text.left(e);
    QString exp = text.mid(e + 1);
    QChar sign = '+';
    if (!exp.isEmpty() && (exp[0] == '+' || exp[0] == '-')) {
        sign = exp[0];
        exp = exp.mid(1);
    }
    while (exp.size() < 3) exp.prepend('0');
    return mant + 'E' + sign + exp;
}

QString general(double v, int precision)
{
    // A missing precision arrives as -1 and falls back to 15 here, as do 0 and anything above 15.
    if (precision <= 0 || precision > 15) precision = 15;
    return QString::number(v, 'g', precision).replace("e+", "E+").replace("e-", "E-");
}

QString floating(const Directive& d, double v)
{
    // Handled before the type letter is looked at, so the helpers below receive finite values
    // only.
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    switch (d.type.unicode()) {
    case 'f': return QString::number(v, 'f', d.precision < 0 ? 2 : d.precision);
    // For %e the precision counts significant digits, one of them before the point, hence the
    // minus 1: "%.3e" of 150 gives "1.50E+002".
    case 'e': return scientific(v, (d.precision < 0 ? 15 : std::max(d.precision, 1)) - 1);
    case 'n':
    case 'm': return fixedGrouped(v, d.precision < 0 ? 2 : d.precision);
    case 's':
    case 'g':
    default: return general(v, d.precision);
    }
}

// Reads sv when isSigned is set and uv otherwise; the unused one is passed as 0. Floating-point
// letters are handed over to floating, which applies the precision as decimals or significant
// digits.
QString integer(const Directive& d, std::int64_t sv, std::uint64_t uv, bool isSigned)
{
    QString digits;
    bool negative = false;
    switch (d.type.unicode()) {
    case 'x':
        digits = QString::number(isSigned ? std::uint64_t(sv) : uv, 16).toUpper();
        break;
    case 'f':
    case 'e':
    case 'g':
    case 'n':
    case 'm':
        return floating(d, isSigned ? double(sv) : double(uv));
    case 'u':
        // %u of a negative number shows its 32-bit two's complement, as the 32-bit original did.
        digits = isSigned && sv < 0 ? QString::number(std::uint32_t(sv)) : QString::number(isSigned ? std::uint64_t(sv) : uv);
        break;
    default:
        negative = isSigned && sv < 0;
        // Adding 1 before negating avoids overflow for the lowest int64 value, whose magnitude
        // does not fit in a signed 64-bit integer.
        digits = isSigned ? QString::number(sv < 0 ? -(sv + 1) + 1ull : std::uint64_t(sv)) : QString::number(uv);
        break;
    }
    // The minus is left out while padding, so it does not count as a digit: "%.5d" of -42 gives
    // "-00042".
    if (d.precision > digits.size()) digits = QString(d.precision - digits.size(), '0') + digits;
    return negative ? "-" + digits : digits;
}

// Width is a minimum and applies to the converted number alone; longer text is never cut. "Level
// %5.1f%%" of 73.46 pads "73.5" to five characters and ends in a single percent sign.
QString place(const QString& format, const Directive& d, const QString& text)
{
    QString t = text;
    if (d.width > t.size()) t = d.left ? t.leftJustified(d.width) : t.rightJustified(d.width);
    return unescape(QStringView(format).left(d.start)) + t + unescape(QStringView(format).mid(d.end));
}

}  // namespace

QString FormatInteger(const QString& format, std::int64_t value)
{
    const Directive d = findDirective(format);
    if (format.isEmpty()) return QString::number(value);
    if (d.start < 0) return unescape(format);
    return place(format, d, integer(d, value, 0, true));
}

QString FormatUnsigned(const QString& format, std::uint64_t value)
{
    const Directive d = findDirective(format);
    if (format.isEmpty()) return QString::number(value);
    if (d.start < 0) return unescape(format);
    return place(format, d, integer(d, 0, value, false));
}

QString FormatFloating(const QString& format, double value)
{
    if (format.isEmpty()) return general(value, 15);
    const Directive d = findDirective(format);
    if (d.start < 0) return unescape(format);
    if (d.type == 'd' || d.type == 'u' || d.type == 'x') {
        const double t = std::trunc(value);
        // Casting a double outside the int64 range is undefined, so NaN, infinities and magnitudes
        // from 9.2e18 up become 0. The limit lies just below 2^63.
        const std::int64_t i = std::isfinite(t) && std::fabs(t) < 9.2e18 ? std::int64_t(t) : 0;
        return place(format, d, integer(d, i, 0, true));
    }
    return place(format, d, floating(d, value));
}

QString FormatFloat(const QString& mask, double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const qsizetype dot = mask.indexOf('.');
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);

    int maxDecimals = 0, minDecimals = 0;
    for (qsizetype i = 0; i < fracMask.size(); ++i) {
        if (fracMask[i] == '0' || fracMask[i] == '#') ++maxDecimals;
        // Takes the position of the last "0", so a "#" before it is shown too. "0.0#" gives at
        // most 2 and at least 1 decimals: 1.5 stays "1.5" and 1.25 stays "1.25".
        if (fracMask[i] == '0') minDecimals = maxDecimals;
    }
    int minIntDigits = 0;
    bool grouping = false;
    bool seenPlaceholder = false;
    for (QChar c : intMask) {
        if (c == '0') {
            ++minIntDigits;
            seenPlaceholder = true;
        }
        if (c == '#') seenPlaceholder = true;
        if (c == ',' && seenPlaceholder) grouping = true;
    }

    QString text = QString::number(std::fabs(value), 'f', maxDecimals);
    qsizetype point = text.indexOf('.');
    QString intPart = point < 0 ? text : text.left(point);
    QString frac = point < 0 ? QString() : text.mid(point + 1);
    while (frac.size() > minDecimals && frac.endsWith('0')) frac.chop(1);
    while (intPart.startsWith('0')) intPart.remove(0, 1);
    // Leading zeros have all been removed by now, even the single one of 0.5, and only as many as
    // the mask demands come back. This must precede grouping so that added zeros are grouped too:
    // "0,000" of 5 gives "0,005".
    if (intPart.size() < minIntDigits) intPart = QString(minIntDigits - intPart.size(), '0') + intPart;
    if (grouping) intPart = group(intPart);

    QString out = intPart;
    if (!frac.isEmpty()) out += '.' + frac;
    // The sign depends on the rounded digits, not on the value, so a negative number that rounds
    // to zero shows no minus. An empty integer part counts as zero.
    const bool zero = intPart.isEmpty() || intPart.count('0') + intPart.count(',') == intPart.size();
    const bool allZero = zero && frac.count('0') == frac.size();
    if (value < 0 && !allZero) out.prepend('-');
    return out;
}

QString FormatNumber(const QString& format, double value)
{
    if (format.isEmpty() || format.contains('%')) return FormatFloating(format, value);
    return FormatFloat(format, value);
}

}  // namespace sensorsformat
