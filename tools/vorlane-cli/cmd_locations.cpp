// Locations, the organization card and a gauge's bindings to them:
//   locations list [--owner]                      the object (or owner) location tree
//   locations add field|pad|well|shop|crew ...    a new location, by number, letter, caption,
//                                                 description and parent
//   organization [show | set --name= --address= --logo=FILE]
//   owner read|write [--shop=N --crew=N]          the gauge's owner binding
//   object read|write [--field=N --pad=N --well=N] the gauge's object binding (--area/--brush/--pore
//                                                 are the same options)
// Numbers are given as the operator knows them ("000123А", "123f"; the letter only for pads and
// wells); "#ID" gives a raw 32-bit ID. A write reads the gauge's binding first and changes only the
// levels given.
#include "unitCli_Command.h"
#include "unitCli_GaugeSession.h"
#include "unitCli_Output.h"

#include "unitConfig_Result.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitLocation_Services.h"
#include "unitLocation_Strings.h"
#include "unitOrganization.h"
#include "unitSystemConfig.h"

#include <QFileInfo>

namespace {

// One row ties a word of `locations add` to a level and to the options that name that level.
// Objects and owners both count their levels from 1, so a level is only meaningful together with
// the owner flag: level 1 is a field or a shop.
struct LevelOption {
    const char* kind;       // the word of `locations add`
    int level;
    bool owner;
    const char* option;     // the binding option
    const char* alias;      // its other name (object levels)
};
// The rows must cover object levels 1 to 3 and owner levels 1 to 2 without a gap, because
// addLocation() and binding() step through those levels and use the row they get without a null
// test. A null alias means the level has a single option name.
constexpr LevelOption kLevels[] = {
    {"field", 1, false, "field", "area"}, {"pad", 2, false, "pad", "brush"}, {"well", 3, false, "well", "pore"},
    {"shop", 1, true, "shop", nullptr},   {"crew", 2, true, "crew", nullptr},
};

// Finds the row by flag and level together, so false with 2 gives the pad and true with 2 the
// crew. A pair that is not in the table gives nullptr, so callers keep their loops within the
// table's levels.
const LevelOption* levelOf(bool owner, int level)
{
    for (const LevelOption& l : kLevels)
        if (l.owner == owner && l.level == level) return &l;
    return nullptr;
}

// The configuration as saved (directories, organization); the managers loaded from it.
void loadConfiguration() { GetSystemConfig()->Load(); }

// Shared by the object and the owner manager. On failure the exit code made by ctx.fail goes into
// *rc for the caller to return; on success *rc is left as it was. Call loadConfiguration() first,
// since the directories come from there.
template <class M>
bool loadManager(const TCliContext& ctx, M& manager, int* rc)
{
    if (!manager.Load()) {
        *rc = ctx.fail(QStringLiteral("the location files in %1 could not be written back: %2").arg(manager.Directory(), manager.LastError()));
        return false;
    }
    return true;
}

QJsonObject itemJson(const TDictItem& item)
{
    QJsonObject o{{"level", item.LevelName},
                  {"id", qint64(item.ID)},
                  {"number", item.DisplayNumber()},
                  {"caption", item.Caption}};
    // An empty description and a null GUID are left out, so a consumer of the JSON has to treat
    // both keys as optional.
    if (!item.Description.isEmpty()) o.insert("description", item.Description);
    if (!item.GUID.isNull()) o.insert("guid", item.GUID.toString());
    return o;
}

// Joins the parts that exist, two spaces apart: number 000123, caption North and description old
// give "000123  North  (old)", and an item with neither text gives the number alone.
QString itemText(const TDictItem& item)
{
    QString text = item.DisplayNumber();
    if (!item.Caption.isEmpty()) text += QStringLiteral("  ") + item.Caption;
    if (!item.Description.isEmpty()) text += QStringLiteral("  (") + item.Description + QLatin1Char(')');
    return text;
}

// Walks the tree depth first and builds both output forms in one pass: `lines` is one flat list
// shared by the whole recursion, while `json` is the array of the current node only. The node
// passed in is not listed itself, so callers start with the root and depth 0.
void listInto(const TLocation& node, int depth, QStringList& lines, QJsonArray& json)
{
    for (const auto& c : node.Children()) {
        // Two spaces for each depth: a field starts at column 0, its pads are indented by 2 and
        // their wells by 4.
        lines << QString(depth * 2, QLatin1Char(' ')) + itemText(c->Item) + QStringLiteral("  ") + c->Item.GUID.toString();
        QJsonObject o = itemJson(c->Item);
        // A fresh array for each child collects that child's own subtree. It is attached only when
        // something is in it, so a leaf has no "children" key.
        QJsonArray children;
        listInto(*c, depth + 1, lines, children);
        if (!children.isEmpty()) o.insert("children", children);
        json.append(o);
    }
}

// A location named by an option: "#ID", "{GUID}" or a number as displayed. Looked up under
// `parent` (when given) or anywhere at the level; none or several give a failure text.
const TLocation* findByText(const TLocationStore& store, int level, const TLocation* parent, const QString& text, QString* why)
{
    const TLocationLevel& lv = store.Level(level);
    // A GUID identifies one location by itself, so `parent` is not consulted on this path. Text
    // that does not parse as a GUID gets the same answer as a GUID that is not in the store.
    if (text.trimmed().startsWith(QLatin1Char('{'))) {
        const auto guid = TEGUID::fromString(text);
        const TLocation* found = guid ? store.FindGUID(level, *guid) : nullptr;
        if (!found) *why = QStringLiteral("no %1 %2").arg(lv.name, text);
        return found;
    }
    std::optional<std::uint32_t> id;
    if (text.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // The number is parsed as 64 bits so that a value too large for an ID is seen and refused
        // instead of being cut: #4294967295 is accepted, #4294967296 leaves `id` empty.
        const qulonglong raw = text.mid(1).toULongLong(&ok);
        if (ok && raw <= 0xFFFFFFFFull) id = std::uint32_t(raw);
    } else {
        id = TDictItem::ParseDisplay(text, lv.showLetter, why);
    }
    if (!id) {
        // ParseDisplay may already have put its own reason into *why, and that one is kept. The
        // general text serves the "#" form, which sets no reason.
        if (why->isEmpty()) *why = QStringLiteral("bad number %1").arg(text);
        return nullptr;
    }
    // Matches are collected rather than stopping at the first, because the same number can occur
    // under different parents and picking one silently could attach a location to the wrong place.
    std::vector<const TLocation*> hits;
    // A std::function is used because the lambda has to call itself. It descends only through
    // levels above the wanted one and never below a node of that level.
    std::function<void(const TLocation&)> walk = [&](const TLocation& n) {
        for (const auto& c : n.Children()) {
            if (c->Level() == level) {
                // With a parent given, only its direct children count; being somewhere beneath it
                // is not enough. So `parent` has to be of the level just above `level`.
                if (c->Item.ID == *id && (!parent || c->Parent() == parent)) hits.push_back(c.get());
            } else if (c->Level() < level) {
                walk(*c);
            }
        }
    };
    walk(store.Root());
    if (hits.size() == 1) return hits.front();
    *why = hits.empty() ? QStringLiteral("no %1 %2").arg(lv.name, text)
                        : QStringLiteral("%1 %2 is not unique: name its parent or give its {GUID}").arg(lv.name, text);
    return nullptr;
}

// Builds a record holding the new location together with its chain of parents and hands it to the
// manager. `Data` is the record type that belongs to the manager `M`, and `what` must be a row of
// the same owner or object side. The manager has to be loaded already, since parents are looked up
// in its store.
template <class Data, class M>
int addLocation(TCliContext& ctx, M& manager, const LevelOption& what)
{
    const TLocationStore& store = manager.Store();
    const TLocationLevel& lv = store.Level(what.level);
    const QString numberText = ctx.option(QStringLiteral("number"));
    if (numberText.isEmpty()) return ctx.fail(QStringLiteral("locations add %1 needs --number=N").arg(QLatin1String(what.kind)));
    QString why;
    std::optional<std::uint32_t> id = TDictItem::ParseDisplay(numberText, lv.showLetter, &why);
    if (!id) return ctx.fail(QStringLiteral("bad --number: ") + why);
    // A letter can come inside --number or through --letter, and --letter wins.
    if (ctx.hasOption(QStringLiteral("letter"))) {
        if (!lv.showLetter) return ctx.fail(QStringLiteral("a %1 has no letter").arg(QLatin1String(what.kind)));
        const QString letter = ctx.option(QStringLiteral("letter"));
        const auto index = letter.size() == 1 ? locletter::IndexOfKey(letter[0]) : std::nullopt;
        if (!index) return ctx.fail(QStringLiteral("bad --letter '%1' (one letter of the table)").arg(letter));
        // The mask keeps the numeric part of the ID and drops a letter that came with --number, so
        // number 123 with one letter plus --letter with another ends as 123 with the second
        // letter.
        id = TDictItem::MakeID(*id & locletter::kMaxNumber, *index);
    }
    // The test uses the numeric part only, so a zero with a letter is refused as well as a plain
    // zero.
    if ((*id & locletter::kMaxNumber) == 0) return ctx.fail(QStringLiteral("the number may not be 0"));
    // The parents, top down.
    Data record;
    record.Level = what.level;
    const TLocation* parent = nullptr;
    // Each parent found narrows the search for the next. For a well with --field=1 --pad=7, field
    // 1 is found first and pad 7 is then sought among the children of field 1 only. A field or
    // shop has no level above it, so the loop does not run.
    for (int l = 1; l < what.level; ++l) {
        const LevelOption* p = levelOf(what.owner, l);
        QString text = ctx.option(QLatin1String(p->option));
        // The main option name is tried first; the alias counts only when that one is missing or
        // empty.
        if (text.isEmpty() && p->alias) text = ctx.option(QLatin1String(p->alias));
        if (text.isEmpty()) {
            // A pad or a well may name only its nearest parent.
            if (l == what.level - 1) return ctx.fail(QStringLiteral("locations add %1 needs --%2").arg(QLatin1String(what.kind), QLatin1String(p->option)));
            // With the field left out, `parent` stays null and the pad is searched for under every
            // field. That works as long as its number occurs once; otherwise findByText asks for
            // the parent.
            continue;
        }
        parent = findByText(store, l, parent, text, &why);
        if (!parent) return ctx.fail(why);
    }
    // Copies the whole chain up to, but not including, the root at level 0. This fills the field
    // of a well even when only its pad was named on the command line.
    if (parent)
        for (const TLocation* p = parent; p && p->Level() > 0; p = p->Parent()) record.Part(p->Level()) = PartOf(*p);
    TLocationPart& own = record.Part(what.level);
    own.ID = *id;
    own.Caption = ctx.option(QStringLiteral("caption"));
    own.Description = ctx.option(QStringLiteral("description"));
    const TLocation* added = manager.Add(record);
    if (!added) return ctx.fail(QStringLiteral("%1 not added: %2").arg(QLatin1String(what.kind), manager.LastError()));
    if (ctx.json) ctx.printJson(itemJson(added->Item));
    else ctx.print(QStringLiteral("Added %1 %2").arg(QLatin1String(what.kind), itemText(added->Item)));
    return 0;
}

// owner/object read|write on a gauge.
int binding(TCliContext& ctx, bool owner)
{
    const QString what = owner ? QStringLiteral("owner") : QStringLiteral("object");
    if (ctx.args.size() != 1 || (ctx.args.at(0) != QLatin1String("read") && ctx.args.at(0) != QLatin1String("write")))
        return ctx.fail(QStringLiteral("usage: %1 read|write").arg(what));
    const bool write = ctx.args.at(0) == QLatin1String("write");
    // These counts must agree with kLevels; they also fix the size of `given` and the range of
    // both level loops below.
    const int levels = owner ? 2 : 3;
    loadConfiguration();
    int rc = 0;
    auto objects = GetApplicationEmbeddedLocationObject();
    auto owners = GetApplicationEmbeddedLocationOwner();
    // The || stops at the first manager that fails, so `rc` holds the code of the failure that was
    // reported.
    if (!loadManager(ctx, *objects, &rc) || !loadManager(ctx, *owners, &rc)) return rc;
    const TLocationStore& store = owner ? owners->Store() : objects->Store();

    // The given levels, checked before the gauge is touched.
    std::vector<std::optional<std::uint32_t>> given(static_cast<size_t>(levels));
    bool any = false;
    for (int l = 1; l <= levels; ++l) {
        const LevelOption* o = levelOf(owner, l);
        QString text = ctx.option(QLatin1String(o->option));
        if (text.isEmpty() && o->alias) text = ctx.option(QLatin1String(o->alias));
        if (text.isEmpty()) continue;
        // A read with a level option is refused rather than run without it, so a mistyped write is
        // not mistaken for one that worked.
        if (!write) return ctx.fail(QStringLiteral("%1 read takes no --%2").arg(what, QLatin1String(o->option)));
        QString why;
        // Only the {GUID} form is looked up in the store. A raw ID or a displayed number is taken
        // as it is, so a gauge can be bound to a location that the local files do not hold.
        if (text.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const qulonglong raw = text.mid(1).toULongLong(&ok);
            if (!ok || raw > 0xFFFFFFFFull) return ctx.fail(QStringLiteral("bad --%1 (#ID: a 32-bit ID)").arg(QLatin1String(o->option)));
            given[size_t(l - 1)] = std::uint32_t(raw);
        } else if (text.trimmed().startsWith(QLatin1Char('{'))) {
            const TLocation* found = findByText(store, l, nullptr, text, &why);
            if (!found) return ctx.fail(why);
            // Only this level is set from the location found. Its parents are not filled in, so
            // the levels above keep what the gauge has unless they are given too.
            given[size_t(l - 1)] = found->Item.ID;
        } else {
            const auto id = TDictItem::ParseDisplay(text, store.Level(l).showLetter, &why);
            if (!id) return ctx.fail(QStringLiteral("bad --%1: %2").arg(QLatin1String(o->option), why));
            given[size_t(l - 1)] = *id;
        }
        any = true;
    }
    if (write && !any) return ctx.fail(QStringLiteral("%1 write needs at least one level to set").arg(what));

    // Everything that can be refused from the command line alone has been refused by now, so a
    // wrong option does not open a session.
    TCliGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    // The list is static so that the message callback can reach it without a capture. A static
    // outlives the call, hence the clear() before use.
    static QStringList messages;
    messages.clear();
    TEDeviceZORV::SetShowMessage([](const QString& text) { messages << QString(text).replace(QLatin1Char('\r'), QStringLiteral("; ")); });
    TLocationOwnerSet ownerSet;
    TLocationObjectSet objectSet;
    // The casts give both arms the common base type, so `set` refers to the chosen object itself
    // and not to a temporary copy of it.
    TLocationSet& set = owner ? static_cast<TLocationSet&>(ownerSet) : static_cast<TLocationSet&>(objectSet);
    // Numbers 403 and 404 read and write the owner, 405 and 406 the object. The set is attached to
    // the write command while still empty and gets its IDs just before that command runs.
    d->SetCommandObject(owner ? 404 : 406, &set);
    // Shared exit for a failed command: polling is resumed before returning, as on the normal
    // path, and the last message collected from the device is added to the result code.
    auto failed = [&](const QString& step, int code) {
        d->ResumePolling();
        QString line = QStringLiteral("%1 failed: code %2").arg(step).arg(code);
        if (!messages.isEmpty()) line += QStringLiteral(" (") + messages.last() + QLatin1Char(')');
        return ctx.fail(line);
    };
    // Read first: a write changes only the levels given and keeps the gauge's others.
    if (const int result = d->ExecuteCommand(owner ? 403 : 405); result != 0) return failed(what + QStringLiteral(" read"), result);
    if (write) {
        // Starts from the IDs just read and replaces only the given ones. With --well alone, index
        // 2 changes while indexes 0 and 1 go back to the gauge as they were read.
        std::vector<std::uint32_t> ids = owner ? std::vector<std::uint32_t>(d->OwnerIds().begin(), d->OwnerIds().end())
                                               : std::vector<std::uint32_t>(d->ObjectIds().begin(), d->ObjectIds().end());
        for (int l = 0; l < levels; ++l)
            if (given[size_t(l)]) ids[size_t(l)] = *given[size_t(l)];
        set.items.clear();
        set.SetIds(ids);
        if (const int result = d->ExecuteCommand(owner ? 404 : 406); result != 0) return failed(what + QStringLiteral(" write"), result);
        // Reading again after the write makes the output below show what the gauge reports, not
        // what was sent.
        if (const int result = d->ExecuteCommand(owner ? 403 : 405); result != 0) return failed(what + QStringLiteral(" read"), result);
    }
    d->ResumePolling();
    const std::vector<TDictItem> items = owner ? d->OwnerItems() : d->ObjectItems();
    QJsonObject o;
    QStringList lines;
    // Bounded by the item list as well, so a shorter list from the device prints fewer levels
    // instead of reading past its end.
    for (int l = 1; l <= levels && size_t(l) <= items.size(); ++l) {
        const LevelOption* opt = levelOf(owner, l);
        const TDictItem& item = items[size_t(l - 1)];
        o[QLatin1String(opt->option)] = itemJson(item);
        // An ID of 0 shows as "none" in the text output. The JSON still carries the full item for
        // that level, with id 0.
        lines << QStringLiteral("%1: %2").arg(QLatin1String(opt->option), item.ID == 0 ? QStringLiteral("none") : itemText(item));
    }
    if (ctx.json) ctx.printJson(o);
    else for (const QString& line : lines) ctx.print(line);
    return 0;
}

}  // namespace

