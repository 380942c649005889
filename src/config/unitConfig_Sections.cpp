/*
 * Backs the organization section with one process-wide binding that redirects reads and writes, or
 * with the section's own array where no accessor is set. The view and main sections build their
 * child items in their constructors, passing themselves as parent.
 */
#include "unitConfig_Sections.h"

namespace {
TOrganizationBinding& binding()
{
    static TOrganizationBinding b;
    return b;
}
}  // namespace

void TConfigItemOrganization::SetBinding(TOrganizationBinding b) { binding() = std::move(b); }

QString TConfigItemOrganization::get(int field) const
{
    // The getter and setter are tested separately, so supply both for a read to return what was
    // written. The fallback array takes fields 0 to 2.
    if (binding().get) return binding().get(field);
    return m_values[field];
}

void TConfigItemOrganization::set(int field, const QString& value)
{
    if (binding().set) binding().set(field, value);
    else m_values[field] = value;
}

TConfigItemDictView::TConfigItemDictView(const QString& name, TConfigItem* parent)
    : TConfigItem(name, parent), m_columns(new TConfigItemColumnsList(QStringLiteral("Columns"), this))
{
}

TConfigItemMeasuresView::TConfigItemMeasuresView(const QString& name, TConfigItem* parent)
    : TConfigItem(name, parent), m_columns(new TConfigItemColumnsList(QStringLiteral("Columns"), this))
{
}

TConfigItemMain::TConfigItemMain(const QString& name, TConfigItem* parent)
    : TConfigItem_FormPlace(name, parent),
      m_dictView(new TConfigItemDictView(QStringLiteral("DictView"), this)),
      m_measuresView(new TConfigItemMeasuresView(QStringLiteral("MeasuresView"), this)),
      m_connectVidget(new TConfigItemConnectVidget(QStringLiteral("ConnectVidget"), this))
{
}
