/*
 * Writes the merged series as LAS text in two passes over the same columns. TRowWalk does the
 * merging: the first pass finds the time range, the step and the number of rows left out, because
 * the header stands before the data, and the second pass produces the rows. Both move the same
 * series cursors, so they run one after the other, and each rewinds in the constructor. Header
 * texts become ASCII in HeaderLine, with units going through LasUnit. The text is gathered in a
 * buffer and handed to the device in blocks.
 */
#include "unitStorage_MeasureExportLas.h"

#include "unitStorage_ExportText.h"

#include "unitEmbedded_Device_Identify.h"
#include "unitSensors_Ids.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QHash>
#include <QIODevice>

#include <cmath>

#include <limits>
#include <vector>

namespace mfdexport {

namespace {

// Used both for the NULL entry and for absent values in ~A; the two must be the same text for a
// reader to recognise a gap.
constexpr const char* kNull = "-999.25";

// Rows of the measurement in time order: each call gives the next time at which at least one
// series has a point and moves those series past it. Rows whose time is not after the last one
// given are skipped (and counted): the index of a LAS file only grows.
class TRowWalk {
public:
    // Keeps a reference to the columns, which must outlive the walk. Creating a second walk over
    // them rewinds the series under the first.
    explicit TRowWalk(std::vector<TColumn>& columns) : m_columns(columns), m_has(columns.size())
    {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_columns[i].series->Rewind();
            m_has[i] = m_columns[i].series->ReadNext();
        }
    }

    // False at the end. `values` gets the physical values (NaN for a series without a point).
    bool Next(std::int64_t* time, std::vector<double>* values)
    {
        for (;;) {
            std::int64_t now = std::numeric_limits<std::int64_t>::max();
            for (size_t i = 0; i < m_columns.size(); ++i)
                if (m_has[i]) now = std::min(now, m_columns[i].series->Current.Time);
            if (now == std::numeric_limits<std::int64_t>::max()) return false;
            // The first row is taken whatever its time, as m_last means nothing yet. For one
            // series with times 10, 20, 15, 20, 30 the walk gives 10, 20, 30 and counts two rows
            // left out.
            const bool keep = !m_any || now > m_last;
            // NaN marks a gap, so a measured 0 stays distinct from no value.
            values->assign(m_columns.size(), std::numeric_limits<double>::quiet_NaN());
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (!m_has[i] || m_columns[i].series->Current.Time != now) continue;
                if (keep) (*values)[i] = Value(m_columns[i]);
                // The series moves on even when the row is dropped; otherwise the same time would
                // come up again and the loop would not end.
                m_has[i] = m_columns[i].series->ReadNext();
            }
            if (!keep) {
                // Counts rows, not points: two series sharing a dropped time add one.
                ++m_leftOut;
                continue;
            }
            m_any = true;
            m_last = now;
            *time = now;
            return true;
        }
    }
    std::int64_t LeftOut() const { return m_leftOut; }

private:
    std::vector<TColumn>& m_columns;
    std::vector<bool> m_has;
    bool m_any = false;
    // Valid once m_any is true.
    std::int64_t m_last = 0;
    std::int64_t m_leftOut = 0;
};

// Gives an empty text for a kind outside the table; WriteLas then makes up a CURV name.
QString Mnemonic(std::uint32_t master)
{
    static const QHash<std::uint32_t, QString> names{
        {sensorkind::kT.data1, QStringLiteral("TEMP")},    {sensorkind::kP.data1, QStringLiteral("PRES")},
        {sensorkind::kPT.data1, QStringLiteral("PTEMP")},  {sensorkind::kPWR.data1, QStringLiteral("BATV")},
        {sensorkind::kHR.data1, QStringLiteral("RESM")},   {sensorkind::kF.data1, QStringLiteral("FREQ")},
        {sensorkind::kDPTH.data1, QStringLiteral("DEPTH")}, {sensorkind::kFLOW.data1, QStringLiteral("FLOW")},
        {sensorkind::kSPD.data1, QStringLiteral("SPEED")}};
    return names.value(master);
}

