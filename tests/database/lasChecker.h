/*
 * Reads a LAS export line by line and gathers its faults as texts, so a test can compare the
 * result with an empty list and see what is wrong. CheckLas keeps the current section as its state
 * and sorts the header lines into a TLasFile. Data rows are checked against the curves gathered so
 * far, so ~C has to come before ~A for them to match. Rules that need the whole file, such as the
 * section order, the required lines and the run of the index, are checked after the loop. Reading
 * goes on after a fault, so one call can report several.
 */
#pragma once
// A small, strict checker of the LAS 2.0 rules the export must keep, written from the standard's
// rules rather than from the writer: sections ~V, ~W, ~C first and in that order, ~A last; the
// required ~V and ~W lines; header lines as "MNEM.UNIT DATA : DESCRIPTION" (mnemonic without
// spaces, dots or colons; unit without spaces; the last colon starts the description); ASCII only;
// WRAP NO: one line per index value with as many numbers as ~C has curves; an index that strictly
// grows, matching STRT and STOP, and STEP (when not 0); NULL as the null value. Returns the faults
// found, empty for a good file.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>

namespace lastest {

// The three curve lists are filled together, so one position describes one curve. A mnemonic
// repeated in ~W keeps its last data.
struct TLasFile {
    QMap<QString, QString> well;        // mnemonic -> data
    QMap<QString, QString> wellUnits;   // mnemonic -> unit
    QStringList curves;                 // mnemonics of ~C, in order
    QStringList curveUnits;
    QStringList curveDescriptions;
    QStringList other;
    // A row has one value per curve, the index first. Rows with a wrong number of values are left
    // out.
    QList<QList<double>> rows;
};

inline QStringList CheckLas(const QByteArray& bytes, TLasFile* file = nullptr)
{
    QStringList faults;
    TLasFile f;
    for (char c : bytes)
        if ((unsigned char)c > 0x7E || ((unsigned char)c < 0x20 && c != '\r' && c != '\n' && c != '\t')) {
            faults << QStringLiteral("a character outside printable ASCII");
            break;
        }
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // The data part is greedy and the description holds no colon, so the last colon divides them:
    // "DATE. 10:15 : Log date" gives DATE, an empty unit, "10:15" once trimmed, and "Log date".
    static const QRegularExpression header(QStringLiteral("^\\s*([^.\\s:]+)\\s*\\.(\\S*)\\s(.*):([^:]*)$"));
    QString section;
    QStringList order;
    QMap<QString, QString> version;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.isEmpty()) {
            // A file that ends with CR LF leaves one empty piece at the end of the split, and that
            // one is allowed.
            if (n != lines.size() - 1) faults << QStringLiteral("line %1: empty line").arg(n + 1);
            continue;
        }
        if (line.startsWith(QLatin1Char('~'))) {
            if (section == QLatin1String("A")) faults << QStringLiteral("line %1: a section after ~A").arg(n + 1);
            section = line.mid(1, 1).toUpper();
            order << section;
            continue;
        }
        if (section.isEmpty()) {
            faults << QStringLiteral("line %1: text before the first section").arg(n + 1);
            continue;
        }
        // Data is handled before the comment test and the header pattern, so a line in ~A is read
        // as values even if it starts with #.
        if (section == QLatin1String("A")) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() != f.curves.size()) {
                faults << QStringLiteral("line %1: %2 values for %3 curves").arg(n + 1).arg(fields.size()).arg(f.curves.size());
                continue;
            }
            QList<double> row;
            for (const QString& v : fields) {
                bool ok = false;
                // A field that is no number enters the row as 0, which keeps the later values in
                // their columns.
                row << v.toDouble(&ok);
                if (!ok) faults << QStringLiteral("line %1: \"%2\" is not a number").arg(n + 1).arg(v);
            }
            f.rows << row;
            continue;
        }
        if (line.startsWith(QLatin1Char('#'))) continue;
        if (section == QLatin1String("O")) {
            f.other << line;
            continue;
        }
        const auto m = header.match(line);
        if (!m.hasMatch()) {
            faults << QStringLiteral("line %1: not MNEM.UNIT DATA : DESCRIPTION: %2").arg(n + 1).arg(line);
            continue;
        }
        const QString mnem = m.captured(1), unit = m.captured(2), data = m.captured(3).trimmed();
        // The commas keep the paired stores under one branch. Header lines of other sections are
        // checked for their form but not stored.
        if (section == QLatin1String("V")) version[mnem] = data;
        else if (section == QLatin1String("W")) f.well[mnem] = data, f.wellUnits[mnem] = unit;
        else if (section == QLatin1String("C")) f.curves << mnem, f.curveUnits << unit, f.curveDescriptions << m.captured(4).trimmed();
    }
    // The size test comes first and guards the indexing. Sections between ~C and ~A are let
    // through, as in V W C P O A.
    if (order.size() < 4 || order[0] != QLatin1String("V") || order[1] != QLatin1String("W") || order[2] != QLatin1String("C") ||
        order.last() != QLatin1String("A"))
        faults << QStringLiteral("sections in the order %1, not V W C ... A").arg(order.join(QLatin1Char(' ')));
    if (version.value(QStringLiteral("VERS")) != QLatin1String("2.0")) faults << QStringLiteral("VERS is not 2.0");
    if (version.value(QStringLiteral("WRAP")) != QLatin1String("NO")) faults << QStringLiteral("WRAP is not NO");
    for (const char* required : {"STRT", "STOP", "STEP", "NULL", "COMP", "WELL", "FLD", "LOC", "SRVC", "DATE", "UWI"})
        if (!f.well.contains(QString::fromLatin1(required))) faults << QStringLiteral("~W has no %1").arg(QString::fromLatin1(required));
    if (!f.well.contains(QStringLiteral("PROV")) && !f.well.contains(QStringLiteral("CNTY")))
        faults << QStringLiteral("~W has neither PROV nor CNTY");
    if (f.curves.isEmpty()) faults << QStringLiteral("~C has no curves");
    QMap<QString, int> seen;
    for (const QString& c : f.curves)
        if (++seen[c] > 1) faults << QStringLiteral("curve %1 twice").arg(c);
    bool ok = false;
    const double strt = f.well.value(QStringLiteral("STRT")).toDouble(&ok);
    const double stop = f.well.value(QStringLiteral("STOP")).toDouble();
    const double step = f.well.value(QStringLiteral("STEP")).toDouble();
    const double null = f.well.value(QStringLiteral("NULL")).toDouble();
    for (const QString& unit : {f.wellUnits.value(QStringLiteral("STRT")), f.wellUnits.value(QStringLiteral("STOP")),
                                f.wellUnits.value(QStringLiteral("STEP"))})
        if (!f.curveUnits.isEmpty() && unit != f.curveUnits.first()) faults << QStringLiteral("STRT/STOP/STEP not in the index unit");
    if (!f.rows.isEmpty()) {
        if (std::abs(f.rows.first().first() - strt) > 1e-9) faults << QStringLiteral("STRT is not the first index");
        if (std::abs(f.rows.last().first() - stop) > 1e-9) faults << QStringLiteral("STOP is not the last index");
        for (int i = 1; i < f.rows.size(); ++i) {
            // With STEP 0.2 and indexes 100.0, 100.2, 100.5 the last difference is 0.3, which is
            // reported as row 3. The search stops at the first bad row, and its number counts
            // stored rows, not lines of the text.
            const double d = f.rows[i].first() - f.rows[i - 1].first();
            if (d <= 0) {
                faults << QStringLiteral("row %1: the index does not grow").arg(i + 1);
                break;
            }
            if (step != 0 && std::abs(d - step) > 1e-9) {
                faults << QStringLiteral("row %1: the index does not step by STEP").arg(i + 1);
                break;
            }
        }
        for (const auto& row : f.rows)
            if (row.first() == null) faults << QStringLiteral("a null index");
    }
    // The parsed data is handed over even when faults were found.
    if (file) *file = f;
    return faults;
}

}  // namespace lastest
