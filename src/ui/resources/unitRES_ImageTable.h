#pragma once
// The table from the action image indexes (and the image names) the windows use to the pictures
// compiled into the program's resources. Add a row to kActionImages when a window uses a new
// index; an index without a row shows the generic picture.
#include <QString>

#include <span>

struct TActionImageRow {
    int index;
    const char* picture;  // base name in :/vorlane/16/ and :/vorlane/32/
    const char* meaning;  // what the index stands for (for the README table)
};

struct TNamedImageRow {
    const char* name;      // the name windows ask for (compared without regard to case)
    const char* resource;  // resource path, or empty when the picture is drawn by the program
};

std::span<const TActionImageRow> ActionImageRows();
std::span<const TNamedImageRow> NamedImageRows();
// The picture for indexes without a row of their own.
inline constexpr const char* kGenericActionPicture = "applications-system";
