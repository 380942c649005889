/*
 * Cuts a device-interface path into fields from left to right, each cut shortening the remaining
 * text, then names the class GUID that is left at the end. The constructor turns the fixed text
 * table into m_classes once, and parsing only reads that list, falling back to the application's
 * masters when it has no match. An early return hands back the fields filled so far with Valid
 * still false, so callers must test Valid first. GetDBCC and ReleaseDBCC work on the same
 * function-local slot.
 */
#include "unitProc_DBCC.h"

#include "unitCore_Service.h"
#include "unitEmbedded_Master.h"

#include <QStringList>

namespace {
// Plain pointers to literals, so the table can be constexpr; the GUIDs become binary later,
// through the same ReadGuid that reads a path's GUID.
struct TClassText {
    const char* name;
    const char* guid;
};
// The lookup takes the first entry with an equal GUID, so order would matter only between entries
// that share one. Keep the bound in step with the rows: extra rows do not compile, and missing
// ones leave null pointers.
constexpr TClassText kClasses[78] = {
    {"1394DEBUG", "66F250D6-7801-4A64-B139-EEA80A450B24"}, {"61883", "7EBEFBC0-3200-11D2-B4C2-00A0C9697D07"},
    {"ADAPTER", "4D36E964-E325-11CE-BFC1-08002BE10318"}, {"APMSUPPORT", "D45B1C18-C8FA-11D1-9F77-0000F805F530"},
    {"AVC", "C06FF265-AE09-48F0-812C-16753D7CBA83"}, {"BATTERY", "72631E54-78A4-11D0-BCF7-00AA00B7B32A"},
    {"BIOMETRIC", "53D29EF7-377C-4D14-864B-EB3A85769359"}, {"BLUETOOTH", "E0CBF06C-CD8B-4647-BB8A-263B43F0F974"},
    {"CDROM", "4D36E965-E325-11CE-BFC1-08002BE10318"}, {"COMPUTER", "4D36E966-E325-11CE-BFC1-08002BE10318"},
    {"DECODER", "6BDD1FC2-810F-11D0-BEC7-08002BE2092F"}, {"DISKDRIVE", "4D36E967-E325-11CE-BFC1-08002BE10318"},
    {"DISPLAY", "4D36E968-E325-11CE-BFC1-08002BE10318"}, {"DOT4", "48721B56-6795-11D2-B1A8-0080C72E74A2"},
    {"DOT4PRINT", "49CE6AC8-6F86-11D2-B1E5-0080C72E74A2"}, {"ENUM1394", "C459DF55-DB08-11D1-B009-00A0C9081FF6"},
    {"FDC", "4D36E969-E325-11CE-BFC1-08002BE10318"}, {"FLOPPYDISK", "4D36E980-E325-11CE-BFC1-08002BE10318"},
    {"GPS", "6BDD1FC3-810F-11D0-BEC7-08002BE2092F"}, {"HDC", "4D36E96A-E325-11CE-BFC1-08002BE10318"},
    {"HIDCLASS", "745A17A0-74D3-11D0-B6FE-00A0C90F57DA"}, {"INFINIBAND", "30EF7132-D858-4A0C-AC24-B9028A5CCA3F"},
    {"INFRARED", "6BDD1FC5-810F-11D0-BEC7-08002BE2092F"}, {"KEYBOARD", "4D36E96B-E325-11CE-BFC1-08002BE10318"},
    {"LEGACYDRIVER", "8ECC055D-047F-11D1-A537-0000F8753ED1"}, {"MEDIA", "4D36E96C-E325-11CE-BFC1-08002BE10318"},
    {"MEDIUM_CHANGER", "CE5939AE-EBDE-11D0-B181-0000F8753EC4"}, {"MODEM", "4D36E96D-E325-11CE-BFC1-08002BE10318"},
    {"MONITOR", "4D36E96E-E325-11CE-BFC1-08002BE10318"}, {"MOUSE", "4D36E96F-E325-11CE-BFC1-08002BE10318"},
    {"MTD", "4D36E970-E325-11CE-BFC1-08002BE10318"}, {"MULTIPORTSERIAL", "50906CB8-BA12-11D1-BF5D-0000F805F530"},
    {"NET", "4D36E972-E325-11CE-BFC1-08002BE10318"}, {"NETCLIENT", "4D36E973-E325-11CE-BFC1-08002BE10318"},
    {"NETSERVICE", "4D36E974-E325-11CE-BFC1-08002BE10318"}, {"NETTRANS", "4D36E975-E325-11CE-BFC1-08002BE10318"},
    {"NODRIVER", "4D36E976-E325-11CE-BFC1-08002BE10318"}, {"PCMCIA", "4D36E977-E325-11CE-BFC1-08002BE10318"},
    {"PNPPRINTERS", "4658EE7E-F050-11D1-B6BD-00C04FA372A7"}, {"PORTS", "4D36E978-E325-11CE-BFC1-08002BE10318"},
    {"PRINTER", "4D36E979-E325-11CE-BFC1-08002BE10318"}, {"PRINTERUPGRADE", "4D36E97A-E325-11CE-BFC1-08002BE10318"},
    {"PROCESSOR", "50127DC3-0F36-415E-A6CC-4CB3BE910B65"}, {"SBP2", "D48179BE-EC20-11D1-B6B8-00C04FA372A7"},
    {"SCSIADAPTER", "4D36E97B-E325-11CE-BFC1-08002BE10318"}, {"SECURITYACCELERATOR", "268C95A1-EDFE-11D3-95C3-0010DC4050A5"},
    {"SMARTCARDREADER", "50DD5230-BA8A-11D1-BF5D-0000F805F530"}, {"SOUND", "4D36E97C-E325-11CE-BFC1-08002BE10318"},
    {"SYSTEM", "4D36E97D-E325-11CE-BFC1-08002BE10318"}, {"TAPEDRIVE", "6D807884-7D21-11CF-801C-08002BE10318"},
    {"UNKNOWN", "4D36E97E-E325-11CE-BFC1-08002BE10318"}, {"USB", "36FC9E60-C465-11CF-8056-444553540000"},
    {"VOLUME", "71A27CDD-812A-11D0-BEC7-08002BE2092F"}, {"VOLUMESNAPSHOT", "533C5B84-EC70-11D2-9505-00C04F79DEAF"},
    {"WCEUSBS", "25DBCE51-6C8F-4A72-8A6D-B54C2B4FC835"}, {"FSFILTER_ACTIVITYMONITOR", "B86DFF51-A31E-4BAC-B3CF-E8CFE75C9FC2"},
    {"FSFILTER_UNDELETE", "FE8F1572-C67A-48C0-BBAC-0B5C6D66CAFB"}, {"FSFILTER_ANTIVIRUS", "B1D1A169-C54F-4379-81DB-BEE7D88D7454"},
    {"FSFILTER_REPLICATION", "48D3EBC4-4CF8-48FF-B869-9C68AD42EB9F"}, {"FSFILTER_CONTINUOUSBACKUP", "71AA14F8-6FAD-4622-AD77-92BB9D7E6947"},
    {"FSFILTER_CONTENTSCREENER", "3E3F0674-C83C-4558-BB26-9820E1EBA5C5"}, {"FSFILTER_QUOTAMANAGEMENT", "8503C911-A6C7-4919-8F79-5028F5866B0C"},
    {"FSFILTER_SYSTEMRECOVERY", "2DB15374-706E-4131-A0C7-D7C78EB0289A"}, {"FSFILTER_CFSMETADATASERVER", "CDCF0939-B75B-4630-BF76-80F7BA655884"},
    {"FSFILTER_HSM", "D546500A-2AEB-45F6-9482-F4B1799C3177"}, {"FSFILTER_COMPRESSION", "F3586BAF-B5AA-49B5-8D6C-0569284C639F"},
    {"FSFILTER_ENCRYPTION", "A0A701C0-A511-42FF-AA6C-06DC0395576F"}, {"FSFILTER_PHYSICALQUOTAMANAGEMENT", "6A0A8E78-BBA6-4FC4-A709-1E33CD09D67E"},
    {"FSFILTER_OPENFILEBACKUP", "F8ECAFA6-66D1-41A5-899B-66585D7216B7"}, {"FSFILTER_SECURITYENHANCER", "D02BC3DA-0C8E-4945-9BD5-F1883C226C8C"},
    {"FSFILTER_COPYPROTECTION", "89786FF1-9C12-402F-9C9E-17753C7F4375"}, {"FSFILTER_SYSTEM", "5D1B9AAA-01E2-46AF-849F-272B3F324C46"},
    {"FSFILTER_INFRASTRUCTURE", "E55FA6F9-128C-4D04-ABAB-630C74B1453A"}, {"IEEE1394", "6BDD1FC1-810F-11D0-BEC7-08002BE2092F"},
    {"MULTIFUNCTION", "4D36E971-E325-11CE-BFC1-08002BE10318"}, {"IMAGE", "6BDD1FC6-810F-11D0-BEC7-08002BE2092F"},
    {"USB_DEVICE", "A5DCBF10-6530-11D2-901F-00C04FB951ED"}, {"COMPORT", "86E0D1E0-8089-11D0-9CE4-08003E301F73"},
};

// The splitting step: the part before the first `sep` (or `sep` itself when that part is empty);
// empty when `sep` is absent, and then `rest` stays as it was.
QString TakeBefore(QString& rest, const QString& sep)
{
    const qsizetype at = rest.indexOf(sep);
    if (at < 0) return {};
    QString part = rest.left(at);
    rest = rest.mid(at + sep.size());
    // Returning `sep` for an empty part keeps the empty string free to mean "no separator". With
    // "#", the text "USB#x" gives "USB" and leaves "x", while "#x" gives "#" and also leaves "x".
    return part.isEmpty() ? sep : part;
}

// Leading and trailing blanks and control characters.
QString TrimControls(const QString& text)
{
    // The kept text is the half-open range a to b. For text made only of blanks a reaches b, the
    // second loop does not run, and the result is empty.
    qsizetype a = 0, b = text.size();
    while (a < b && text[a].unicode() <= 0x20) ++a;
    while (b > a && text[b - 1].unicode() <= 0x20) --b;
    return text.mid(a, b - a);
}

// Gives 0 to 15, or -1 for anything else. Only the ASCII ranges count, so digits of other scripts
// are refused.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Strict hexadecimal group reading for the GUID text (every digit must be one).
bool ReadHexGroup(const QString& text, int digits, std::uint64_t& value)
{
    // The exact length also bounds the value: the longest group has 12 digits, or 48 bits, and
    // cannot overflow 64.
    if (text.size() != digits) return false;
    value = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = value * 16 + std::uint64_t(d);
    }
    return true;
}
}  // namespace