// A header line: "MNEM.UNIT  DATA : DESCRIPTION". The first dot ends the mnemonic, the first space
// after it the unit, the last colon starts the description; so the description holds no colon.
QByteArray HeaderLine(const QString& mnemonic, const QString& unit, const QString& data, const QString& description)
{
    QString desc = Transliterate(description);
    // "12:30" becomes "12;30" here. The data may keep its colons, as the time in DATE does,
    // because the last colon on the line is the separator.
    desc.replace(QLatin1Char(':'), QLatin1Char(';'));
    QString value = Transliterate(data);
    const QString head = QStringLiteral(" %1.%2").arg(mnemonic, LasUnit(unit));
    // Padding lines the entries up under the #MNEM heading and does not cut longer texts. The
    // three texts are put in by one arg call, so a "%1" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2 : %3\r\n").arg(head.leftJustified(14), value.leftJustified(28), desc).toLatin1();
}

QString Seconds(std::int64_t ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

// The caption wins over the number: an item with ID 12 and no caption gives "12", and an item with
// neither leaves the data blank.
QString Binding(const TMeasureInfoItem& item)
{
    if (item.ID == 0 && item.Caption.isEmpty()) return {};
    return item.Caption.isEmpty() ? QString::number(std::uint32_t(item.ID)) : item.Caption;
}

}  // namespace

QString Transliterate(const QString& text)
{
    // Indexed by the distance from the first letter of the alphabet's Unicode block, so the order
    // must stay. The two empty entries are the hard and soft signs, which vanish.
    static const char* const lower[] = {"a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "", "y", "", "e", "yu", "ya"};
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else if (u == u'\t' || u == u'\n' || u == u'\r') {
            // Line breaks turn into spaces so that a multi-line name stays on one header line.
            out += QLatin1Char(' ');
        } else if ((u >= 0x0430 && u <= 0x044F) || (u >= 0x0410 && u <= 0x042F)) {
            const bool upper = u <= 0x042F;
            // Capitals and small letters are two adjacent runs of 32 codes in the same order, so
            // one table serves both.
            QString latin = QString::fromLatin1(lower[upper ? u - 0x0410 : u - 0x0430]);
            // Just the first letter is raised: "Щука" gives "Shchuka". The check for empty covers
            // the signs, which have no first letter.
            if (upper && !latin.isEmpty()) latin[0] = latin[0].toUpper();
            out += latin;
        } else if (u == 0x0451 || u == 0x0401) {
            // This letter lies outside the two runs and has no place in the table.
            out += u == 0x0401 ? QStringLiteral("Yo") : QStringLiteral("yo");
        } else if (u == 0x2116) {
            out += QStringLiteral("No");
        } else if (u == 0x00B0) {
            out += QStringLiteral("deg");
        } else if (u >= 0x20) {
            // Works per UTF-16 unit, so a character outside the basic plane gives two question
            // marks. Remaining control characters are dropped.
            out += QLatin1Char('?');
        }
    }
    return out;
}

QString LasUnit(const QString& unit)
{
    // The two degree entries look alike but differ in the last letter, Latin in one and Cyrillic
    // in the other; both spellings have to be found.
    static const QHash<QString, QString> known{
        {QStringLiteral("МПа"), QStringLiteral("MPA")},   {QStringLiteral("кПа"), QStringLiteral("KPA")},
        {QStringLiteral("Па"), QStringLiteral("PA")},     {QStringLiteral("атм"), QStringLiteral("ATM")},
        {QStringLiteral("бар"), QStringLiteral("BAR")},   {QStringLiteral("°C"), QStringLiteral("DEGC")},
        {QStringLiteral("°С"), QStringLiteral("DEGC")},   {QStringLiteral("°F"), QStringLiteral("DEGF")},
        {QStringLiteral("В"), QStringLiteral("V")},       {QStringLiteral("мВ"), QStringLiteral("MV")},
        {QStringLiteral("с"), QStringLiteral("S")},       {QStringLiteral("мс"), QStringLiteral("MS")},
        {QStringLiteral("Гц"), QStringLiteral("HZ")},     {QStringLiteral("м"), QStringLiteral("M")},
        {QStringLiteral("кгс/см2"), QStringLiteral("KGF/CM2")}, {QStringLiteral("кгс/см²"), QStringLiteral("KGF/CM2")}};
    const QString trimmed = unit.trimmed();
    if (const auto it = known.constFind(trimmed); it != known.constEnd()) return *it;
    // "об. мин" is not in the table and becomes "OBMIN". The separators are removed after
    // transliteration because that step can itself create spaces from tabs.
    QString out = Transliterate(trimmed).toUpper();
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('.'));
    out.remove(QLatin1Char(':'));
    return out;
}