VORLANE_CLI_COMMAND(cmdLocationsList, "locations list", "[--owner] [--json]",
                    "The object locations (fields, pads, wells) or, with --owner, the shops and crews")
{
    loadConfiguration();
    int rc = 0;
    QStringList lines;
    QJsonArray json;
    QString directory;
    // Both branches fill the same lines, JSON and directory, so the printing below does not depend
    // on which tree was chosen.
    if (ctx.hasOption(QStringLiteral("owner"))) {
        auto owners = GetApplicationEmbeddedLocationOwner();
        if (!loadManager(ctx, *owners, &rc)) return rc;
        listInto(owners->Store().Root(), 0, lines, json);
        directory = owners->Directory();
    } else {
        auto objects = GetApplicationEmbeddedLocationObject();
        if (!loadManager(ctx, *objects, &rc)) return rc;
        listInto(objects->Store().Root(), 0, lines, json);
        directory = objects->Directory();
    }
    if (ctx.json) {
        // JSON output always has a "locations" array, empty when there are none; the "No
        // locations" sentence belongs to the text form.
        ctx.printJson(QJsonObject{{"directory", directory}, {"locations", json}});
    } else {
        if (lines.isEmpty()) ctx.print(QStringLiteral("No locations in %1").arg(directory));
        for (const QString& line : lines) ctx.print(line);
    }
    return 0;
}

