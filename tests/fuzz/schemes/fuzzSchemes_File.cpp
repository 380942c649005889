// The scheme file of the library over arbitrary content, read as a wellhead and as a downhole
// scheme: loading never fails on the content, the tasks check and estimate without undefined
// arithmetic, and a loaded scheme saves and loads back to the same identity and task records.
#include "../fuzzScratch.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Results.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
void place(TEDeviceZORVSheme& s, const QString& dir, const QString& name)
{
    s.Folder = dir;
    s.FileName = name;
    s.Extension = QStringLiteral("vl.escf");
}

void check(std::unique_ptr<TEDeviceZORVSheme> read, std::unique_ptr<TEDeviceZORVSheme> back, const QString& dir)
{
    place(*read, dir, QStringLiteral("IN"));
    const int code = read->Load();
    if (code == shemecode::kWrongKind) return;
    if (code != shemecode::kOk) std::abort();
    for (int i = 0; i < read->Queries().Count(); ++i) {
        TEDeviceZORVQuery* q = read->Task(i);
        if (!q) std::abort();
        (void)q->Validate(querygroup::kAll);
        (void)q->Encode();
    }
    (void)read->MeasureCountEstimate();
    (void)read->RemainingDaysEstimate(0xFFFFFFFFu);
    (void)read->RemainingDaysEstimate(0);

    read->Folder = dir;
    read->FileName = QStringLiteral("OUT");
    QFile::remove(read->FullPath());
    if (read->Save() != shemecode::kOk) std::abort();
    place(*back, dir, QStringLiteral("OUT"));
    if (back->Load() != shemecode::kOk) std::abort();
    if (back->Name != read->Name || back->Description != read->Description || back->CreateTime != read->CreateTime) std::abort();
    if (back->Queries().Count() != read->Queries().Count()) std::abort();
    for (int i = 0; i < read->Queries().Count(); ++i)
        if (!(back->Task(i)->Record.Params == read->Task(i)->Record.Params) || !(back->Task(i)->Record.Begin == read->Task(i)->Record.Begin) ||
            !(back->Task(i)->Record.End == read->Task(i)->Record.End))
            std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString dir = fuzzscratch::Folder("fuzz_scheme_file");
    if (!fuzzscratch::Write(dir + QStringLiteral("/IN.VL.ESCF"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
    check(std::make_unique<TEDeviceZORV_U_Sheme>(), std::make_unique<TEDeviceZORV_U_Sheme>(), dir);
    check(std::make_unique<TEDeviceZORV_G_Sheme>(), std::make_unique<TEDeviceZORV_G_Sheme>(), dir);
    return 0;
}
