/*
 * Combines the current settings, their last known state and the file's state into a new tree.
 * Merge looks up the name of a current member in the other two and calls itself where both current
 * sides hold an object; elsewhere Equal tells whether the member changed, and Clone copies the
 * chosen side. The result holds no node of its inputs.
 */
#include "unitConfig_JSONMerge.h"

namespace jsonmerge {

namespace {

bool isInteger(TJSONKind kind) { return kind == jkInteger || kind == jkLongInteger; }

// Scalars of different kinds pass as alike, so a string may take the place of a number; a list
// matches only a list.
bool sameShape(const TJSONbase& a, const TJSONbase& b)
{
    if (a.IsContainer() || b.IsContainer()) return a.Kind() == b.Kind();
    return true;
}

// The member of that name, the later one when the name occurs twice (as Field finds it).
const TJSONbase* member(const TJSONobject& object, const QString& name) { return object.Field(name); }

}  // namespace

bool Equal(const TJSONbase& a, const TJSONbase& b)
{
    if (!a.IsContainer() && !b.IsContainer()) {
        // The integer kinds mix here, but an integer 1 and a float 1.0 differ in kind and are
        // unequal.
        if (isInteger(a.Kind()) && isInteger(b.Kind())) return a.Value().toLongLong() == b.Value().toLongLong();
        return a.Kind() == b.Kind() && a.Value() == b.Value();
    }
    if (a.Kind() != b.Kind() || a.Count() != b.Count()) return false;
    const bool objects = a.Kind() == jkObject;
    for (int i = 0; i < a.Count(); ++i) {
        const TJSONbase* x = a.Item(i);
        const TJSONbase* y = b.Item(i);
        // Members are paired by position, so the same members in another order compare as unequal.
        if (objects && x->Name() != y->Name()) return false;
        if (!Equal(*x, *y)) return false;
    }
    return true;
}

std::unique_ptr<TJSONbase> Clone(const TJSONbase& node)
{
    switch (node.Kind()) {
    case jkObject: {
        auto out = std::make_unique<TJSONobject>();
        for (int i = 0; i < node.Count(); ++i) out->Add(node.Item(i)->Name(), Clone(*node.Item(i)));
        return out;
    }
    case jkList: {
        auto out = std::make_unique<TJSONlist>();
        for (int i = 0; i < node.Count(); ++i) out->Add(Clone(*node.Item(i)));
        return out;
    }
    case jkBoolean: return TJSONbase::MakeBoolean(node.Value().toBool());
    case jkInteger: return TJSONbase::MakeInteger(node.Value().toLongLong());
    case jkLongInteger: return TJSONbase::MakeParsedInteger(node.Value().toLongLong());
    case jkFloat: return TJSONbase::MakeFloat(node.Value().toDouble());
    case jkString: return TJSONbase::MakeString(node.Value().toString());
    case jkNull: break;
    }
    return TJSONbase::MakeNull();
}

std::unique_ptr<TJSONobject> Merge(const TJSONobject& ours, const TJSONobject* base, const TJSONobject& theirs,
                                   std::vector<const TJSONbase*>* taken)
{
    auto out = std::make_unique<TJSONobject>();
    for (int i = 0; i < ours.Count(); ++i) {
        const TJSONbase& mine = *ours.Item(i);
        const QString name = mine.Name();
        const TJSONbase* was = base ? member(*base, name) : nullptr;
        const TJSONbase* now = member(theirs, name);
        if (mine.Kind() == jkObject && now && now->Kind() == jkObject) {
            // With no earlier object to compare with, the nested call sees its scalars and lists
            // as changed and keeps ours.
            const TJSONobject* wasObject = was && was->Kind() == jkObject ? static_cast<const TJSONobject*>(was) : nullptr;
            out->Add(name, Merge(static_cast<const TJSONobject&>(mine), wasObject, *static_cast<const TJSONobject*>(now), taken));
            continue;
        }
        // With 1 in the base, 1 here and 2 in the file, the result is 2; with 3 here it stays 3.
        const bool changedHere = !was || !Equal(*was, mine);
        if (!changedHere && now && sameShape(mine, *now)) {
            const TJSONbase* added = out->Add(name, Clone(*now));
            // These pointers go into the result tree and are valid only while it lives.
            if (taken) taken->push_back(added);
        } else {
            out->Add(name, Clone(mine));
        }
    }
    return out;
}

}  // namespace jsonmerge
