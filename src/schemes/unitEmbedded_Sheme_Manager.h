#pragma once
// The scheme library: the application service IApplicationEmbeddedShemes (TApplicationEmbeddedShemes)
// that knows the registered scheme kinds and keeps the user's schemes as files in one folder (the
// directory slot "Sheme" of the configuration, with its extension). The library window and the
// scheme-parameters dialog live with the other windows; they plug in through TShemeWindowHooks.
#include "unitEmbedded_Sheme.h"

#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "unitConfig_Sections.h"

// What the windows above supply: the library window, shown to browse or to choose a scheme of a kind.
struct TShemeWindowHooks {
    std::function<void(IApplicationEmbeddedShemes& library)> open;
    // The scheme the user picked, or none.
    std::function<TEmbeddedSheme*(IApplicationEmbeddedShemes& library, const TEGUID& kind)> choose;
};

class IApplicationEmbeddedShemes {
public:
    virtual ~IApplicationEmbeddedShemes() = default;

    // Reads the folder and the extension of the directory slot "Sheme" and the window's
    // configuration item (Configuration.ShemeSetup) through the configuration.
    virtual void Initialise() = 0;
    virtual QString Folder() const = 0;
    virtual QString Extension() const = 0;
    // An internal count (the number of folder loads so far); callers have no use for it.
    virtual int InternalCount() const = 0;
    // Adds a kind (owned by the library); the registered copy.
    virtual const TEmbeddedShemeIdentify* RegisterKind(TEmbeddedShemeIdentify kind) = 0;
    // Lists every scheme file of the folder whose kind is registered (the list is emptied first);
    // a file that cannot be loaded is skipped. The number of schemes listed.
    virtual int LoadFolder() = 0;
    // Runs every kind's defaults creator; false when one of them failed.
    virtual bool CreateDefaults() = 0;
    // A new scheme of a kind, saved into the folder and listed; none (and the code) when the kind
    // is unknown or the file cannot be written.
    virtual TEmbeddedSheme* CreateSheme(const TEGUID& kind, const QString& name, const QString& description,
                                        int* code = nullptr) = 0;
    // Unlists the scheme, renames its file to "del" and frees it; a result code.
    virtual int DeleteSheme(TEmbeddedSheme* sheme) = 0;
    // Sets every listed scheme's kind from its DeviceUID.
    virtual void Relink() = 0;
    virtual void OpenLibraryWindow() = 0;
    virtual TEmbeddedSheme* ChooseSheme(const TEGUID& kind) = 0;
    virtual int ShemeCount() const = 0;
    virtual TEmbeddedSheme* Sheme(int index) const = 0;
    virtual int KindCount() const = 0;
    virtual const TEmbeddedShemeIdentify* Kind(int index) const = 0;
    // The first kind with that identifier, or none.
    virtual const TEmbeddedShemeIdentify* KindById(const TEGUID& identifier) const = 0;

    // An empty scheme of a kind that the library does not list (a gauge's own copy of its tasks);
    // none when the kind is not registered.
    virtual std::unique_ptr<TEmbeddedSheme> NewSheme(const TEGUID& kind) const = 0;
    // Set the folder and the extension directly (tools and tests without a configuration).
    virtual void SetFolder(const QString& folder) = 0;
    virtual void SetExtension(const QString& extension) = 0;
    // The window's settings (Configuration.ShemeSetup); none before Initialise and once the
    // configuration tree has been released.
    virtual TConfigItemShemeSetup* SetupItem() const = 0;
    virtual void SetWindowHooks(TShemeWindowHooks hooks) = 0;
};

class TApplicationEmbeddedShemes : public IApplicationEmbeddedShemes {
public:
    TApplicationEmbeddedShemes() = default;
    ~TApplicationEmbeddedShemes() override;

    void Initialise() override;
    QString Folder() const override;
    QString Extension() const override;
    int InternalCount() const override;
    const TEmbeddedShemeIdentify* RegisterKind(TEmbeddedShemeIdentify kind) override;
    int LoadFolder() override;
    bool CreateDefaults() override;
    TEmbeddedSheme* CreateSheme(const TEGUID& kind, const QString& name, const QString& description,
                                int* code = nullptr) override;
    int DeleteSheme(TEmbeddedSheme* sheme) override;
    void Relink() override;
    void OpenLibraryWindow() override;
    TEmbeddedSheme* ChooseSheme(const TEGUID& kind) override;
    int ShemeCount() const override;
    TEmbeddedSheme* Sheme(int index) const override;
    int KindCount() const override;
    const TEmbeddedShemeIdentify* Kind(int index) const override;
    const TEmbeddedShemeIdentify* KindById(const TEGUID& identifier) const override;
    std::unique_ptr<TEmbeddedSheme> NewSheme(const TEGUID& kind) const override;
    void SetFolder(const QString& folder) override;
    void SetExtension(const QString& extension) override;
    TConfigItemShemeSetup* SetupItem() const override;
    void SetWindowHooks(TShemeWindowHooks hooks) override;

private:
    const TEmbeddedShemeIdentify* lastKindById(const TEGUID& identifier) const;
    std::unique_ptr<TEmbeddedSheme> make(const TEmbeddedShemeIdentify& kind) const;

    mutable QRecursiveMutex m_lock;
    std::vector<std::unique_ptr<TEmbeddedSheme>> m_shemes;
    std::vector<std::unique_ptr<TEmbeddedShemeIdentify>> m_kinds;
    QString m_folder;
    QString m_extension;
    QPointer<TConfigItemShemeSetup> m_setup;  // the configuration tree goes first at exit
    TShemeWindowHooks m_hooks;
    int m_loads = 0;
};

std::shared_ptr<IApplicationEmbeddedShemes> GetApplicationEmbeddedShemes();

namespace services {
void InstallApplicationEmbeddedShemes(std::shared_ptr<IApplicationEmbeddedShemes> instance);
void ReleaseApplicationEmbeddedShemes();
}  // namespace services
