#pragma once
// The published settings of an item: its Qt properties, inherited ones first and then its own, in
// declaration order (QObject's objectName is not a setting). The reader assigns a value to a
// property by name without regard to case, converting through the value's text; a value that does
// not convert sets the property to 0 (zero, false, the first enumeration value).
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

class TJSONobject;

namespace configprops {

// What the file makes of a property's type.
enum class TPropertyKind { Integer, Enumeration, Boolean, Float, String, Other };

std::vector<QMetaProperty> Published(const QObject& item);
TPropertyKind KindOf(const QMetaProperty& property);

// The value's text as the reader sees it: "" for null, "True"/"False", decimal numbers.
QString ValueText(const QVariant& value);

// Assigns `value` to the property `name` (case ignored). False when the item has no such settable
// property, or its type is not one the file carries.
bool Assign(QObject& item, const QString& name, const QVariant& value);

// Adds every published scalar property of `item` to `object` by its type: integers as integers,
// enumerations and Booleans as the value's name, floating-point numbers, strings.
void AddTo(const QObject& item, TJSONobject& object);

}  // namespace configprops
