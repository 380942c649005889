#pragma once
// TConfigJSON: the JSON back end of a configuration root. The file is the dialect of
// unitConfig_JSONParser.h / unitConfig_JSONPrinter.h; its scalar values are applied to the tree by
// their paths, and the tree is written back as nested objects built from the items' properties.
//
// Saving merges: the tree as this root last read or wrote the file is kept (its base), and a save
// reads the file as it is then and writes over it only the members this root changed since; what
// another writer (vorlane-cli, a second program) changed meanwhile stays, and is taken into the
// tree. The read and the write hold the file's update lock (unitCore_FileLock.h).
//
// A file that exists but is not in the dialect is moved aside as "<file>.bad" (replacing an older
// one) and the log says so, so that the save at exit does not silently overwrite what the operator
// may want to mend by hand; the tree keeps its defaults.
#include "unitConfig.h"
#include "unitConfig_JSON.h"

#include <QFileDevice>

#include <memory>
#include <vector>

class TConfigJSON : public TConfig {
    Q_OBJECT
public:
    TConfigJSON(const QString& name, int folderKind, const QString& fileName);

    // TConfig::Load, then the loaded tree becomes the base of the next save's merge.
    int Load() override;

    // The in-memory tree of the last save.
    const TJSONobject& Tree() const { return *m_root; }
    // The parser's message of the last load that failed on the file's text; empty otherwise.
    const QString& LastError() const { return m_lastError; }
    // Why the last save could not write the file (the device's error and its text); NoError and
    // empty after a save that wrote it.
    QFileDevice::FileError LastSaveError() const { return m_saveError; }
    const QString& LastSaveErrorText() const { return m_saveErrorText; }
    // Where the last unreadable file was moved; empty when none was.
    const QString& BadFileKept() const { return m_badFile; }

    // The JSON tree of an item and its children, as the file holds it (public for the tests and
    // for roots that print their settings).
    static void Build(const TConfigItem& item, TJSONobject& container);

protected:
    int Exists() override;
    int Open() override;
    int ReadFile() override;
    int Apply() override;
    int WriteFile() override;
    void Close() override {}
    int BuildCatalogue(QStringList& list) override;

private:
    void keepBadFile();
    std::unique_ptr<TJSONobject> built() const;
    void mergeWithFile();
    void applyTaken(const TJSONbase& node);

    std::unique_ptr<TJSONobject> m_base;  // the tree as last read or written; none before
    std::vector<const TJSONbase*> m_taken;  // nodes of m_root that came from the file at the merge

    std::unique_ptr<TJSONobject> m_root;  // the in-memory root
    std::unique_ptr<TJSONbase> m_parsed;  // the file's own root (an object or a list)
    QString m_lastError;
    QString m_badFile;
    QFileDevice::FileError m_saveError = QFileDevice::NoError;
    QString m_saveErrorText;
};
