/*
 * Maps gauge tasks to sections of an INI file, three per task for parameters, start and stop, plus
 * an optional preview box in a fourth. Writing stores the numbers as they stand, units included,
 * without checking them. Reading checks each task key for presence, number format and range; a key
 * that fails becomes 0 and leaves a note, so a damaged file still loads and the caller can show
 * what was replaced. The copies of the start and stop groups are neither written nor read here.
 */
#include "unitSchemes_IniLayout.h"

#include "unitCore_IniFile.h"

#include <climits>
#include <cstdint>
#include <limits>

namespace shemefile {

namespace {

// Builds the one naming pattern that reading, writing and erasing share: number 3 with part
// "begin" gives "query.3.begin". Changing it makes sections in existing files unreachable.
QString section(int number, const char* part)
{
    return QStringLiteral("query.") + QString::number(number) + QLatin1Char('.') + QLatin1String(part);
}

// One key of a task section, bound to its field.
class Reader {
public:
    // Keeps a reference to the file and a bare pointer to the notes, so both must outlive the
    // reader; a null notes pointer turns the notes off.
    Reader(const TIniFile& ini, QString section, QStringList* notes) : m_ini(ini), m_section(std::move(section)), m_notes(notes) {}

    void i32(const char* key, std::int32_t& field)
    {
        field = std::int32_t(read(key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    // The range check comes before the narrowing cast, so 70000 is noted and read as 0 instead of
    // wrapping round to 4464.
    void u16(const char* key, std::uint16_t& field) { field = std::uint16_t(read(key, 0, 0xFFFF)); }

private:
    // Each failure returns 0, and the callers assign it, so a field never keeps the value it had
    // before reading.
    long long read(const char* key, long long min, long long max)
    {
        const QString k = QLatin1String(key);
        if (!m_ini.ValueExists(m_section, k)) {
            note(k, QStringLiteral("missing"));
            return 0;
        }
        // The default serves as the mark for text that is no number. It lies outside both ranges
        // used here, so no acceptable value is mistaken for it.
        const long long v = m_ini.ReadInt64(m_section, k, LLONG_MIN);
        if (v == LLONG_MIN) {
            note(k, QStringLiteral("\"%1\" is not a number").arg(m_ini.ReadString(m_section, k)));
            return 0;
        }
        if (v < min || v > max) {
            note(k, QStringLiteral("%1 is out of range %2..%3").arg(v).arg(min).arg(max));
            return 0;
        }
        return v;
    }
    void note(const QString& key, const QString& what)
    {
        // The three texts are filled in by one call because the last may quote the file; with
        // chained calls, a "%2" in that quote would be taken for a placeholder.
        if (m_notes) m_notes->append(QStringLiteral("[%1] %2: %3, read as 0").arg(m_section, key, what));
    }

    const TIniFile& m_ini;
    QString m_section;
    QStringList* m_notes;
};

}  // namespace

QString SectionCommon() { return QStringLiteral("common"); }
QString SectionParams(int number) { return section(number, "params"); }
QString SectionBegin(int number) { return section(number, "begin"); }
QString SectionEnd(int number) { return section(number, "end"); }
QString SectionPreview(int number) { return section(number, "preview"); }

// Key names must match those in ReadTask letter for letter; a key renamed on one side only would
// come back as 0 with a note.
void WriteTask(TIniFile& ini, int number, const TEDeviceZORVQueryRecord& r)
{
    const QString p = SectionParams(number);
    ini.WriteInteger(p, QStringLiteral("Measure"), r.Params.Measure);
    ini.WriteInteger(p, QStringLiteral("Write"), r.Params.Write);
    ini.WriteInteger(p, QStringLiteral("Period"), r.Params.Period);
    ini.WriteInteger(p, QStringLiteral("PeriodUOM"), r.Params.PeriodUOM);

    const QString b = SectionBegin(number);
    ini.WriteInteger(b, QStringLiteral("Condition"), r.Begin.Condition);
    ini.WriteInteger(b, QStringLiteral("Time"), r.Begin.Time);
    ini.WriteInteger(b, QStringLiteral("TimeUOM"), r.Begin.TimeUOM);
    ini.WriteInteger(b, QStringLiteral("Sensor"), r.Begin.Sensor);
    ini.WriteInteger(b, QStringLiteral("ValueT"), r.Begin.ValueT);
    ini.WriteInteger(b, QStringLiteral("ValueTUOM"), r.Begin.ValueTUOM);
    ini.WriteInteger(b, QStringLiteral("ValueP"), r.Begin.ValueP);
    ini.WriteInteger(b, QStringLiteral("ValuePUOM"), r.Begin.ValuePUOM);

    const QString e = SectionEnd(number);
    ini.WriteInteger(e, QStringLiteral("Condition"), r.End.Condition);
    ini.WriteInteger(e, QStringLiteral("Value"), r.End.Value);
    ini.WriteInteger(e, QStringLiteral("ValueUOM"), r.End.ValueUOM);
    ini.WriteInteger(e, QStringLiteral("QueryE"), r.End.QueryE);
    ini.WriteInteger(e, QStringLiteral("Sensor"), r.End.Sensor);
    ini.WriteInteger(e, QStringLiteral("ValueT"), r.End.ValueT);
    ini.WriteInteger(e, QStringLiteral("ValueTUOM"), r.End.ValueTUOM);
    ini.WriteInteger(e, QStringLiteral("ValueP"), r.End.ValueP);
    ini.WriteInteger(e, QStringLiteral("ValuePUOM"), r.End.ValuePUOM);
    ini.WriteInteger(e, QStringLiteral("QueryB"), r.End.QueryB);
}

// A task whose sections are all absent is not refused: its 22 fields become 0 and, when notes are
// wanted, 22 notes are added. Callers that need to know whether a task exists must find out before
// calling.
void ReadTask(const TIniFile& ini, int number, TEDeviceZORVQueryRecord& r, QStringList* notes)
{
    Reader p(ini, SectionParams(number), notes);
    p.i32("Measure", r.Params.Measure);
    p.i32("Write", r.Params.Write);
    p.i32("Period", r.Params.Period);
    p.i32("PeriodUOM", r.Params.PeriodUOM);

    Reader b(ini, SectionBegin(number), notes);
    b.u16("Condition", r.Begin.Condition);
    b.i32("Time", r.Begin.Time);
    b.i32("TimeUOM", r.Begin.TimeUOM);
    b.u16("Sensor", r.Begin.Sensor);
    b.i32("ValueT", r.Begin.ValueT);
    b.i32("ValueTUOM", r.Begin.ValueTUOM);
    b.i32("ValueP", r.Begin.ValueP);
    b.i32("ValuePUOM", r.Begin.ValuePUOM);

    Reader e(ini, SectionEnd(number), notes);
    e.u16("Condition", r.End.Condition);
    e.i32("Value", r.End.Value);
    e.i32("ValueUOM", r.End.ValueUOM);
    e.u16("QueryE", r.End.QueryE);
    e.u16("Sensor", r.End.Sensor);
    e.i32("ValueT", r.End.ValueT);
    e.i32("ValueTUOM", r.End.ValueTUOM);
    e.i32("ValueP", r.End.ValueP);
    e.i32("ValuePUOM", r.End.ValuePUOM);
    e.u16("QueryB", r.End.QueryB);
}

// Removes the task's own three sections and leaves the preview section in place; the numbers of
// the other tasks do not move.
void EraseTask(TIniFile& ini, int number)
{
    ini.EraseSection(SectionParams(number));
    ini.EraseSection(SectionBegin(number));
    ini.EraseSection(SectionEnd(number));
}

bool ReadPreview(const TIniFile& ini, int number, TPreviewBox* box)
{
    const QString s = SectionPreview(number);
    // Without the section the box keeps what the caller put in it. With it, a missing key becomes
    // 0 and, unlike a task key, leaves no note.
    if (!ini.SectionExists(s)) return false;
    box->L = ini.ReadInteger(s, QStringLiteral("L"), 0);
    box->T = ini.ReadInteger(s, QStringLiteral("T"), 0);
    box->W = ini.ReadInteger(s, QStringLiteral("W"), 0);
    box->H = ini.ReadInteger(s, QStringLiteral("H"), 0);
    return true;
}

void WritePreview(TIniFile& ini, int number, const TPreviewBox& box)
{
    const QString s = SectionPreview(number);
    ini.WriteInteger(s, QStringLiteral("L"), box.L);
    ini.WriteInteger(s, QStringLiteral("T"), box.T);
    ini.WriteInteger(s, QStringLiteral("W"), box.W);
    ini.WriteInteger(s, QStringLiteral("H"), box.H);
}

}  // namespace shemefile
