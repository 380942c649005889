#pragma once
// The owner binding (shop, crew) and the object binding (area, brush, pore) a gauge keeps as
// 32-bit identifiers. The location directory that names them is an area of its own; until it is
// connected, these small sets carry the identifiers the operations read and write, and an optional
// namer turns an identifier into its text.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TLocationSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Item identifiers in their order (owner: shop, crew; object: area, brush, pore).
    std::vector<std::uint32_t> items;
    int Count() const { return int(items.size()); }
};

class TLocationOwnerSet : public TLocationSet {
    Q_OBJECT
public:
    using TLocationSet::TLocationSet;
};

class TLocationObjectSet : public TLocationSet {
    Q_OBJECT
public:
    using TLocationSet::TLocationSet;
};

namespace zorvlocation {
// Which binding item a text is asked for.
enum Item { kShop = 0, kCrew = 1, kArea = 2, kBrush = 3, kPore = 4 };
// Turns an identifier into its text; none installed: the identifier's decimal text.
using Namer = std::function<QString(Item item, std::uint32_t id)>;
void SetNamer(Namer namer);
QString Name(Item item, std::uint32_t id);
}  // namespace zorvlocation
