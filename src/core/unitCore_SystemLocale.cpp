/*
 * Keeps the list of available languages, switches between them and hands out numbered texts. The
 * constructor puts the built-in language first, adds the language files found in the scanned
 * folders and selects the user's language. SelectIndex does the real switch: it loads the texts,
 * refills the shared dialog captions, and only then notifies the broadcast hook and the
 * subscribers. GetString looks in a cache, then in the language's own texts, then in the built-in
 * table, so core texts must be registered before the first selection.
 */
#include "unitCore_SystemLocale.h"

#include "unitCore_Folders.h"
#include "unitCore_LanguageFile.h"
#include "unitCore_Service.h"
#include "unitCore_Strings.h"
#include "unitCore_StringTable.h"
#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

TStdDialogTexts& stdTexts()
{
    static TStdDialogTexts t;
    return t;
}

// Held per process, not per service instance, so a hook already set is also called for the
// selection made inside a later instance's constructor.
std::function<void(int, int)>& broadcastHook()
{
    static std::function<void(int, int)> hook;
    return hook;
}

// The change notification's number, registered once per process.
int changeEventType()
{
    // registerEventType() hands out a new number on each call; the static keeps one for the whole
    // process.
    static const int type = QEvent::registerEventType();
    return type;
}

TServiceSlot<ISystemLocale>& slot()
{
    static TServiceSlot<ISystemLocale> s([] { return std::make_shared<TSystemLocale>(); });
    return s;
}

TLanguageEntry builtinEntry()
{
    // The file field stays empty, and that is how SelectIndex recognises the built-in language.
    TLanguageEntry e;
    e.primary = localeids::kRussian;
    e.sublanguage = 1;
    e.codePage = 1251;
    e.shortName = localeids::ShortName(e.primary, e.sublanguage);
    return e;
}

}  // namespace

const TStdDialogTexts& StdDialogTexts()
{
    return stdTexts();
}

namespace localeids {

// A system language outside this list gives 0; when no entry has the returned number, the
// constructor falls back to index 0.
int UserDefaultPrimary()
{
    switch (QLocale::system().language()) {
    case QLocale::Russian: return 25;
    case QLocale::English: return 9;
    case QLocale::German: return 7;
    case QLocale::French: return 12;
    case QLocale::Spanish: return 10;
    case QLocale::Italian: return 16;
    case QLocale::Polish: return 21;
    case QLocale::Ukrainian: return 34;
    case QLocale::Belarusian: return 35;
    case QLocale::Kazakh: return 63;
    case QLocale::Chinese: return 4;
    case QLocale::Japanese: return 17;
    default: return 0;
    }
}

QString ShortName(int primary, int sublanguage)
{
    struct Row {
        int primary;
        int sub;  // 0: any
        const char* name;
    };
    // The first match wins, so the specific English row must precede the general one: 9 with
    // sublanguage 2 gives ENG, 9 with 1 gives ENU.
    static const Row rows[] = {{25, 0, "RUS"}, {9, 2, "ENG"}, {9, 0, "ENU"}, {7, 0, "DEU"}, {12, 0, "FRA"},
                               {10, 0, "ESN"}, {16, 0, "ITA"}, {21, 0, "PLK"}, {34, 0, "UKR"}, {35, 0, "BEL"},
                               {63, 0, "KKZ"}, {4, 0, "CHS"}, {17, 0, "JPN"}};
    for (const Row& r : rows)
        if (r.primary == primary && (r.sub == 0 || r.sub == sublanguage)) return QString::fromLatin1(r.name);
    return QStringLiteral("UNK");
}

}  // namespace localeids

TSystemLocale::TSystemLocale() : TSystemLocale(TSystemLocaleOptions{}) {}

TSystemLocale::TSystemLocale(TSystemLocaleOptions options)
{
    RegisterStrings_Core();
    changeEventType();
    // Must come first: index 0 is the fallback, and CurrentLanguage() relies on the list not being
    // empty. SelectLanguage also prefers it to a file with the same primary number.
    m_entries.push_back(builtinEntry());

    QStringList foldersToScan;
    if (options.languageFolders) {
        // Folders given in the options replace the default ones entirely.
        foldersToScan = *options.languageFolders;
    } else {
        // Beside the program, where an installed program keeps its data (<prefix>/share/vorlane
        // beside <prefix>/bin), and the run folder.
        const QString program = folders::ProgramDir();
        foldersToScan << program;
        // A program in /usr/bin gives /usr/share/vorlane. With an empty program folder the path
        // would start at the root, hence the check.
        if (!program.isEmpty()) foldersToScan << QDir::cleanPath(program + QStringLiteral("/../share/vorlane"));
        foldersToScan << folders::RunDir();
    }
    scan(foldersToScan);

    SelectLanguage(options.userPrimary ? *options.userPrimary : localeids::UserDefaultPrimary());
    if (m_current < 0) SelectIndex(0);
}

TSystemLocale::~TSystemLocale() = default;

