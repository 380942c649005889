/*
 * Translates between update records and the bytes exchanged with the server. Encoders collect
 * fields as chunks in a TStorageBuffer and flatten it, with a command number in front for
 * requests; decoders read the chunks back and assign fields by id. Texts travel in CP1251 and
 * numbers as four bytes. Both directions are here, so the server's side of the login and
 * description can be produced or read with the same code. The package list at the end keeps
 * decoded descriptions unique by identifier.
 */
#include "unitUpdate_Protocol.h"

#include "unitUpdate_Strings.h"

#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"
#include "unitCore_DeviceTime.h"
#include "unitCore_SystemVersion.h"
#include "unitCore_WindowsNames.h"
#include "unitStorage.h"
#include "unitStorage_Stream.h"

#include <QCoreApplication>

namespace {

QByteArray commandBytes(std::int32_t command)
{
    QByteArray out;
    TByteWriter(out).i32(command);
    return out;
}

QByteArray u32Bytes(std::uint32_t value)
{
    QByteArray out;
    TByteWriter(out).u32(value);
    return out;
}

// Leaving out an empty text loses nothing, because the decoders start from empty strings.
// Characters that CP1251 lacks do not survive the trip.
void addText(TStorageBuffer& buffer, std::int32_t id, const QString& text)
{
    if (text.isEmpty()) return;
    buffer.Chunks.Add(id)->SetData(cp1251::encode(text));
}

// Unlike a text, a number is written even when it is zero, so its chunk is present in each encoded
// sequence.
void addU32(TStorageBuffer& buffer, std::int32_t id, std::uint32_t value)
{
    buffer.Chunks.Add(id)->SetData(u32Bytes(value));
}

QByteArray bytesOf(const TStorageBuffer& buffer)
{
    TMemoryStream stream;
    buffer.WriteTo(stream);
    return stream.Bytes();
}

// The chunks of a sequence; a cut chunk at the end stays as an empty chunk and is ignored by the
// fixed-size readers.
void readChunks(const QByteArray& bytes, TStorageBuffer* buffer)
{
    TMemoryStream stream(bytes);
    buffer->ReadFrom(stream);
}

QString textOf(const TStorageChunk* chunk) { return cp1251::decode(chunk->Bytes()); }

}  // namespace

// The comparison is exact: lower case, an empty array or a single byte all give Other.
TUpdateStatus UpdateStatusOfReply(const QByteArray& twoBytes)
{
    if (twoBytes == "OK") return TUpdateStatus::OK;
    if (twoBytes == "TO") return TUpdateStatus::Timeout;
    if (twoBytes == "ER") return TUpdateStatus::Refused;
    if (twoBytes == "ED") return TUpdateStatus::BadRequest;
    if (twoBytes == "ND") return TUpdateStatus::NoData;
    return TUpdateStatus::Other;
}

QByteArray UpdateStatusLetters(TUpdateStatus status)
{
    switch (status) {
    case TUpdateStatus::OK: return "OK";
    case TUpdateStatus::Timeout: return "TO";
    case TUpdateStatus::Refused: return "ER";
    case TUpdateStatus::BadRequest: return "ED";
    case TUpdateStatus::NoData: return "ND";
    default: return "??";
    }
}

