/*
 * Turns a wall-clock time into text by a mask of letter codes, with Russian day and month names,
 * and groups the digits of integers. The formatter walks the mask once from left to right, takes a
 * run of equal letters as one code and appends to a single output string. Codes that stand for a
 * whole date or time run a fixed mask through the same object, so output and state carry over.
 * Letters without a meaning are copied as they are.
 */
#include "unitCore_DateFormat.h"


namespace {

// Monday comes first, matching QDate's day numbers 1 to 7 less one. The texts are UTF-8 and must
// be read with fromUtf8.
const char* const kShortDays[7] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
const char* const kLongDays[7] = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"};
const char* const kShortMonths[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                      "июл", "авг", "сен", "окт", "ноя", "дек"};
const char* const kLongMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// Pads with zeros but never cuts: 5 at width 2 gives "05", 123 stays "123".
QString number(int v, int width)
{
    return QString::number(v).rightJustified(width, '0');
}

class TFormatter {
public:
    TFormatter(const TWallTime& t) : m_t(t) {}

    void run(const QString& mask, int depth)
    {
        // Nested formats (c, t, ddddd) cannot nest further than the fixed ones do.
        if (depth > 2) return;
        const int n = int(mask.size());
        // Looked up before the walk because the hour usually stands ahead of its marker. A nested
        // mask is searched on its own, so a marker outside it does not change its hours.
        bool hasAmPm = containsAmPm(mask);
        int i = 0;
        while (i < n) {
            const QChar ch = mask[i];
            const QChar up = ch.toUpper();
            // Length of the run starting at i, without regard to case, so "Mm" counts as 2. It
            // does not move i; each case adds the count itself.
            auto count = [&]() {
                int c = 1;
                while (i + c < n && mask[i + c].toUpper() == up) ++c;
                return c;
            };
            // Quoted text is copied without its quotes, and the other kind of quote may stand
            // inside. With no closing quote the rest of the mask is literal.
            if (ch == '"' || ch == '\'') {
                int end = int(mask.indexOf(ch, i + 1));
                if (end < 0) end = n;
                m_out += QStringView(mask).mid(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (ch == '/') { m_out += QLatin1Char(dateformat::kDateSeparator); ++i; continue; }
            if (ch == ':') { m_out += QLatin1Char(dateformat::kTimeSeparator); ++i; continue; }
            // "AMPM" always gives capitals, while the two slashed forms follow the case of the
            // mask. An A that starts no marker is plain text.
            if (up == 'A') {
                if (matchAt(mask, i, "AMPM")) { m_out += m_t.hour < 12 ? "AM" : "PM"; i += 4; continue; }
                if (matchAt(mask, i, "AM/PM")) { m_out += ampm(mask.mid(i, 5), 0, 3, "am", "pm"); i += 5; continue; }
                if (matchAt(mask, i, "A/P")) { m_out += ampm(mask.mid(i, 3), 0, 2, "a", "p"); i += 3; continue; }
                m_out += ch;
                ++i;
                continue;
            }
            int c = 0;
            switch (up.unicode()) {
            case 'D':
                c = count();
                if (c == 1) m_out += QString::number(m_t.day);
                else if (c == 2) m_out += number(m_t.day, 2);
                else if (c == 3) m_out += QString::fromUtf8(kShortDays[dayOfWeek() - 1]);
                else if (c == 4) m_out += QString::fromUtf8(kLongDays[dayOfWeek() - 1]);
                else if (c == 5) run(QString::fromLatin1(dateformat::kShortDate), depth + 1);
                else run(QString::fromLatin1(dateformat::kLongDate), depth + 1);
                m_lastWasHour = false;
                i += c;
                break;
            case 'M':
                c = count();
                // One or two M right after an hour mean minutes: at 9:05 in March "h:mm" gives
                // "9:05", while "mm" alone gives "03". Separators and literals leave the flag set,
                // so the colon between does not matter. Three or more are a month name even here.
                if (m_lastWasHour && c <= 2) {
                    m_out += c == 1 ? QString::number(m_t.minute) : number(m_t.minute, 2);
                } else if (c <= 2) {
                    m_out += c == 1 ? QString::number(m_t.month) : number(m_t.month, 2);
                } else {
                    // Clamped so that a month outside 1 to 12 cannot index past the name tables.
                    const int m = qBound(1, m_t.month, 12) - 1;
                    m_out += QString::fromUtf8(c == 3 ? kShortMonths[m] : kLongMonths[m]);
                }
                m_lastWasHour = false;
                i += c;
                break;
            case 'Y':
                c = count();
                // Adding 100 before the second remainder keeps a negative year's two digits
                // positive: -1 gives 99. Three letters already print four digits.
                m_out += c <= 2 ? number(((m_t.year % 100) + 100) % 100, 2) : number(m_t.year, 4);
                m_lastWasHour = false;
                i += c;
                break;
            case 'H': {
                c = count();
                int h = m_t.hour;
                // On the 12-hour clock 0 and 12 both show as 12, and 13 as 1.
                if (hasAmPm) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                m_out += c == 1 ? QString::number(h) : number(h, 2);
                m_lastWasHour = true;
                i += c;
                break;
            }
            case 'N':
                c = count();
                m_out += c == 1 ? QString::number(m_t.minute) : number(m_t.minute, 2);
                m_lastWasHour = false;
                i += c;
                break;
            case 'S':
                c = count();
                m_out += c == 1 ? QString::number(m_t.second) : number(m_t.second, 2);
                m_lastWasHour = false;
                i += c;
                break;
            case 'Z':
                c = count();
                // With 7 milliseconds "z" gives "7" and "zzz" gives "007".
                m_out += c < 3 ? QString::number(m_t.msec) : number(m_t.msec, 3);
                m_lastWasHour = false;
                i += c;
                break;
            case 'T':
                c = count();
                run(QString::fromLatin1(c == 1 ? dateformat::kShortTime : dateformat::kLongTime), depth + 1);
                m_lastWasHour = false;
                i += c;
                break;
            // Takes one letter at a time, unlike the other codes, so "cc" prints the value twice.
            // The time part is left out at exactly midnight.
            case 'C':
                run(QString::fromLatin1(dateformat::kShortDate), depth + 1);
                if (m_t.hour || m_t.minute || m_t.second || m_t.msec) {
                    m_out += ' ';
                    run(QString::fromLatin1(dateformat::kLongTime), depth + 1);
                }
                m_lastWasHour = false;
                ++i;
                break;
            default:
                m_out += ch;
                ++i;
                break;
            }
        }
    }

    QString result() const { return m_out; }

private:
    // Near the end of the mask mid() returns a shorter piece, which simply fails to match.
    static bool matchAt(const QString& mask, int i, const char* word)
    {
        const QString w = QString::fromLatin1(word);
        return QStringView(mask).mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0;
    }
    static bool containsAmPm(const QString& mask)
    {
        // Outside quotes only.
        QChar quote;
        // A null quote means outside quoted text; otherwise it holds the character that must close
        // it.
        for (int i = 0; i < mask.size(); ++i) {
            const QChar ch = mask[i];
            if (!quote.isNull()) {
                if (ch == quote) quote = QChar();
                continue;
            }
            if (ch == '"' || ch == '\'') { quote = ch; continue; }
            if (matchAt(mask, i, "AM/PM") || matchAt(mask, i, "A/P") || matchAt(mask, i, "AMPM")) return true;
        }
        return false;
    }
    // The marker keeps the case of the mask's own letters ("AM/PM" -> "AM", "am/pm" -> "am").
    QString ampm(const QString& text, int amAt, int pmAt, const char* am, const char* pm) const
    {
        const bool morning = m_t.hour < 12;
        // One letter decides the case of the whole word: the first for the morning, the one after
        // the slash for the afternoon.
        const int at = morning ? amAt : pmAt;
        const QString word = QString::fromLatin1(morning ? am : pm);
        return text[at].isUpper() ? word.toUpper() : word;
    }
    // An invalid date counts as Monday, which keeps the table index in range.
    int dayOfWeek() const
    {
        const QDate d(m_t.year, m_t.month, m_t.day);
        return d.isValid() ? d.dayOfWeek() : 1;
    }

    TWallTime m_t;
    QString m_out;
    // Set by an hour code and cleared by the other date and time codes; nested masks share it.
    bool m_lastWasHour = false;
};

}  // namespace

namespace dateformat {

void FixFormats()
{
    // The formats are compile-time constants and the formatter never consults the system locale, so
    // there is nothing left to change; the step stays as the one place where they are fixed.
}

}  // namespace dateformat

QString FormatDateTime(const QString& mask, const TWallTime& t)
{
    TFormatter f(t);
    f.run(mask, 0);
    return f.result();
}

QString DateTimeToStr(const TWallTime& t)
{
    return FormatDateTime(QString::fromLatin1(dateformat::kLongDate) + ' ' + QString::fromLatin1(dateformat::kLongTime), t);
}

// A separator goes in wherever the digits left are a multiple of three: 1234567 has 6 left at i =
// 1 and 3 at i = 4, giving 1, 234 and 567. The test on i keeps one from leading.
QString GroupDigitsU(unsigned long long value, QChar separator)
{
    const QString digits = QString::number(value);
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

QString GroupDigits(long long value, QChar separator)
{
    // Negating in unsigned arithmetic also works for the lowest long long, whose magnitude does
    // not fit the signed type.
    if (value < 0) return '-' + GroupDigitsU(0ULL - (unsigned long long)value, separator);
    return GroupDigitsU((unsigned long long)value, separator);
}
