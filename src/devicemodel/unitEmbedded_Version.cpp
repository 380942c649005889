/*
 * Renders the four numbers in array order, joined by dots.
 */
#include "unitEmbedded_Version.h"

QString TVersion::Text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}