// Needs vide.Identify to be set. On false the device may already hold the beginning of the file.
bool WriteLas(const TMeasureVideMFD& vide, QIODevice& out, TLasSummary* summary)
{
    std::vector<TColumn> columns = Columns(vide);

    // First pass: the index range, its step and what is left out, for the header.
    std::int64_t first = 0, last = 0, step = -1, rows = 0, leftOut = 0;
    {
        TRowWalk walk(columns);
        std::int64_t t = 0;
        std::vector<double> values;
        while (walk.Next(&t, &values)) {
            // The second row sets the step and a differing interval turns it to 0: times 0, 1000,
            // 2000 give 1000, while 0, 1000, 2500 give 0. It then stays 0, since times grow and an
            // interval is never 0 itself.
            if (rows == 0) first = t;
            else if (rows == 1) step = t - last;
            else if (step != t - last) step = 0;
            last = t;
            ++rows;
        }
        leftOut = walk.LeftOut();
    }
    // Still -1 when there were fewer than two rows.
    if (step < 0) step = 0;
    // The index counts from the measurement's start; a first point before it (a clock set back
    // before the first record) starts the index instead, so that it is never negative.
    const std::int64_t origin = rows > 0 ? std::min<std::int64_t>(std::int64_t(vide.Info.OnTime) * 1000, first)
                                         : std::int64_t(vide.Info.OnTime) * 1000;

    // Curve mnemonics: the kind's short name, numbered when a kind repeats; a kind without one gets
    // CURV and its position.
    std::vector<QString> mnemonics(columns.size());
    // Uses are counted before numbering, so the first of a repeated kind gets a number too: two
    // TEMP curves become TEMP1 and TEMP2, a single one stays TEMP.
    QHash<QString, int> uses;
    for (size_t i = 0; i < columns.size(); ++i) {
        QString m = Mnemonic(columns[i].series->MasterUID);
        if (m.isEmpty()) m = QStringLiteral("CURV%1").arg(i + 1);
        mnemonics[i] = m;
        ++uses[m];
    }
    QHash<QString, int> seen;
    for (auto& m : mnemonics)
        if (uses.value(m) > 1) m += QString::number(++seen[m]);

    const TEDeviceIdentify& id = *vide.Identify;
    const TMeasureInfoMFD& info = vide.Info;
    QByteArray text;
    text += "~Version information\r\n";
    text += HeaderLine(QStringLiteral("VERS"), {}, QStringLiteral("2.0"), QStringLiteral("CWLS log ASCII standard - version 2.0"));
    text += HeaderLine(QStringLiteral("WRAP"), {}, QStringLiteral("NO"), QStringLiteral("One line per time step"));
    text += "~Well information\r\n";
    text += "#MNEM.UNIT     DATA                         : DESCRIPTION\r\n";
    // Counted from the same origin as the index in ~A. With a start at 1000 s and a first row at
    // 1000500 ms, STRT is 0.500.
    text += HeaderLine(QStringLiteral("STRT"), QStringLiteral("S"), Seconds(first - origin), QStringLiteral("First time, seconds from the measurement start"));
    text += HeaderLine(QStringLiteral("STOP"), QStringLiteral("S"), Seconds(last - origin), QStringLiteral("Last time"));
    text += HeaderLine(QStringLiteral("STEP"), QStringLiteral("S"), Seconds(step), QStringLiteral("Step (0 when the times are not evenly spaced)"));
    text += HeaderLine(QStringLiteral("NULL"), {}, QString::fromLatin1(kNull), QStringLiteral("No value"));
    text += HeaderLine(QStringLiteral("COMP"), {}, Binding(info.Shop), QStringLiteral("Company (shop)"));
    text += HeaderLine(QStringLiteral("WELL"), {}, Binding(info.Pore), QStringLiteral("Well"));
    text += HeaderLine(QStringLiteral("FLD"), {}, Binding(info.Area), QStringLiteral("Field"));
    text += HeaderLine(QStringLiteral("LOC"), {}, Binding(info.Brush), QStringLiteral("Location (pad)"));
    text += HeaderLine(QStringLiteral("PROV"), {}, {}, QStringLiteral("Province"));
    text += HeaderLine(QStringLiteral("SRVC"), {}, Binding(info.Crew), QStringLiteral("Service company (crew)"));
    // Taken from origin rather than OnTime, so that adding TIME to it gives a row's clock time.
    // The cut at 19 characters drops the milliseconds.
    text += HeaderLine(QStringLiteral("DATE"), {}, IsoTime(origin).left(19), QStringLiteral("Measurement start, ISO 8601 local time"));
    text += HeaderLine(QStringLiteral("UWI"), {}, {}, QStringLiteral("Unique well ID"));
    text += "~Curve information\r\n";
    text += "#MNEM.UNIT     API CODE                     : DESCRIPTION\r\n";
    text += HeaderLine(QStringLiteral("TIME"), QStringLiteral("S"), {}, QStringLiteral("1 Time from the measurement start"));
    // Numbers count the TIME curve as 1, so the third column is "4" here although its fallback
    // mnemonic would be CURV3.
    for (size_t i = 0; i < columns.size(); ++i)
        text += HeaderLine(mnemonics[i], columns[i].unit, {}, QStringLiteral("%1 %2").arg(i + 2).arg(columns[i].caption));
    text += "~Parameter information\r\n";
    text += HeaderLine(QStringLiteral("GMOD"), {}, id.model.name, QStringLiteral("Gauge model"));
    text += HeaderLine(QStringLiteral("GSER"), {}, QString::number(id.factory.serial), QStringLiteral("Gauge serial number"));
    text += HeaderLine(QStringLiteral("GSW"), {}, id.factory.software.Text(), QStringLiteral("Gauge software version"));
    text += HeaderLine(QStringLiteral("MNAM"), {}, info.Name, QStringLiteral("Measurement name"));
    text += "~Other information\r\n";
    text += Transliterate(QStringLiteral("Written by Vorlane from measurement \"%1\" of gauge %2 No %3.")
                              .arg(info.Name, id.model.name)
                              .arg(id.factory.serial))
                .toLatin1() +
            "\r\n";
    // A clock set back leaves rows out: said here, not silently.
    if (leftOut > 0)
        text += QStringLiteral("%1 rows left out: their time was not after the row before (the gauge's clock was set back).\r\n")
                    .arg(leftOut)
                    .toLatin1();
    // The names follow the order of ~Curve and of the values below; the three must change
    // together.
    text += "~A  TIME";
    for (const QString& m : mnemonics) text += ' ' + m.toLatin1();
    text += "\r\n";

    // Created after the first walk has finished; its constructor takes the series back to their
    // beginning.
    TRowWalk rowsWalk(columns);
    std::int64_t t = 0;
    std::vector<double> values;
    std::int64_t written = 0;
    text.reserve(text.size() + (1 << 20) + 4096);
    while (rowsWalk.Next(&t, &values)) {
        AppendFixed(text, double(t - origin) / 1000.0, 3);
        for (double v : values) {
            text += ' ';
            // A conversion that itself yields NaN is also written as no value.
            if (std::isnan(v)) text += kNull;
            else AppendFixed(text, v, 6);
        }
        text += "\r\n";
        ++written;
        if (text.size() > (1 << 20)) {
            if (out.write(text) != text.size()) return false;
            text.clear();
        }
    }
    if (out.write(text) != text.size()) return false;
    // Filled after the last write succeeds, so a failed export leaves it untouched. The extra
    // curve is TIME.
    if (summary) {
        summary->rows = written;
        summary->leftOut = rowsWalk.LeftOut();
        summary->curves = int(columns.size()) + 1;
    }
    return true;
}

}  // namespace mfdexport