void TSystemLocale::scan(const QStringList& foldersToScan)
{
    QStringList seen;
    QString base = GetSystemVersion()->InternalName();
    if (base.isEmpty() || base == QLatin1String("N/A")) base = QStringLiteral("Vorlane");
    for (const QString& folder : foldersToScan) {
        if (folder.isEmpty()) continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // The canonical path is empty for a folder that does not exist. Comparing canonical paths
        // keeps a folder reached by two routes from listing its languages twice.
        if (canonical.isEmpty() || seen.contains(canonical)) continue;
        seen << canonical;
        const QStringList files = QDir(canonical).entryList({base + QStringLiteral(".*.lng")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            const QString path = canonical + '/' + name;
            QString problem;
            // Only the entry is kept; the texts are loaded again when the language is selected. A
            // bad file is noted and the scan goes on.
            if (auto lf = languagefile::Load(path, &problem)) m_entries.push_back(lf->entry);
            else m_problems << QStringLiteral("Language file skipped: ") + path + QStringLiteral(" (") + problem + ')';
        }
    }
}

int TSystemLocale::Count() const
{
    return int(m_entries.size());
}

const TLanguageEntry* TSystemLocale::Language(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return &m_entries[size_t(index)];
}

const TLanguageEntry& TSystemLocale::CurrentLanguage() const
{
    return m_entries[size_t(m_current < 0 ? 0 : m_current)];
}

int TSystemLocale::ChangedMessage() const
{
    return changeEventType();
}

void TSystemLocale::SelectIndex(int index)
{
    if (index < 0 || index >= Count()) return;
    // Selecting the current language again does nothing, so no one is notified; without a loaded
    // module the selection still runs.
    if (index == m_current && m_module) return;

    m_module.reset();  // the previous language file goes; the program's own table never does
    m_cache.clear();
    m_lookups = 0;
    m_hits = 0;
    m_percent = 0;
    m_current = index;

    const TLanguageEntry& e = m_entries[size_t(index)];
    if (e.file.isEmpty()) {
        m_module = languagefile::BuiltinModule();
    } else {
        QString problem;
        if (auto lf = languagefile::Load(e.file, &problem)) {
            m_module = languagefile::MakeModule(std::move(*lf));
        } else {
            // The file went bad since it was listed: its texts fall back to the program's own.
            m_problems << QStringLiteral("Language file unusable: ") + e.file + QStringLiteral(" (") + problem + ')';
            m_module = languagefile::BuiltinModule();
        }
    }

    // The standard dialog texts, read past the cache so the counters stay the caller's.
    auto text = [this](int n) {
        if (auto s = m_module->String(n)) return Expand(*s);
        return Expand(BuiltinString(n));
    };
    // Filled in place, so references from StdDialogTexts() stay valid and show the new language.
    TStdDialogTexts& t = stdTexts();
    t.warning = text(100);
    t.error = text(101);
    t.information = text(102);
    t.confirmation = text(103);
    t.yes = text(150);
    t.no = text(151);
    t.ok = text(152);
    t.cancel = text(153);
    t.abort = text(154);
    t.retry = text(155);
    t.ignore = text(156);
    t.all = text(157);
    t.noToAll = text(158);
    t.yesToAll = text(159);
    t.help = text(160);
    t.back = text(161);
    t.next = text(162);
    t.finish = text(164);

    GetSystemVersion()->SelectLanguage(e.languageId(), 1251);

    // Runs after the texts are in place, so receivers can read them at once. During construction
    // through the slot, a hook that calls GetSystemLocale() makes it throw.
    if (broadcastHook()) broadcastHook()(ChangedMessage(), e.primary);
    if (QCoreApplication::instance()) {
        // Each receiver gets the event type it subscribed with. sendEvent() returns after
        // handling, so the event can live on the stack.
        for (auto& [receiver, type] : m_subscribers) {
            if (!receiver) continue;
            TLocaleChangedEvent ev(type, e.primary);
            QCoreApplication::sendEvent(receiver, &ev);
        }
    }
}

// Takes the first entry with this number; without one the current language stays.
void TSystemLocale::SelectLanguage(int primary)
{
    for (int i = 0; i < Count(); ++i)
        if (m_entries[size_t(i)].primary == primary) {
            SelectIndex(i);
            return;
        }
}

QString TSystemLocale::GetString(int number)
{
    ++m_lookups;
    QString text;
    bool found = false;
    for (const auto& [n, t] : m_cache)
        if (n == number) {
            ++m_hits;
            text = t;
            found = true;
            break;
        }
    if (!found) {
        std::optional<QString> own = m_module ? m_module->String(number) : std::nullopt;
        // An empty text of the language's own still counts as found; only a missing one falls back
        // to the built-in table.
        text = own ? *own : BuiltinString(number);
        // The result is cached even when no table has the number, so a text registered later
        // appears only after a language switch clears the cache.
        m_cache.emplace_back(number, text);
    }
    // Whole percent, rounded down: 2 hits in 3 lookups give 66. The lookup was counted above, so
    // the divisor is not zero.
    m_percent = m_hits * 100 / m_lookups;
    return Expand(text);
}

QString TSystemLocale::Expand(const QString& text) const
{
    QString out = text;
    out.replace(QChar(1), QChar(0x2022));  // cp1251 149, bullet
    out.replace(QChar(2), QChar(0x2026));  // cp1251 133, ellipsis
    return out;
}

void TSystemLocale::Subscribe(QObject* receiver, int eventType)
{
    if (!receiver) return;
    // The QPointer turns null when the receiver is destroyed, and the notification skips it.
    // Subscribing twice brings two events.
    m_subscribers.emplace_back(QPointer<QObject>(receiver), eventType);
}

void TSystemLocale::Unsubscribe(QObject* receiver)
{
    // Drops all of the receiver's subscriptions, whatever their event type, and clears out those
    // of destroyed objects.
    std::erase_if(m_subscribers, [receiver](const auto& s) { return !s.first || s.first.data() == receiver; });
}

void TSystemLocale::SetBroadcast(std::function<void(int, int)> broadcast)
{
    broadcastHook() = std::move(broadcast);
}

std::shared_ptr<ISystemLocale> GetSystemLocale()
{
    return slot().Get();
}

namespace services {
void InstallSystemLocale(std::shared_ptr<ISystemLocale> instance) { slot().Install(std::move(instance)); }
// Callers still holding a reference keep the instance alive; a later GetSystemLocale() builds a
// new one.
void ReleaseSystemLocale() { slot().Release(); }
}  // namespace services
