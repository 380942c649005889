#pragma once
// The update server's wire protocol: requests, reply statuses and their reasons, the login's
// workstation chunks and the package description. Pure functions over bytes; the connection
// itself is TUpdateRun's.
//
// A request is the command as a 32-bit little-endian integer followed by its arguments; a reply
// starts with a two-letter status. Chunk sequences are the container's chunks without a file
// header: {int32 id, int32 size, bytes}, back to back.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace updateproto {

constexpr std::int32_t kCmdLogin = 1;
constexpr std::int32_t kCmdCount = 2;
constexpr std::int32_t kCmdDescribe = 3;
constexpr std::int32_t kCmdFetch = 4;

// Login chunks, in the order they are sent.
constexpr std::int32_t kLoginTime = 1;
constexpr std::int32_t kLoginOSName = 2;
constexpr std::int32_t kLoginHostAddress = 3;
constexpr std::int32_t kLoginWorkgroup = 4;
constexpr std::int32_t kLoginComputer = 5;
constexpr std::int32_t kLoginUser = 6;
constexpr std::int32_t kLoginProgramPath = 7;
constexpr std::int32_t kLoginVersion = 8;

// Description chunks.
constexpr std::int32_t kDescId = 1;
constexpr std::int32_t kDescFileName = 2;
constexpr std::int32_t kDescTitle = 3;
constexpr std::int32_t kDescVersion = 4;
constexpr std::int32_t kDescSize = 5;

constexpr quint16 kDefaultPort = 7001;
// Every arrival of data restarts this waiting time; when it runs out the reply is missing.
constexpr int kIdleTimeoutMs = 3000;
// Bulk data is taken from the connection in pieces of at most this size.
constexpr qint64 kReadPiece = 1024;
// Limits on what a server may announce, checked before anything is allocated or looped over.
constexpr std::uint32_t kMaxDescriptionSize = 64 * 1024;
constexpr std::uint64_t kDefaultMaxPackageSize = 512ull * 1024 * 1024;
constexpr std::uint32_t kMaxPackageCount = 4096;

}  // namespace updateproto

// Outcome of one request, and the reason the window shows for it.
enum class TUpdateStatus {
    OK,          // "OK"
    Timeout,     // "TO", or no reply within the waiting time
    Refused,     // "ER"
    BadRequest,  // "ED"
    NoData,      // "ND"
    Other,       // any other status
    SendFailed,  // the request could not be sent
    TooLarge,    // an announced size is over its limit
    NoSpace,     // the package would not fit on the disk
    TooMany,     // more packages announced than a list may hold
    Aborted,     // the run was cancelled
};

// The status of a two-byte reply.
TUpdateStatus UpdateStatusOfReply(const QByteArray& twoBytes);
// "Сервер не ответил", "Отказано в доступе", ...; empty for OK.
QString UpdateReasonText(TUpdateStatus status);
// The two letters a server sends for a status ("OK", "TO", "ER", "ED", "ND"), "??" otherwise.
QByteArray UpdateStatusLetters(TUpdateStatus status);

// What the login tells the server about the workstation.
struct TUpdateLoginInfo {
    std::uint32_t time = 0;  // local time, seconds since 2000
    QString osName;
    QString hostAddress;
    QString workgroup;
    QString computer;
    QString user;
    QString programPath;
    QString version;  // ProductVersion + "#" + FileVersion
};

// The login info of this workstation. Without `personal` the address, workgroup, computer, user
// and program path are left empty (they are sent only to the configured server).
TUpdateLoginInfo CollectUpdateLoginInfo(bool personal);

// Requests: the command and its arguments.
QByteArray EncodeUpdateLogin(const TUpdateLoginInfo& info);
QByteArray EncodeUpdateCount();
QByteArray EncodeUpdateDescribe(std::uint32_t index);
QByteArray EncodeUpdateFetch(std::uint32_t identifier);

// The login chunks alone (a text chunk whose text is empty is left out); and back, for the server.
QByteArray EncodeUpdateLoginChunks(const TUpdateLoginInfo& info);
TUpdateLoginInfo DecodeUpdateLoginChunks(const QByteArray& chunks);

// One package the server offers.
struct TUpdatePackage {
    std::uint32_t id = 0;
    QString fileName;
    QString title;
    QString version;
    std::uint32_t size = 0;

    bool operator==(const TUpdatePackage&) const = default;
};

// A description's chunk sequence, and back. A description without an identifier chunk (or with no
// chunks at all) gives nothing.
std::optional<TUpdatePackage> DecodeUpdateDescription(const QByteArray& chunks);
QByteArray EncodeUpdateDescription(const TUpdatePackage& package);

// The package list: one row per identifier.
class TUpdatePackageList {
public:
    // Adds the package unless its identifier is already listed; true when added.
    bool Add(const TUpdatePackage& package);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const TUpdatePackage& At(int index) const { return m_items.at(size_t(index)); }
    const TUpdatePackage* Find(std::uint32_t id) const;
    const std::vector<TUpdatePackage>& Items() const { return m_items; }

private:
    std::vector<TUpdatePackage> m_items;
};