VORLANE_CLI_COMMAND(cmdLocationsAdd, "locations add",
                    "field|pad|well|shop|crew --number=N[LETTER] [--letter=L] [--caption=TEXT] [--description=TEXT] "
                    "[--field=N --pad=N | --area=N --brush=N | --shop=N] [--json]",
                    "Add a location; pads, wells and crews name their parent (number, #ID or {GUID})")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("locations add field|pad|well|shop|crew --number=N ..."), &rc)) return rc;
    // Stays null when the word matches no row. The words in kLevels differ from one another, so
    // the loop finds at most one.
    const LevelOption* what = nullptr;
    for (const LevelOption& l : kLevels)
        if (ctx.args.at(0) == QLatin1String(l.kind)) what = &l;
    if (!what) return ctx.fail(QStringLiteral("unknown kind '%1' (field, pad, well, shop or crew)").arg(ctx.args.at(0)));
    loadConfiguration();
    // The two sides have different managers and record types, so the template is instantiated once
    // for each and the flag of the row picks the one to call.
    if (what->owner) {
        auto owners = GetApplicationEmbeddedLocationOwner();
        if (!loadManager(ctx, *owners, &rc)) return rc;
        return addLocation<TLocationOwnerData>(ctx, *owners, *what);
    }
    auto objects = GetApplicationEmbeddedLocationObject();
    if (!loadManager(ctx, *objects, &rc)) return rc;
    return addLocation<TLocationObjectData>(ctx, *objects, *what);
}

