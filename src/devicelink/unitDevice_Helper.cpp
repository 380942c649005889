/*
 * Copies, clones and stores connection points. Each Clone creates an object of its own class and
 * fills it through that class's CopyFrom. Plain and COM points copy field by field through
 * CopyBase, while a USB point is assigned whole and accepts only another USB point. The list owns
 * its points and lends raw pointers to them.
 */
#include "unitDevice_Helper.h"

#include "unitDeviceLink_Results.h"

#include <algorithm>

// A field added to the base class must be added here too, or plain and COM copies lose it; the USB
// assignment picks it up by itself.
void TDeviceSocketParam::CopyBase(const TDeviceSocketParam& s)
{
    name = s.name;
    serial = s.serial;
    selected = s.selected;
    path = s.path;
    linkClass = s.linkClass;
    connectionKind = s.connectionKind;
    repeater = s.repeater;
    expectedTypeCode = s.expectedTypeCode;
}

void TDeviceSocketParam::CopyFrom(const TDeviceSocketParam& source)
{
    CopyBase(source);
}

std::unique_ptr<TDeviceSocketParam> TDeviceSocketParam::Clone() const
{
    std::unique_ptr<TDeviceSocketParam> p(new TDeviceSocketParam);
    p->CopyFrom(*this);
    return p;
}

TDeviceSocketParamUSB::TDeviceSocketParamUSB()
{
    name = QStringLiteral("USB");
    linkClass = kLinkClassUSB;
    connectionKind = ckUSB;
}

void TDeviceSocketParamUSB::CopyFrom(const TDeviceSocketParam& source)
{
    const auto* s = dynamic_cast<const TDeviceSocketParamUSB*>(&source);
    // Raised before any field changes, so a refused copy leaves this point as it was.
    if (!s) throw EDeviceLink("TConnectionItemUSB.CopyFrom unknown source");
    if (s == this) return;
    *this = *s;
}

std::unique_ptr<TDeviceSocketParam> TDeviceSocketParamUSB::Clone() const
{
    auto p = std::make_unique<TDeviceSocketParamUSB>();
    p->CopyFrom(*this);
    return p;
}

void TDeviceSocketParamCOM::CopyFrom(const TDeviceSocketParam& source)
{
    CopyBase(source);
    // From any other class of source the port number keeps its old value.
    if (const auto* s = dynamic_cast<const TDeviceSocketParamCOM*>(&source)) portNumber = s->portNumber;
}

std::unique_ptr<TDeviceSocketParam> TDeviceSocketParamCOM::Clone() const
{
    auto p = std::make_unique<TDeviceSocketParamCOM>();
    p->CopyFrom(*this);
    return p;
}

void TDeviceSocketParamList::Add(std::unique_ptr<TDeviceSocketParam> point)
{
    // A null point is dropped, which lets Sort dereference every item unchecked.
    if (point) m_items.push_back(std::move(point));
}

TDeviceSocketParam* TDeviceSocketParamList::Item(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    // The list keeps ownership. Swap and Sort move only the owning pointers, so the address stays
    // good while the index may change; Clear ends its life.
    return m_items[size_t(index)].get();
}

void TDeviceSocketParamList::Swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void TDeviceSocketParamList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}