QString UpdateReasonText(TUpdateStatus status)
{
    using namespace updatestring;
    switch (status) {
    case TUpdateStatus::OK: return {};
    case TUpdateStatus::Timeout: return UpdateText(kReasonTimeout);
    case TUpdateStatus::Refused: return UpdateText(kReasonRefused);
    case TUpdateStatus::BadRequest: return UpdateText(kReasonBadRequest);
    case TUpdateStatus::NoData: return UpdateText(kReasonNoData);
    case TUpdateStatus::Other: return UpdateText(kReasonUnknown);
    case TUpdateStatus::SendFailed: return UpdateText(kReasonSendFailed);
    case TUpdateStatus::TooLarge: return UpdateText(kReasonTooLarge);
    case TUpdateStatus::NoSpace: return UpdateText(kReasonNoSpace);
    case TUpdateStatus::TooMany: return UpdateText(kReasonTooMany);
    case TUpdateStatus::Aborted: return UpdateText(kReasonAborted);
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets the
    // compiler warn when a new status gets no text.
    return UpdateText(kReasonUnknown);
}

// Time, system name and version are filled in both modes; only the fields inside the `personal`
// branch depend on the flag. Those left empty here are then dropped by addText and never reach the
// wire.
TUpdateLoginInfo CollectUpdateLoginInfo(bool personal)
{
    TUpdateLoginInfo info;
    info.time = devicetime::nowDevice();
    const auto names = GetWindowsNames();
    info.osName = names->OSName();
    if (personal) {
        info.hostAddress = names->HostAddress();
        info.workgroup = names->WorkgroupName();
        info.computer = names->ComputerName();
        info.user = names->UserName();
        info.programPath = QCoreApplication::applicationFilePath();
    }
    const auto version = GetSystemVersion();
    info.version = version->ProductVersion() + "#" + version->FileVersion();
    return info;
}

// The order of these calls is the order on the wire. With all texts empty only the time chunk
// remains: 4 bytes of id, 4 of size and 4 of value, 12 in all.
QByteArray EncodeUpdateLoginChunks(const TUpdateLoginInfo& info)
{
    using namespace updateproto;
    TStorageBuffer buffer;
    addU32(buffer, kLoginTime, info.time);
    addText(buffer, kLoginOSName, info.osName);
    addText(buffer, kLoginHostAddress, info.hostAddress);
    addText(buffer, kLoginWorkgroup, info.workgroup);
    addText(buffer, kLoginComputer, info.computer);
    addText(buffer, kLoginUser, info.user);
    addText(buffer, kLoginProgramPath, info.programPath);
    addText(buffer, kLoginVersion, info.version);
    return bytesOf(buffer);
}

// Accepts the chunks in any order and skips unknown ids, so a sender may add new ones. A field
// whose chunk is absent keeps its default, and a later chunk with the same id overwrites an
// earlier one.
TUpdateLoginInfo DecodeUpdateLoginChunks(const QByteArray& chunks)
{
    using namespace updateproto;
    TStorageBuffer buffer;
    readChunks(chunks, &buffer);
    TUpdateLoginInfo info;
    for (int i = 0; i < buffer.Chunks.Count(); ++i) {
        const TStorageChunk* c = buffer.Chunks.Get(i);
        switch (c->Id) {
        case kLoginTime:
            // A time chunk that does not yield a four-byte value leaves the time at 0 instead of
            // failing the whole login.
            if (auto v = storage::FixedValue(c, 4)) info.time = std::uint32_t(*v);
            break;
        case kLoginOSName: info.osName = textOf(c); break;
        case kLoginHostAddress: info.hostAddress = textOf(c); break;
        case kLoginWorkgroup: info.workgroup = textOf(c); break;
        case kLoginComputer: info.computer = textOf(c); break;
        case kLoginUser: info.user = textOf(c); break;
        case kLoginProgramPath: info.programPath = textOf(c); break;
        case kLoginVersion: info.version = textOf(c); break;
        default: break;
        }
    }
    return info;
}

QByteArray EncodeUpdateLogin(const TUpdateLoginInfo& info)
{
    // The chunks follow the command directly, with no total length between them.
    return commandBytes(updateproto::kCmdLogin) + EncodeUpdateLoginChunks(info);
}

QByteArray EncodeUpdateCount() { return commandBytes(updateproto::kCmdCount); }

// Takes a position in the server's list, not an identifier. Index 5 gives 03 00 00 00 05 00 00 00.
QByteArray EncodeUpdateDescribe(std::uint32_t index)
{
    return commandBytes(updateproto::kCmdDescribe) + u32Bytes(index);
}

// Takes the identifier from a decoded description, not its position. Identifier 258 gives 04 00 00
// 00 02 01 00 00.
QByteArray EncodeUpdateFetch(std::uint32_t identifier)
{
    return commandBytes(updateproto::kCmdFetch) + u32Bytes(identifier);
}

std::optional<TUpdatePackage> DecodeUpdateDescription(const QByteArray& chunks)
{
    using namespace updateproto;
    TStorageBuffer buffer;
    readChunks(chunks, &buffer);
    TUpdatePackage package;
    // A separate flag is needed because 0 is also the default of `id`: a package really numbered 0
    // must be told from one without an identifier.
    bool hasId = false;
    for (int i = 0; i < buffer.Chunks.Count(); ++i) {
        const TStorageChunk* c = buffer.Chunks.Get(i);
        switch (c->Id) {
        case kDescId:
            if (auto v = storage::FixedValue(c, 4)) {
                package.id = std::uint32_t(*v);
                hasId = true;
            }
            break;
        case kDescFileName: package.fileName = textOf(c); break;
        case kDescTitle: package.title = textOf(c); break;
        case kDescVersion: package.version = textOf(c); break;
        case kDescSize:
            // A missing or malformed size leaves 0 and the package is still accepted; only the
            // identifier is required.
            if (auto v = storage::FixedValue(c, 4)) package.size = std::uint32_t(*v);
            break;
        default: break;
        }
    }
    if (!hasId) return std::nullopt;
    return package;
}

// The identifier chunk is always written, even for 0, so DecodeUpdateDescription accepts the
// result. A package without texts takes 24 bytes, two chunks of 12.
QByteArray EncodeUpdateDescription(const TUpdatePackage& package)
{
    using namespace updateproto;
    TStorageBuffer buffer;
    addU32(buffer, kDescId, package.id);
    addText(buffer, kDescFileName, package.fileName);
    addText(buffer, kDescTitle, package.title);
    addText(buffer, kDescVersion, package.version);
    addU32(buffer, kDescSize, package.size);
    return bytesOf(buffer);
}

bool TUpdatePackageList::Add(const TUpdatePackage& package)
{
    // The first package with an identifier wins; a repeat does not update its title, version or
    // size.
    if (Find(package.id)) return false;
    // Growing the vector can move its elements, so pointers from Find and references from At must
    // not be kept across an Add.
    m_items.push_back(package);
    return true;
}

// Searches linearly and returns a pointer into the list's own storage, or null when the identifier
// is not listed. Clear also invalidates it.
const TUpdatePackage* TUpdatePackageList::Find(std::uint32_t id) const
{
    for (const TUpdatePackage& p : m_items)
        if (p.id == id) return &p;
    return nullptr;
}
