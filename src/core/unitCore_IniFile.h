#pragma once
// TIniFile: an INI file with the Windows profile-file rules, held in memory and written whole.
//   - section and key names are compared without regard to case; the first match wins;
//   - the file is cp1251 with CRLF line ends (LF alone is accepted when reading);
//   - sections, keys, comments and lines it does not understand are kept, in their order;
//   - names and values are trimmed of blanks when read, and one pair of matching quotes around a
//     value is removed (as GetPrivateProfileString does); a value that needs its blanks or quotes
//     is written inside double quotes, so it reads back unchanged;
//   - a CR inside a line (not the one before its LF) reads as a blank, as a write stores it;
//   - nothing written can add a line: CR and LF in values, keys and section names become blanks,
//     "]" is dropped from section names, "=" in a key becomes "_", and a key may not begin with
//     "[" or ";" (it gets a leading "_");
//   - UpdateFile() writes the whole file to a temporary file in the same folder and renames it over
//     the old one (TSafeFile, every write checked): a crash or a full disk never leaves half a file
//     or an empty one.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file when it exists (see Load).
    explicit TIniFile(const QString& fileName);

    // Replaces the content with the file's; a missing file gives an empty content and true, a file
    // that exists but cannot be read false.
    bool Load(const QString& fileName);
    void LoadFromBytes(const QByteArray& cp1251Text);
    QByteArray ToBytes() const;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    bool Modified() const { return m_modified; }

    // Writes the whole content to FileName() through a temporary file and a rename.
    bool UpdateFile();

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal, or hexadecimal with "$" or "0x"; `def` when absent or not a number.
    int ReadInteger(const QString& section, const QString& key, int def = 0) const;
    long long ReadInt64(const QString& section, const QString& key, long long def = 0) const;
    // A number read as an integer: non-zero is true (the Windows rule).
    bool ReadBool(const QString& section, const QString& key, bool def = false) const;
    // "." or "," as the decimal separator.
    double ReadFloat(const QString& section, const QString& key, double def = 0) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, long long value);
    void WriteBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void WriteFloat(const QString& section, const QString& key, double value);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;        // the key names
    QStringList ReadSectionValues(const QString& section) const;  // "key=value" (values as read)
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

private:
    struct Line {
        QString raw;    // the line as read (kept for comments and unknown lines)
        QString key;    // empty for lines that are not "key=value"
        QString value;  // the value as read (trimmed, quotes removed)
        bool isKey = false;
    };
    struct Section {
        QString name;   // empty for the lines before the first section
        bool header = false;
        std::vector<Line> lines;
    };

    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    static const Line* findKey(const Section& s, const QString& key);
    static QString renderValue(const QString& value);
    // Sections by their case-folded name, to the first one of that name: a lookup costs the same
    // in a file of ten thousand sections as in one of ten.
    void indexSection(size_t at);
    void reindex();

    std::vector<Section> m_sections;
    QHash<QString, size_t> m_index;
    QString m_fileName;
    bool m_modified = false;
};
