/*
 * Gives scheme tasks a random identity and a position looked up through their owner, and merges
 * failed rules into one result.
 */
#include "unitEmbedded_Sheme_Query.h"

#include "unitEmbedded_Sheme.h"

#include <QUuid>

#include <algorithm>

void TQueryValidation::Fail(int ruleSeverity, const QString& message)
{
    messages.append(message);
    // Clean is 0, below a warning's 1, so a plain minimum would lose the first warning.
    if (severity == kClean) severity = ruleSeverity;
    else severity = std::min(severity, ruleSeverity);
}

TEmbeddedQuery::TEmbeddedQuery() : m_guid(shemeguid::Fresh()) {}

int TEmbeddedQuery::Number() const
{
    if (!m_owner) return -1;
    return m_owner->Queries().NumberOf(this);
}

namespace shemeguid {

TEGUID Fresh()
{
    const QUuid u = QUuid::createUuid();
    return TEGUID(u.data1, u.data2, u.data3,
                  {u.data4[0], u.data4[1], u.data4[2], u.data4[3], u.data4[4], u.data4[5], u.data4[6], u.data4[7]});
}

}  // namespace shemeguid
