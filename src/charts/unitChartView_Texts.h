#pragma once
// The chart window's texts go through the locale service, as every text of the program does; the
// Russian text is the key.
#include "unitCore_SystemLocale.h"

#include <QString>

inline QString ChartViewText(const char* text)
{
    const QString s = QString::fromUtf8(text);
    auto locale = GetSystemLocale();
    return locale ? locale->Translate(s) : s;
}
