/*
 * Builds, changes and searches a tree of JSON nodes. Factories make scalar nodes; containers take
 * them over through adopt, which sets parent and name, and Path later climbs those parent links.
 * An object holds the same members in three places, the node vector, the name list and the hash
 * buckets, tied together by index, so whatever adds or clears members must treat all three alike.
 * Calls that do not fit a node's kind end in a TJSONError.
 */
#include "unitConfig_JSON.h"

#include <QMetaType>

// The text is kept twice: as a standard string for what() and as the QString that message()
// returns unconverted.
TJSONError::TJSONError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Being noreturn lets methods with a result, such as Count or Item of a scalar, consist of this
// call alone.
[[noreturn]] void raise(const QString& message) { throw TJSONError(message); }

const char* const kNotArrayCount = "TJSONbase is not an array and does not have Count property";
const char* const kNotArrayIndex = "TJSONbase is not an array and does not support indexes";
const char* const kNoValue = "TJSONlist does not have a value by itself - it is an indexed array";
const char* const kEmptyIndex = "Associative arrays do not support empty index";

QString outside(int index, int count)
{
    return QStringLiteral("Index (%1) is outside the array (%2)").arg(index).arg(count);
}

}  // namespace

// ---- TJSONbase ----------------------------------------------------------------------------------

std::unique_ptr<TJSONbase> TJSONbase::MakeNull() { return std::make_unique<TJSONbase>(); }

std::unique_ptr<TJSONbase> TJSONbase::MakeBoolean(bool value)
{
    auto n = std::make_unique<TJSONbase>();
    n->m_kind = jkBoolean;
    n->m_value = value;
    return n;
}

std::unique_ptr<TJSONbase> TJSONbase::MakeInteger(qint64 value)
{
    auto n = std::make_unique<TJSONbase>();
    n->m_kind = jkInteger;
    n->m_value = value;
    return n;
}

std::unique_ptr<TJSONbase> TJSONbase::MakeParsedInteger(qint64 value)
{
    auto n = MakeInteger(value);
    // 2147483647 stays jkInteger and 2147483648 becomes jkLongInteger; a negative value stays
    // jkInteger however large its magnitude. The stored value is a qint64 in both cases.
    if (value > 0x7FFFFFFFLL) n->m_kind = jkLongInteger;
    return n;
}

std::unique_ptr<TJSONbase> TJSONbase::MakeFloat(double value)
{
    auto n = std::make_unique<TJSONbase>();
    n->m_kind = jkFloat;
    n->m_value = value;
    return n;
}

std::unique_ptr<TJSONbase> TJSONbase::MakeString(const QString& value)
{
    auto n = std::make_unique<TJSONbase>();
    n->m_kind = jkString;
    n->m_value = value;
    return n;
}

QString TJSONbase::Path() const
{
    QStringList names;
    for (const TJSONbase* n = this; n; n = n->m_parent) names.prepend(n->m_name);
    QString path = names.join('.');
    // An unnamed root leaves an empty first name: "", "Main" and "Width" join to ".Main.Width",
    // and skipping one dot gives "Main.Width".
    qsizetype lead = 0;
    while (lead < path.size() && path.at(lead) == '.') ++lead;
    return path.mid(lead);
}

QVariant TJSONbase::Value() const { return m_value; }

void TJSONbase::SetValue(const QVariant& value)
{
    // Pointers to QObject subclasses have type ids of their own, so the flag is tested rather than
    // the id. It comes before the null test because a variant with a null pointer counts as null
    // and would otherwise turn the node into jkNull.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        raise(QStringLiteral("Only TJSONlist or TJSONobject object can be assigned to TJSONbase"));
    if (!value.isValid() || value.isNull()) {
        m_kind = jkNull;
        m_value = QVariant();
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        m_kind = jkBoolean;
        m_value = value.toBool();
        return;
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        // Each integer width ends as a qint64 under jkInteger, even a value that MakeParsedInteger
        // would mark jkLongInteger.
        m_kind = jkInteger;
        m_value = value.toLongLong();
        return;
    case QMetaType::Float: case QMetaType::Double:
        m_kind = jkFloat;
        m_value = value.toDouble();
        return;
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar:
        m_kind = jkString;
        m_value = value.toString();
        return;
    case QMetaType::QObjectStar: case QMetaType::VoidStar:
        raise(QStringLiteral("Only TJSONlist or TJSONobject object can be assigned to TJSONbase"));
    default:
        raise(QStringLiteral("Invalid data type assigned to TJSONbase"));
    }
}

int TJSONbase::Count() const { raise(QString::fromLatin1(kNotArrayCount)); }

TJSONbase* TJSONbase::Item(int) const { raise(QString::fromLatin1(kNotArrayIndex)); }

// The cast rests on the kind: jkList is set only in the TJSONlist constructor, and a container's
// SetValue raises, so the kind cannot change afterwards. AsObject relies on jkObject in the same
// way.
TJSONlist* TJSONbase::AsList() { return m_kind == jkList ? static_cast<TJSONlist*>(this) : nullptr; }

TJSONobject* TJSONbase::AsObject() { return m_kind == jkObject ? static_cast<TJSONobject*>(this) : nullptr; }

// ---- TJSONarray ---------------------------------------------------------------------------------

TJSONarray::TJSONarray() { m_items.reserve(8); }

QVariant TJSONarray::Value() const { raise(QString::fromLatin1(kNoValue)); }

void TJSONarray::SetValue(const QVariant&) { raise(QString::fromLatin1(kNoValue)); }

