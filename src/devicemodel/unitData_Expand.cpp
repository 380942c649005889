/*
 * Builds and owns the nodes of the value tree. The Add methods each fill in a fresh item and hand
 * it to Append, which links it to the owner of the list and takes ownership, so the pointer they
 * return is borrowed. An item has its own child list from construction on, and a deeper level is
 * made by calling the same methods on Children().
 */
#include "unitData_Expand.h"

#include <stdexcept>

// Constructor and destructor are defined here because the header only forward-declares
// TDataInfoList before this class, and the unique_ptr needs the complete type to create and delete
// it.
TDataInfoItem::TDataInfoItem() : m_children(std::make_unique<TDataInfoList>(this)) {}
TDataInfoItem::~TDataInfoItem() = default;

void TDataInfoItem::MarkEdited(std::int32_t number, const QString& text)
{
    edited = true;
    editedNumber = number;
    editedText = text;
}

QString TDataInfoItem::EditedText() const
{
    if (!edited) return {};
    return editedText.isEmpty() ? caption : editedText;
}

QString TDataInfoItem::ComputedText() const
{
    // The kind is not checked, so an item of another kind without a getter also gives the
    // placeholder.
    return getter ? getter(context) : QStringLiteral("--- obj");
}

TDataInfoItem* TDataInfoList::Append(std::unique_ptr<TDataInfoItem> item)
{
    item->parent = m_owner;
    // Decided once, on adding: a caption of exactly "-" makes a separator, "--" does not, and a
    // later change of caption leaves the flag as it was.
    item->separator = item->caption == QLatin1String("-");
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TDataInfoItem* TDataInfoList::AddLayout(std::int32_t id, const QString& caption, std::uint8_t flag, std::int32_t width)
{
    auto item = std::make_unique<TDataInfoItem>();
    item->id = id;
    item->caption = caption;
    item->flag = flag;
    item->width = width;
    item->value = 0;
    item->original = item->value;
    return Append(std::move(item));
}

TDataInfoItem* TDataInfoList::AddValue(std::int32_t id, const QString& caption, const QVariant& value, std::int32_t kind)
{
    auto item = std::make_unique<TDataInfoItem>();
    item->id = id;
    item->caption = caption;
    item->value = value;
    item->original = value;
    item->kind = kind;
    return Append(std::move(item));
}

TDataInfoItem* TDataInfoList::AddBound(std::int32_t id, const QString& caption, void* object, TDataInfoItem::BoundKind boundKind)
{
    auto item = std::make_unique<TDataInfoItem>();
    item->id = id;
    item->caption = caption;
    item->kind = TDataInfoItem::kBound;
    item->bound = object;
    // A null object still gives an item of kind kBound, but with BoundKind::None, so check
    // boundKind before using bound.
    item->boundKind = object ? boundKind : TDataInfoItem::BoundKind::None;
    return Append(std::move(item));
}

TDataInfoItem* TDataInfoList::AddComputed(std::int32_t id, const QString& caption, TDataInfoItem::Getter getter, void* context)
{
    auto item = std::make_unique<TDataInfoItem>();
    item->id = id;
    item->caption = caption;
    item->kind = TDataInfoItem::kComputed;
    item->getter = std::move(getter);
    item->context = context;
    return Append(std::move(item));
}

TDataInfoItem* TDataInfoList::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range(QStringLiteral("TDataInfoList.Get On Index=%1 with Count=%2").arg(index).arg(Count()).toStdString());
    return m_items[size_t(index)].get();
}

// Each popped item takes its whole subtree with it, so pointers returned earlier by the Add
// methods or Item() must not be used afterwards.
void TDataInfoList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}
