#pragma once
// Two writers of one configuration file (the program at its exit, `vorlane-cli organization set`
// meanwhile) must not undo each other's change. A writer keeps the tree as it last read or wrote
// the file (its base); when it saves, it reads the file as it is now and writes what it changed
// since its base over that, member by member, and leaves every other member as the file has it.
#include "unitConfig_JSON.h"

#include <memory>
#include <vector>

namespace jsonmerge {

// Same shape and values; integers compare by value whatever their width.
bool Equal(const TJSONbase& a, const TJSONbase& b);
// A deep copy (a root's copy has no parent).
std::unique_ptr<TJSONbase> Clone(const TJSONbase& node);

// The object to write. `ours`: what this writer holds now; `base`: what it held when it last read
// or wrote the file (none: every member counts as changed); `theirs`: the file as it is now.
// A member this writer changed since `base` comes from `ours`; any other member comes from
// `theirs` when the file has it in the same shape (object, list or scalar), else from `ours`.
// Objects merge member by member, in the order of `ours`; lists and scalars are taken whole.
// Members only the file holds are dropped, as a full write drops them. `taken` (when given) gets
// the nodes of the result that came from `theirs`.
std::unique_ptr<TJSONobject> Merge(const TJSONobject& ours, const TJSONobject* base, const TJSONobject& theirs,
                                   std::vector<const TJSONbase*>* taken = nullptr);

}  // namespace jsonmerge