TDBCC::TDBCC()
{
    m_classes.reserve(78);
    // The GUID is compared in binary form later, so letter case and braces in a path make no
    // difference to the match.
    for (const TClassText& c : kClasses) {
        TEGUID g;
        ReadGuid(QString::fromLatin1(c.guid), g);
        m_classes.push_back({g, QString::fromLatin1(c.name).left(240)});
    }
}

std::uint32_t TDBCC::ReadHex(const QString& input)
{
    QString text = input.toUpper().trimmed();
    // Only the "0" is removed. The "X" left in front is no digit and sets the value to 0 before
    // the real digits: "0x1F" becomes "X1F" and reads as 31. The upper-casing above lets one test
    // cover both spellings.
    if (text.startsWith(QLatin1String("0X"))) text.remove(0, 1);
    std::uint32_t value = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        // Each digit shifts the earlier ones up by four bits: "0483" runs through 0, 4, 72 and
        // 1155. The arithmetic is unsigned 32-bit, so with more than eight digits the upper ones
        // drop out.
        value = d < 0 ? 0 : value * 16 + std::uint32_t(d);
    }
    return value;
}

bool TDBCC::ReadGuid(const QString& input, TEGUID& guid)
{
    QString text = input;
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList groups = text.trimmed().split(QLatin1Char('-'));
    // Exactly five groups of 8, 4, 4, 4 and 12 digits are accepted; a doubled "-" makes an empty
    // group and fails on the count or the length.
    if (groups.size() != 5) return false;
    std::uint64_t v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;
    if (!ReadHexGroup(groups[0], 8, v1) || !ReadHexGroup(groups[1], 4, v2) || !ReadHexGroup(groups[2], 4, v3) ||
        !ReadHexGroup(groups[3], 4, v4) || !ReadHexGroup(groups[4], 12, v5))
        return false;
    // The output is written only after all five groups have been read, so a failed call leaves the
    // caller's `guid` as it was.
    guid.data1 = std::uint32_t(v1);
    guid.data2 = std::uint16_t(v2);
    guid.data3 = std::uint16_t(v3);
    guid.data4[0] = std::uint8_t(v4 >> 8);
    guid.data4[1] = std::uint8_t(v4);
    // The last eight bytes keep the order of the text, highest byte first. For "00A0C90F57DA", i =
    // 0 shifts by 40 and stores 00 in data4[2], and i = 5 shifts by 0 and stores DA in data4[7].
    for (int i = 0; i < 6; ++i) guid.data4[size_t(2 + i)] = std::uint8_t(v5 >> (8 * (5 - i)));
    return true;
}