TJSONbase* TJSONarray::Item(int index) const
{
    // Out of range gives null here, whereas TJSONlist::SetItem and TJSONobject::Name raise for the
    // same index.
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

void TJSONarray::Clear() { m_items.clear(); }

void TJSONarray::Enumerate(const TJSONEnumerator& callback) const
{
    bool stop = false;
    // The stop flag is tested before the next element, so the element whose callback sets it is
    // still the last one visited.
    for (int i = 0; i < Count() && !stop; ++i) callback(keyOf(i), m_items[static_cast<size_t>(i)].get(), stop);
}

TJSONbase* TJSONarray::adopt(std::unique_ptr<TJSONbase> node, const QString& name)
{
    // A missing node is replaced so that the vector holds no null pointers; code that walks the
    // children dereferences them without a test.
    if (!node) node = MakeNull();
    node->m_parent = this;
    node->m_name = name;
    m_items.push_back(std::move(node));
    // The container keeps ownership. The returned pointer outlives growth of the vector, which
    // moves the owning pointers and not the nodes, but ends when the node is replaced or cleared.
    return m_items.back().get();
}

// ---- TJSONlist ----------------------------------------------------------------------------------

TJSONlist::TJSONlist() { m_kind = jkList; }

QString TJSONlist::keyOf(int index) const { return QString::number(index); }

void TJSONlist::SetItem(int index, std::unique_ptr<TJSONbase> node)
{
    if (index < 0 || index >= Count()) raise(outside(index, Count()));
    if (!node) node = MakeNull();
    node->m_parent = this;
    node->m_name = QStringLiteral("ARR#") + QString::number(index);
    m_items[static_cast<size_t>(index)] = std::move(node);
}

TJSONbase* TJSONlist::AddBoolean(bool value) { return Add(MakeBoolean(value)); }
TJSONbase* TJSONlist::AddInteger(qint64 value) { return Add(MakeInteger(value)); }
TJSONbase* TJSONlist::AddFloat(double value) { return Add(MakeFloat(value)); }
TJSONbase* TJSONlist::AddString(const QString& value) { return Add(MakeString(value)); }

TJSONbase* TJSONlist::Add(std::unique_ptr<TJSONbase> node)
{
    // Count() is read before the append, so the number in the name equals the index the node
    // receives: the third element is ARR#2.
    return adopt(std::move(node), QStringLiteral("ARR#") + QString::number(Count()));
}

TJSONbase* TJSONlist::Field(const QString&) const
{
    raise(QStringLiteral("TJSONlist use only integer indexes - not String"));
}

// ---- TJSONobject --------------------------------------------------------------------------------

TJSONobject::TJSONobject() { m_kind = jkObject; }

QString TJSONobject::keyOf(int index) const { return m_names.at(index); }

std::uint64_t TJSONobject::hashOf(const QString& name)
{
    // FNV-1a over the UTF-16 code units: names are compared with case, so no folding here.
    std::uint64_t h = 14695981039346656037ull;
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

int TJSONobject::indexOf(const QString& name) const
{
    const std::uint64_t h = hashOf(name);
    // The mask picks a bucket from the low seven bits and works only while kBuckets is a power of
    // two.
    const auto& bucket = m_buckets[h & (kBuckets - 1)];
    // Entries are pushed in member order, so searching backwards finds the later of two equal
    // names: with "A" at indexes 0 and 3 the result is 3. Comparing the full hash first spares
    // most string comparisons within a bucket.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        if (it->hash == h && it->name == name) return it->index;
    return -1;
}

TJSONbase* TJSONobject::Field(const QString& name) const
{
    if (name.isEmpty()) raise(QString::fromLatin1(kEmptyIndex));
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_items[static_cast<size_t>(i)].get();
}

TJSONbase* TJSONobject::Put(const QString& name, std::unique_ptr<TJSONbase> node)
{
    if (name.isEmpty()) raise(QString::fromLatin1(kEmptyIndex));
    const int i = indexOf(name);
    if (i < 0) return Add(name, std::move(node));
    if (!node) node = MakeNull();
    node->m_parent = this;
    node->m_name = name;
    // The new node takes the old one's index and name, so the name list and the bucket entry
    // remain right without a change. If the name occurs twice, only the later member is replaced.
    m_items[static_cast<size_t>(i)] = std::move(node);
    return m_items[static_cast<size_t>(i)].get();
}

TJSONbase* TJSONobject::AddBoolean(const QString& name, bool value) { return Add(name, MakeBoolean(value)); }
TJSONbase* TJSONobject::AddInteger(const QString& name, qint64 value) { return Add(name, MakeInteger(value)); }
TJSONbase* TJSONobject::AddFloat(const QString& name, double value) { return Add(name, MakeFloat(value)); }
TJSONbase* TJSONobject::AddString(const QString& name, const QString& value) { return Add(name, MakeString(value)); }

TJSONbase* TJSONobject::Add(const QString& name, std::unique_ptr<TJSONbase> node)
{
    if (name.isEmpty()) raise(QString::fromLatin1(kEmptyIndex));
    const std::uint64_t h = hashOf(name);
    // The entry must be made before adopt appends the node, since Count() is at this point the
    // index the node will get.
    m_buckets[h & (kBuckets - 1)].push_back(Entry{h, Count(), name});
    m_names.append(name);
    return adopt(std::move(node), name);
}

QString TJSONobject::Name(int index) const
{
    if (index < 0 || index >= Count()) raise(outside(index, Count()));
    return m_names.at(index);
}

void TJSONobject::Clear()
{
    // All three stores are emptied together: a bucket entry left behind would make Field index
    // into a vector that no longer has that element.
    TJSONarray::Clear();
    m_names.clear();
    for (auto& b : m_buckets) b.clear();
}
