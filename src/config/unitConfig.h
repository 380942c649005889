#pragma once
// TConfig: a configuration root. It knows the file it lives in (a special folder, a file name and
// an extension resolved to one full path) and loads and saves the whole tree through the storage
// steps a back end provides (the JSON one: unitConfig_JSONConfig.h).
//
// Loading never clears settings: values absent from the file keep the constructors' defaults.
#include "unitConfig_Item.h"

#include <QStringList>
#include <QVariant>

class TConfig : public TConfigItem {
    Q_OBJECT
public:
    // folderKind: 0 none, 1 roaming application data, 2 local application data, 3 documents,
    // 4 common application data. fileName: relative or absolute, without extension.
    TConfig(const QString& name, int folderKind, const QString& fileName, const QString& extension);

    int FolderKind() const { return m_folderKind; }
    void SetFolderKind(int kind);
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName);
    const QString& Extension() const { return m_extension; }
    void SetExtension(const QString& extension);
    const QString& ResolvedFile() const { return m_resolvedFile; }

    // Value paths found in the file at the last load.
    const QStringList& Catalogue() const { return m_catalogue; }

    // Exists, Open, ReadFile and Catalogue, then Apply when all succeeded; Close in every case.
    // 0, or the first failing step's code (configresult).
    virtual int Load();
    // Open, then WriteFile; Close in every case.
    virtual int Save();

    // Depth-first (the item itself first, then each child in order): the first item whose path
    // equals `path` without regard to case.
    TConfigItem* FindItem(const QString& path);
    // Assigns one value read from the file to the setting its path names (see the .cpp).
    void SetValue(const QString& path, const QVariant& value);

    // The full path of the file for the three parts, by the rules of the special folders: with a
    // folder kind, that folder plus the file name's folder (created) plus its last component with
    // the extension; without one, a bare name goes beside the program; an empty name gives the
    // program file's own name with the extension.
    static QString ResolveFile(int folderKind, const QString& fileName, const QString& extension);

protected:
    virtual int Exists() = 0;
    virtual int Open() = 0;
    virtual int ReadFile() = 0;
    virtual int Apply() = 0;
    virtual int WriteFile() = 0;
    virtual void Close() = 0;
    virtual int BuildCatalogue(QStringList& list) = 0;

    QStringList m_backendList;  // for the back end's own use

private:
    void resolve();

    int m_folderKind = 0;
    QString m_fileName;
    QString m_extension;
    QString m_resolvedFile;
    QStringList m_catalogue;
};