TDBCCDeviceInterface TDBCC::ParseDevicePath(const QString& path) const
{
    TDBCCDeviceInterface r;
    QString rest = TrimControls(path);
    const QString pair = QStringLiteral("\\\\");
    // TakeBefore returns the separator itself only when nothing precedes it, so this one test
    // demands that the trimmed path begin with two backslashes.
    if (TakeBefore(rest, pair) != pair) return r;
    const QString ns = TakeBefore(rest, QStringLiteral("\\"));
    if (ns.isEmpty()) return r;
    // Another namespace text is not an error: it gets kind 0 and parsing goes on.
    r.NamespaceKind = ns == QLatin1String("?") ? 1 : ns == QLatin1String(".") ? 2 : 0;
    r.NamespaceName = r.NamespaceKind == 1 ? QStringLiteral("Unspace")
                      : r.NamespaceKind == 2 ? QStringLiteral("Current") : QStringLiteral("Unknown");
    const QString hash = QStringLiteral("#");
    r.Enumerator = TakeBefore(rest, hash);
    if (r.Enumerator.isEmpty()) return r;
    const QString hardware = TakeBefore(rest, hash);
    if (hardware.isEmpty()) return r;
    const qsizetype amp = hardware.indexOf(QLatin1Char('&'));
    // The vendor and product markers must stand on either side of the first "&"; without one the
    // result stays invalid, with the enumerator already filled.
    if (amp < 0) return r;
    const QString vidPart = hardware.left(amp);
    const QString pidPart = hardware.mid(amp + 1);
    // Windows writes these markers in lower case, the device code and the bench in capitals.
    const qsizetype vid = vidPart.indexOf(QLatin1String("VID_"), 0, Qt::CaseInsensitive);
    const qsizetype pid = pidPart.indexOf(QLatin1String("PID_"), 0, Qt::CaseInsensitive);
    if (vid < 0 || pid < 0) return r;
    // The 4 skips the marker itself, so "VID_0483" passes on "0483".
    r.VendorId = ReadHex(vidPart.mid(vid + 4));
    r.ProductId = ReadHex(pidPart.mid(pid + 4));
    const QString instance = TakeBefore(rest, hash);
    if (instance.isEmpty()) return r;
    // The replacement works in place, hence the copy of the const text: "5&2a&0" is stored as
    // "5;2a;0".
    r.Instance = QString(instance).replace(QLatin1Char('&'), QLatin1Char(';'));
    if (rest.isEmpty()) return r;
    TEGUID g;
    if (ReadGuid(rest, g)) r.ClassGuid = g;
    // These values stand when neither lookup matches. The table has an entry named "UNKNOWN" too,
    // so KnownClass, not the name, tells the two cases apart.
    r.KnownClass = false;
    r.ClassName = QStringLiteral("UNKNOWN");
    bool found = false;
    for (const TClassEntry& e : m_classes) {
        if (e.guid == r.ClassGuid) {
            r.ClassName = e.name;
            r.KnownClass = true;
            found = true;
            break;
        }
    }
    // The masters are asked only after the table has missed, so a standard class wins over a
    // master with the same GUID. A master match sets the name but leaves KnownClass false.
    if (!found) {
        if (auto masters = GetApplicationMasters()) {
            for (int i = 0; i < masters->MasterCount(); ++i) {
                const TEMaster* m = masters->MasterItem(i);
                if (m && m->guid == r.ClassGuid) {
                    r.ClassName = QStringLiteral("Master \"") + m->name + QLatin1Char('"');
                    break;
                }
            }
        }
    }
    // A class that nobody recognises still counts as a valid path.
    r.Valid = true;
    return r;
}

namespace {
TServiceSlot<IDBCC>& Slot()
{
    // Built on the first call, and the language makes that initialisation thread-safe. The lambda
    // tells the slot how to make the parser.
    static TServiceSlot<IDBCC> slot([] { return std::make_shared<TDBCC>(); });
    return slot;
}
}  // namespace

// Callers share ownership, so a parser still held by one stays alive after the slot lets go of it.
std::shared_ptr<IDBCC> GetDBCC() { return Slot().Get(); }
namespace services {
void ReleaseDBCC() { Slot().Release(); }
}  // namespace services
