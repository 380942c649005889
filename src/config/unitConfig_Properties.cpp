/*
 * Moves values between an object's Qt properties and configuration nodes. AddTo and Assign both
 * walk Published and branch on KindOf, so a property is written and read by the same
 * classification. On reading, the value is first brought to text by ValueText and then converted
 * for the property's type, which lets a quoted and an unquoted form of the same value have the
 * same effect.
 */
#include "unitConfig_Properties.h"

#include "unitConfig_JSON.h"
#include "unitConfig_JSONPrinter.h"

#include <QLocale>
#include <QMetaEnum>

namespace configprops {

std::vector<QMetaProperty> Published(const QObject& item)
{
    std::vector<QMetaProperty> out;
    const QMetaObject* mo = item.metaObject();
    // Qt numbers inherited properties first, so starting at QObject's own count leaves out just
    // those. Properties that cannot be both read and written are dropped.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isReadable() && p.isWritable()) out.push_back(p);
    }
    return out;
}

TPropertyKind KindOf(const QMetaProperty& p)
{
    // Tested before the switch because an enumeration has a type id of its own and would end as
    // Other.
    if (p.isEnumType() && !p.isFlagType()) return TPropertyKind::Enumeration;
    switch (p.metaType().id()) {
    case QMetaType::Bool: return TPropertyKind::Boolean;
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        return TPropertyKind::Integer;
    case QMetaType::Float: case QMetaType::Double: return TPropertyKind::Float;
    case QMetaType::QString: return TPropertyKind::String;
    default: return TPropertyKind::Other;
    }
}

// Floating-point values go through the printer's FloatText, so the text has "." and at most 15
// significant digits.
QString ValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float: case QMetaType::Double:
        return QString::fromLatin1(TJSONPrinter::FloatText(value.toDouble()));
    default: return value.toString();
    }
}

namespace {

// Parses at 64 bits, signed or unsigned as the property is, then narrows to the property's type
// and compares. 70000 for a 16-bit property cannot come back as 70000, so it is set to 0. Text
// with a fraction, such as "2.5", is no integer and gives 0 too.
QVariant integerFrom(const QMetaProperty& p, const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    switch (p.metaType().id()) {
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = t.toULongLong(&ok);
        QVariant out(ok ? v : 0ull);
        out.convert(p.metaType());
        // A value beyond the property's width does not convert: 0 as for any failed text.
        if (ok && out.toULongLong() != v) out = QVariant(0ull), out.convert(p.metaType());
        return out;
    }
    default: {
        const qlonglong v = t.toLongLong(&ok);
        QVariant out(ok ? v : 0ll);
        out.convert(p.metaType());
        if (ok && out.toLongLong() != v) out = QVariant(0ll), out.convert(p.metaType());
        return out;
    }
    }
}

// A value that is already floating-point is used directly and so escapes the rounding of its text
// to 15 digits. Other values are read with "." first and then by the system's locale, which
// accepts "2,5" where the comma is the decimal mark.
double floatFrom(const QVariant& value, const QString& text)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) return value.toDouble();
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);  // "." always
    if (!ok) v = QLocale::system().toDouble(text.trimmed(), &ok);
    return ok ? v : 0.0;
}

}  // namespace

bool Assign(QObject& item, const QString& name, const QVariant& value)
{
    for (const QMetaProperty& p : Published(item)) {
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString text = ValueText(value);
        switch (KindOf(p)) {
        case TPropertyKind::Integer: return p.write(&item, integerFrom(p, text));
        case TPropertyKind::Boolean:
            // Only the word True, in either case, sets true; "1" and "yes" give false.
            return p.write(&item, QVariant(text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0));
        case TPropertyKind::Enumeration: {
            const QMetaEnum e = p.enumerator();
            // Starts from the first key's value, which stays when no key matches the text. Keys
            // are matched by name, so a number written as text does not select a value.
            int v = e.keyCount() > 0 ? e.value(0) : 0;
            for (int k = 0; k < e.keyCount(); ++k)
                if (QString::fromLatin1(e.key(k)).compare(text.trimmed(), Qt::CaseInsensitive) == 0) v = e.value(k);
            // The plain int is converted to the property's enumeration type before the write.
            QVariant out(v);
            out.convert(p.metaType());
            return p.write(&item, out);
        }
        case TPropertyKind::Float: return p.write(&item, QVariant(floatFrom(value, text)));
        case TPropertyKind::String: return p.write(&item, QVariant(text));
        case TPropertyKind::Other: return false;
        }
    }
    return false;
}

// Properties of kind Other are left out of the object, just as Assign refuses them.
void AddTo(const QObject& item, TJSONobject& object)
{
    for (const QMetaProperty& p : Published(item)) {
        const QString name = QString::fromLatin1(p.name());
        const QVariant v = p.read(&item);
        switch (KindOf(p)) {
        case TPropertyKind::Integer: object.AddInteger(name, v.toLongLong()); break;
        // Booleans go out as the strings "True" and "False", not as Boolean nodes; Assign compares
        // text and so accepts both.
        case TPropertyKind::Boolean: object.AddString(name, v.toBool() ? "True" : "False"); break;
        case TPropertyKind::Enumeration: {
            const QMetaEnum e = p.enumerator();
            // A value without a key gives an empty name, which Assign reads as the first
            // enumeration value.
            object.AddString(name, QString::fromLatin1(e.valueToKey(v.toInt())));
            break;
        }
        case TPropertyKind::Float: object.AddFloat(name, v.toDouble()); break;
        case TPropertyKind::String: object.AddString(name, v.toString()); break;
        case TPropertyKind::Other: break;
        }
    }
}

}  // namespace configprops