VORLANE_CLI_COMMAND(cmdOrganization, "organization", "[show | set [--name=TEXT] [--address=TEXT] [--logo=FILE]] [--json]",
                    "The organization card: name, address and logo (set keeps what is not given)")
{
    const QString sub = ctx.args.isEmpty() ? QStringLiteral("show") : ctx.args.at(0);
    if (ctx.args.size() > 1 || (sub != QLatin1String("show") && sub != QLatin1String("set")))
        return ctx.fail(QStringLiteral("usage: organization [show | set --name= --address= --logo=FILE]"));
    auto org = GetOrganization();  // bound to the configuration before it loads
    const int loaded = GetSystemConfig()->Load();
    if (sub == QLatin1String("set")) {
        if (loaded != configresult::kOk && loaded != configresult::kNoFile && loaded != configresult::kEmptyFile)
            return ctx.fail(QStringLiteral("the configuration %1 cannot be read (code %2); it is not overwritten")
                                .arg(GetSystemConfig()->ResolvedFile())
                                .arg(loaded));
        if (!ctx.hasOption("name") && !ctx.hasOption("address") && !ctx.hasOption("logo"))
            return ctx.fail(QStringLiteral("organization set needs --name, --address or --logo"));
        if (ctx.hasOption("logo") && !ctx.option("logo").trimmed().isEmpty()) {
            const QString file = QFileInfo(ctx.option("logo").trimmed()).absoluteFilePath();
            const int status = TOrganization::ReadLogo(file, nullptr);
            if (status == IOrganization::kLogoMissing) return ctx.fail(QStringLiteral("no file %1").arg(file));
            if (status != IOrganization::kLogoLoaded)
                return ctx.fail(QStringLiteral("%1 is not a picture (or above %2 bytes)").arg(file).arg(IOrganization::kMaxLogoBytes));
            org->SetImageFileName(file);
        } else if (ctx.hasOption("logo")) {
            org->SetImageFileName(QString());
        }
        if (ctx.hasOption("name")) org->SetName(ctx.option("name"));
        if (ctx.hasOption("address")) org->SetAddress(ctx.option("address"));
        TSystemConfig* config = GetSystemConfig();
        if (const int saved = config->Save(); saved != configresult::kOk) {
            if (config->LastSaveError() != QFileDevice::NoError)
                return ctx.fail(cliout::WriteFailure(config->ResolvedFile(), config->LastSaveError(), config->LastSaveErrorText()));
            return ctx.fail(QStringLiteral("the configuration could not be saved (code %1)").arg(saved));
        }
    }
    static const char* const kStatus[] = {"loaded", "no file name", "not a picture", "no such file"};
    const int status = org->LogoStatus();
    const QString statusText = QLatin1String(status >= 0 && status <= 3 ? kStatus[status] : "?");
    if (ctx.json) {
        QJsonObject o{{"name", org->Name()}, {"address", org->Address()}, {"imageFileName", org->ImageFileName()},
                      {"logoStatus", status}, {"logoStatusText", statusText}};
        if (org->HasLogo()) o.insert("logoSize", QStringLiteral("%1x%2").arg(org->Logo().width()).arg(org->Logo().height()));
        ctx.printJson(o);
    } else {
        ctx.print(QStringLiteral("Name: ") + org->Name());
        ctx.print(QStringLiteral("Address: ") + org->Address());
        QString logo = org->ImageFileName().isEmpty() ? QStringLiteral("none") : org->ImageFileName();
        logo += QStringLiteral(" (") + statusText;
        if (org->HasLogo()) logo += QStringLiteral(", %1x%2").arg(org->Logo().width()).arg(org->Logo().height());
        ctx.print(QStringLiteral("Logo: ") + logo + QLatin1Char(')'));
    }
    return 0;
}

