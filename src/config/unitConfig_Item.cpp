/*
 * Keeps the tree of named settings items and the remembered window placements. A constructor links
 * an item into its parent's child list and the destructor unlinks it, so the raw pointers on both
 * sides stay in step. Structure lists grow on demand through a virtual factory, which lets a
 * columns list hand out column items.
 */
#include "unitConfig_Item.h"

#include <algorithm>

TConfigItem::TConfigItem(const QString& name, TConfigItem* parent) : m_name(name), m_parent(parent)
{
    if (m_parent) m_parent->m_children.push_back(this);
}

TConfigItem::~TConfigItem()
{
    // Each child takes itself out of m_children as it goes.
    while (!m_children.empty()) delete m_children.back();
    // The deleting loop above depends on this removal in the child: without it back() would give
    // the same freed pointer again.
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

QString TConfigItem::Path() const
{
    QString path = m_name;
    for (const TConfigItem* p = m_parent; p; p = p->m_parent) path = p->m_name + '.' + path;
    return path;
}

TConfigItem* TConfigItem::Child(int index) const
{
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

TConfigItem* TConfigItem::ChildNamed(const QString& name) const
{
    for (TConfigItem* c : m_children)
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

TConfigItem* TConfigStruct::Element(int index)
{
    if (index >= 0 && index < ChildCount()) return Child(index);
    // The count is taken before the new item appends itself: with two elements, Element(7) makes
    // ARR#2, which then sits at index 2.
    return CreateElement(QStringLiteral("ARR#") + QString::number(ChildCount()));
}

TConfigItem* TConfigStruct::CreateElement(const QString& name) { return new TConfigItem(name, this); }

TConfigItem* TConfigItemColumnsList::CreateElement(const QString& name) { return new TConfigItemColumn(name, this); }

TConfigItem_FormPlace::TConfigItem_FormPlace(const QString& name, TConfigItem* parent) : TConfigItem(name, parent)
{
    ClearPlacement();
}

void TConfigItem_FormPlace::SetPlace(const QString& text)
{
    if (const auto p = TWindowPlacement::FromText(text)) {
        m_placement = *p;
        m_valid = true;
    }
}

void TConfigItem_FormPlace::ClearPlacement()
{
    m_placement = TWindowPlacement{};
    m_valid = false;
}

std::optional<TWindowPlacement> TConfigItem_FormPlace::Prepare(const TWindowPlacement& current, bool mainSizeable,
                                                               const QRect& screen)
{
    if (!m_valid) {
        m_placement = placement::Initial(current, mainSizeable, screen);
        m_valid = true;
        return m_placement;
    }
    if (m_placement.left < m_placement.right) return m_placement;
    // A record with left 0 and right 0 ends here and stays valid, so later calls also give none
    // until SetPlace, Store or ClearPlacement changes it.
    return std::nullopt;
}

void TConfigItem_FormPlace::Store(const TWindowPlacement& current)
{
    m_placement = current;
    m_valid = true;
}
