// What an update server sends, from arbitrary bytes: a reply's status, a package description and a
// login's workstation chunks (the server's side). Nothing may crash or read past the reply, and what
// was decoded encodes and decodes back to the same values; the package list keeps one row an
// identifier.
#include "unitUpdate_Protocol.h"

#include <cstdint>
#include <cstdlib>

namespace {
bool sameLogin(const TUpdateLoginInfo& a, const TUpdateLoginInfo& b)
{
    return a.time == b.time && a.osName == b.osName && a.hostAddress == b.hostAddress && a.workgroup == b.workgroup &&
           a.computer == b.computer && a.user == b.user && a.programPath == b.programPath && a.version == b.version;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TUpdateStatus status = UpdateStatusOfReply(bytes.left(2));
    if (status == TUpdateStatus::OK && bytes.left(2) != "OK") std::abort();
    if (UpdateStatusLetters(status) != "??" && UpdateStatusOfReply(UpdateStatusLetters(status)) != status) std::abort();
    (void)UpdateReasonText(status);

    static TUpdatePackageList list;
    if (list.Count() > 1000) list.Clear();
    if (const auto package = DecodeUpdateDescription(bytes)) {
        const auto back = DecodeUpdateDescription(EncodeUpdateDescription(*package));
        if (!back || !(*back == *package)) std::abort();
        const bool known = list.Find(package->id) != nullptr;
        if (list.Add(*package) == known) std::abort();
        if (!list.Find(package->id)) std::abort();
    }

    const TUpdateLoginInfo login = DecodeUpdateLoginChunks(bytes);
    if (!sameLogin(DecodeUpdateLoginChunks(EncodeUpdateLoginChunks(login)), login)) std::abort();
    return 0;
}
