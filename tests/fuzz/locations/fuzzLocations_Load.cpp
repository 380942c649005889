// The object location files (area, brush, pore) over arbitrary content: the input is the three
// files one after the other, split at the first two form feeds. Loading never fails on the content,
// every location sits under a parent of the level above, and the files loading wrote back load to
// the same tree.
#include "../fuzzScratch.h"
#include "unitLocation_Services.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {
void dump(const TLocation& node, QStringList& out)
{
    for (const auto& c : node.Children()) {
        if (c->Level() != node.Level() + 1 || c->Parent() != &node || c->Item.GUID.isNull()) std::abort();
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(c->Level()).arg(c->Item.ID).arg(c->Item.GUID.toString(), c->Item.Caption, c->Item.Description);
        dump(*c, out);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString dir = fuzzscratch::Folder("fuzz_locations");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> files = bytes.split('\f');
    const char* names[] = {"area.vl.lobj", "brush.vl.lobj", "pore.vl.lobj"};
    for (int i = 0; i < 3; ++i) {
        // The rest after the second form feed stays with the well file.
        QByteArray content = i < files.size() ? files[i] : QByteArray();
        for (qsizetype j = 3; i == 2 && j < files.size(); ++j) content += '\f' + files[j];
        if (!fuzzscratch::Write(QDir(dir).filePath(QString::fromLatin1(names[i])), content)) return 0;
    }
    auto first = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    if (!first->Load()) std::abort();
    QStringList tree;
    dump(first->Store().Root(), tree);
    auto again = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    if (!again->Load()) std::abort();
    QStringList back;
    dump(again->Store().Root(), back);
    if (back != tree) std::abort();
    return 0;
}
