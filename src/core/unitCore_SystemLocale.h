#pragma once
// ISystemLocale: the user-interface language. It lists the built-in Russian language and the
// language files beside the program (Vorlane.<anything>.lng, a data-only text format, see
// unitCore_LanguageFile.h), keeps one current language, gives message texts by number through a
// cache, and tells windows when the language changes.
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One available language.
struct TLanguageEntry {
    QString file;          // the language file, empty for the built-in language
    int primary = -1;      // primary language identifier (25 Russian)
    int sublanguage = -1;  // sub-language identifier
    int languageId() const { return primary + 1024; }  // the id used for the version block
    int codePage = 1251;
    QString shortName;     // the abbreviated language name, e.g. "RUS" (at most 32 characters)
    QString dateCreated;
    QString dateModified;
    QString author;
};

// The module serving a language's texts and resources: the loaded language file, or the program
// itself (the built-in table) for the built-in language.
class ILocaleModule {
public:
    virtual ~ILocaleModule() = default;
    virtual bool IsBuiltin() const = 0;
    // The module's own text of `number`, nullopt when it has none.
    virtual std::optional<QString> String(int number) const = 0;
    // A named resource of the language (e.g. "LOCALE_FLAG_19", PNG bytes); empty when absent.
    virtual QByteArray Resource(const QString& name) const = 0;
};

class ISystemLocale {
public:
    virtual ~ISystemLocale() = default;

    virtual int Count() const = 0;
    // The entry at `index`, or null out of range.
    virtual const TLanguageEntry* Language(int index) const = 0;
    virtual const TLanguageEntry& CurrentLanguage() const = 0;
    virtual int CurrentIndex() const = 0;

    virtual int CacheHits() const = 0;
    virtual int Lookups() const = 0;
    virtual int HitPercent() const = 0;

    virtual std::shared_ptr<const ILocaleModule> ResourceModule() const = 0;
    // The number of the change notification (a registered QEvent type).
    virtual int ChangedMessage() const = 0;

    virtual void SelectIndex(int index) = 0;
    // Makes current the first entry with that primary identifier; nothing happens when none has it.
    virtual void SelectLanguage(int primary) = 0;

    virtual QString GetString(int number) = 0;
    // The text unchanged: texts written in the program in Russian pass through here.
    virtual QString Translate(const QString& text) const = 0;
    // Byte 1 becomes a bullet, byte 2 an ellipsis.
    virtual QString Expand(const QString& text) const = 0;

    // Registers a (receiver, event type) pair that gets the change notification by a direct call
    // (QCoreApplication::sendEvent of a TLocaleChangedEvent of that type).
    virtual void Subscribe(QObject* receiver, int eventType) = 0;
    virtual void Unsubscribe(QObject* receiver) = 0;
};

// The change notification; primary() is the new language's primary identifier (the message's
// second parameter on Windows).
class TLocaleChangedEvent : public QEvent {
public:
    TLocaleChangedEvent(int type, int primary) : QEvent(QEvent::Type(type)), m_primary(primary) {}
    int primary() const { return m_primary; }

private:
    int m_primary;
};

// The standard dialog texts re-read at each language change: kind captions 100..103, button
// captions 150..160, wizard captions 161, 162, 164. Message boxes and wizards take them from here.
struct TStdDialogTexts {
    QString warning, error, information, confirmation;            // 100..103
    QString yes, no, ok, cancel, abort, retry, ignore, all,       // 150..157
        noToAll, yesToAll, help;                                  // 158..160
    QString back, next, finish;                                   // 161, 162, 164
};
const TStdDialogTexts& StdDialogTexts();

// The language ids and short names the program knows (Windows primary language ids).
namespace localeids {
constexpr int kRussian = 25;
// The Windows primary language id of the user's default language (QLocale::system()).
int UserDefaultPrimary();
// LOCALE_SABBREVLANGNAME-style short name ("RUS", "ENU", ...), "UNK" when unknown.
QString ShortName(int primary, int sublanguage);
}  // namespace localeids

struct TSystemLocaleOptions {
    // Folders searched for Vorlane.*.lng, in order (duplicates skipped); unset: the program's folder
    // and the Run folder.
    std::optional<QStringList> languageFolders;
    // The user's default primary language; unset: localeids::UserDefaultPrimary().
    std::optional<int> userPrimary;
};

class TSystemLocale : public ISystemLocale {
public:
    TSystemLocale();
    explicit TSystemLocale(TSystemLocaleOptions options);
    ~TSystemLocale() override;

    int Count() const override;
    const TLanguageEntry* Language(int index) const override;
    const TLanguageEntry& CurrentLanguage() const override;
    int CurrentIndex() const override { return m_current; }
    int CacheHits() const override { return m_hits; }
    int Lookups() const override { return m_lookups; }
    int HitPercent() const override { return m_percent; }
    std::shared_ptr<const ILocaleModule> ResourceModule() const override { return m_module; }
    int ChangedMessage() const override;
    void SelectIndex(int index) override;
    void SelectLanguage(int primary) override;
    QString GetString(int number) override;
    QString Translate(const QString& text) const override { return text; }
    QString Expand(const QString& text) const override;
    void Subscribe(QObject* receiver, int eventType) override;
    void Unsubscribe(QObject* receiver) override;

    // Language files that were found but skipped (unreadable or damaged), with the reason; the
    // application system writes them to the log once the log exists.
    QStringList Problems() const { return m_problems; }

    // How the change reaches the top-level windows: the program installs a function that posts the
    // event to each of them (core knows no windows). Unset: only the subscribers hear it.
    static void SetBroadcast(std::function<void(int eventType, int primary)> broadcast);

private:
    void scan(const QStringList& folders);

    std::vector<TLanguageEntry> m_entries;
    int m_current = -1;
    std::shared_ptr<const ILocaleModule> m_module;
    std::vector<std::pair<int, QString>> m_cache;
    int m_lookups = 0;
    int m_hits = 0;
    int m_percent = 0;
    std::vector<std::pair<QPointer<QObject>, int>> m_subscribers;
    QStringList m_problems;
};

std::shared_ptr<ISystemLocale> GetSystemLocale();

namespace services {
void InstallSystemLocale(std::shared_ptr<ISystemLocale> instance);
void ReleaseSystemLocale();
}  // namespace services
