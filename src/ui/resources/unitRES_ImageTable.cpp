// The action image indexes and image names, mapped to Tango pictures (public domain).
#include "unitRES_ImageTable.h"

namespace {
// The index is the key, and the last column is only a description: the report preview takes 1157
// and 1158 for its first and last page, 1331 and 1332 for the previous and next one, and 192 for
// the PDF export. Changing a picture here changes it for every window that uses the index. Rows
// are in ascending order with each index once, while pictures may repeat, as "go-up" does for 634,
// 1124 and 1331.
constexpr TActionImageRow kActionImages[] = {
    {3, "process-stop", "gauge widget: close"},
    {7, "dialog-information", "gauge widget: information"},
    {12, "media-playback-start", "gauge widget: start work mode"},
    {13, "media-playback-stop", "gauge widget: stop work mode"},
    {20, "drive-harddisk", "gauge widget: download measurements"},
    {34, "edit-undo", "undo (edit menu)"},
    {35, "edit-cut", "cut (edit menu)"},
    {36, "edit-copy", "copy (edit menu)"},
    {37, "edit-paste", "paste (edit menu)"},
    {38, "edit-delete", "delete (edit menu)"},
    {39, "edit-select-all", "select all (edit menu)"},
    {41, "go-next", "wizard: next step"},
    {42, "help-browser", "about the program"},
    {44, "media-flash", "wizard: device"},
    {45, "system-log-out", "exit / finish"},
    {171, "document-new", "new store"},
    {191, "document-open", "restore from a backup"},
    {192, "document-save-as", "create a backup"},
    {239, "list-add", "add"},
    {240, "document-properties", "edit"},
    {241, "list-remove", "delete"},
    {242, "edit-find", "find"},
    {476, "battery", "power sources"},
    {539, "system-search", "search connected gauges"},
    {612, "x-office-spreadsheet", "work schemes"},
    {628, "accessories-text-editor", "scheme editor"},
    {633, "go-down", "import"},
    {634, "go-up", "export"},
    {787, "view-refresh", "refresh the list"},
    {797, "software-update-available", "get an update"},
    {1123, "go-down", "expand"},
    {1124, "go-up", "collapse"},
    {1126, "view-refresh", "refresh"},
    {1157, "go-first", "hide the panel"},
    {1158, "go-last", "show the panel"},
    {1166, "preferences-system-windows", "arrange windows"},
    {1167, "process-stop", "close all windows"},
    {1327, "format-indent-more", "sort by"},
    {1331, "go-up", "ascending"},
    {1332, "go-down", "descending"},
    {1333, "go-jump", "sort direction"},
    {1648, "document-print", "reports"},
    {1870, "start-here", "object locations"},
    {1874, "x-office-address-book", "organization card"},
    {1875, "system-users", "owner locations (crews)"},
};

// These rows hold a full resource path, not a base name as in kActionImages. Several point to
// 32-pixel pictures that the action rows use too, such as media-flash and system-users, so
// removing or renaming such a file affects both tables. Since names are compared without regard to
// case, two that differ only in case would collide.
constexpr TNamedImageRow kNamedImages[] = {
    {"MAINICON", ":/vorlane/32/utilities-system-monitor.png"},
    {"DEVICE_CONNECT", ":/vorlane/32/media-flash.png"},
    {"DEVICE_RUN_TO_WORK", ":/vorlane/32/media-playback-start.png"},
    {"DEVICE_SHEME_QUERY_EDIT", ":/vorlane/32/accessories-text-editor.png"},
    {"IMG_CARD_32x32_USER", ":/vorlane/32/system-users.png"},
    {"LOGOTIP_BW_122_025_VORLANE", ""},  // drawn by the program: the name in black on white
    {"img_48x48_TableOnDB", ":/images/img_48x48_TableOnDB.png"},
    {"img_48x48_Doc", ":/images/img_48x48_Doc.png"},
    {"img_48x48_HardwareChip", ":/images/img_48x48_HardwareChip.png"},
    {"img_48x48_Net_P", ":/images/img_48x48_Net_P.png"},
    {"img_48x48_Net_J", ":/images/img_48x48_Net_J.png"},
    {"img_32x32_Lupe", ":/images/img_32x32_Lupe.png"},
    {"img_24x24_Disk", ":/images/img_24x24_Disk.png"},
    {"img_24x24_Exec", ":/images/img_24x24_Exec.png"},
    {"IMG_INFORMATION", ":/vorlane/32/dialog-information.png"},
    {"IMG_WARNING", ":/vorlane/32/dialog-warning.png"},
};
}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and nothing is
// copied. Its length comes from the array, so an added row needs no count changed.
std::span<const TActionImageRow> ActionImageRows() { return kActionImages; }
std::span<const TNamedImageRow> NamedImageRows() { return kNamedImages; }
