#pragma once
// TName: the names of a thing (a model, a gauge, a sensor): Name, ShortName, a third string and a
// Description.
#include <QString>

struct TName {
    QString Name;
    QString ShortName;
    QString Third;
    QString Description;

    bool operator==(const TName&) const = default;
};