VORLANE_CLI_COMMAND(cmdGaugeOwner, "owner",
                    "read|write [--shop=N --crew=N] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Read or write the gauge's owner binding; a write keeps the levels not given")
{
    // The flag is the whole difference between this command and `object`: it selects the rows of
    // kLevels, the number of levels and the pair of gauge commands.
    return binding(ctx, true);
}

VORLANE_CLI_COMMAND(cmdGaugeObject, "object",
                    "read|write [--field=N --pad=NL --well=NL | --area=N --brush=NL --pore=NL] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Read or write the gauge's object binding; a write keeps the levels not given")
{
    return binding(ctx, false);
}

// The first argument repeats the name a command is declared with above, so the two have to be
// changed together.
VORLANE_CLI_EXAMPLE("locations list", "vorlane-cli locations list --owner");
VORLANE_CLI_EXAMPLE("locations add", "vorlane-cli locations add well --number=123А --field=1 --pad=7 --caption=\"Скв. 123\"");
VORLANE_CLI_EXAMPLE("organization", "vorlane-cli organization set --name=\"ООО Промысел\" --logo=logo.png");
VORLANE_CLI_EXAMPLE("owner", "vorlane-cli owner write --shop=12 --crew=34 --device=0 --virtual");
VORLANE_CLI_EXAMPLE("object", "vorlane-cli object write --field=1 --pad=7 --well=123А --virtual");
