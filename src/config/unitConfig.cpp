/*
 * Turns a folder kind, a file name and an extension into one path, and drives loading and saving
 * through the virtual steps of a back end. Each setter resolves the path again at once, so
 * ResolvedFile matches the three parts. Load and Save stop at the first failing step but still
 * call Close. SetValue takes a dotted path from the file, finds the item with FindItem and hands
 * the value to configprops::Assign or to a value list.
 */
#include "unitConfig.h"

#include "unitConfig_Properties.h"
#include "unitConfig_Result.h"
#include "unitCore_Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TConfig::TConfig(const QString& name, int folderKind, const QString& fileName, const QString& extension)
    : TConfigItem(name, nullptr), m_folderKind(folderKind), m_fileName(fileName), m_extension(extension)
{
    resolve();
}

void TConfig::SetFolderKind(int kind)
{
    if (kind == m_folderKind) return;
    m_folderKind = kind;
    // Resolving can create folders on disk, so changing several parts one by one may create a
    // folder for an intermediate combination.
    resolve();
}

void TConfig::SetFileName(const QString& fileName)
{
    if (fileName == m_fileName) return;
    m_fileName = fileName;
    resolve();
}

void TConfig::SetExtension(const QString& extension)
{
    if (extension == m_extension) return;
    m_extension = extension;
    resolve();
}

void TConfig::resolve() { m_resolvedFile = ResolveFile(m_folderKind, m_fileName, m_extension); }

namespace {

// Windows-style names ("Vorlane\Configuration") use "\" between components.
QString normalized(const QString& path) { return QDir::fromNativeSeparators(QString(path).replace('\\', '/')); }

QString withExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    const QString dir = path.left(path.size() - info.fileName().size());
    // Just the last suffix is replaced: "a.b.c" with extension "json" gives "a.b.json". The
    // extension is passed without its dot.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return dir + base + '.' + extension;
}

}  // namespace

QString TConfig::ResolveFile(int folderKind, const QString& fileName, const QString& extension)
{
    QString result = normalized(fileName);
    if (folderKind != 0) {
        const QString special = folders::Special(folderKind);
        if (!special.isEmpty()) {
            const QFileInfo info(result);
            // With "Sub\Name", sub is "Sub", so special/Sub is created and the result is
            // special/Sub/Name plus the extension.
            const QString sub = result.contains('/') ? info.path() : QString();
            const QString folder = sub.isEmpty() ? special : special + '/' + sub;
            QDir().mkpath(folder);
            result = withExtension(folder + '/' + info.fileName(), extension);
        }
    }
    // A name that went through a special folder has a "/" by now and skips this. So does
    // "Sub/Name" with kind 0, which is returned without an added extension.
    if (!result.isEmpty() && !result.contains('/')) {
        QString dir = folders::ProgramDir();
        if (dir.isEmpty()) dir = QDir::currentPath();
        result = withExtension(dir + '/' + result, extension);
    }
    if (result.isEmpty()) {
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                             : QDir::currentPath() + QStringLiteral("/Vorlane");
        result = withExtension(program, extension);
    }
    return result;
}

int TConfig::Load()
{
    int rc = Exists();
    if (rc == configresult::kOk) rc = Open();
    if (rc == configresult::kOk) rc = ReadFile();
    // When an earlier step fails, m_catalogue keeps the paths of the previous load.
    if (rc == configresult::kOk) rc = BuildCatalogue(m_catalogue);
    if (rc == configresult::kOk) rc = Apply();
    // Runs even when Exists failed and Open was not called, so a back end's Close must cope with a
    // file that is not open.
    Close();
    return rc;
}

int TConfig::Save()
{
    int rc = Open();
    if (rc == configresult::kOk) rc = WriteFile();
    Close();
    return rc;
}

TConfigItem* TConfig::FindItem(const QString& path)
{
    // Iterative depth-first walk; the item itself comes first.
    std::vector<TConfigItem*> stack{this};
    while (!stack.empty()) {
        TConfigItem* item = stack.back();
        stack.pop_back();
        if (item->Path().compare(path, Qt::CaseInsensitive) == 0) return item;
        // Pushed last to first, so child 0 is popped next and its whole subtree is visited before
        // child 1.
        for (int i = item->ChildCount() - 1; i >= 0; --i) stack.push_back(item->Child(i));
    }
    return nullptr;
}

// One pair of the file. The part before the last "." names the item, the part after it the
// property. A property name "ARR#<i>" is a value of a value list; an item path containing
// ".ARR#<i>" names a property of element i of a structure list (appended when i is past the end).
// Pairs that name no item, no property, or an item of the wrong kind are skipped.
void TConfig::SetValue(const QString& path, const QVariant& value)
{
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0) return;
    QString itemPath = path.left(dot).trimmed().toUpper();
    const QString property = path.mid(dot + 1).trimmed().toUpper();

    // The number after ARR# is not read; values reach AddValue in the order of the calls.
    if (property.startsWith(QLatin1String("ARR#"))) {
        auto* list = qobject_cast<TConfigList*>(FindItem(itemPath));
        if (!list) return;
        switch (value.metaType().id()) {
        case QMetaType::Bool: case QMetaType::QString: list->AddValue(value); break;
        case QMetaType::Int: case QMetaType::LongLong:
            // Whole numbers outside int are dropped rather than wrapped: 2147483648 adds nothing.
            if (value.toLongLong() >= INT_MIN && value.toLongLong() <= INT_MAX) list->AddValue(value.toInt());
            break;
        default: break;
        }
        return;
    }

    const qsizetype arr = itemPath.indexOf(QLatin1String(".ARR#"));
    if (arr >= 0) {
        bool ok = false;
        // For "ROOT.LIST.ARR#2.NAME" the item path is "ROOT.LIST.ARR#2", and skipping the 5
        // characters of ".ARR#" leaves "2". A deeper path leaves something like "2.SUB", which is
        // no number, so the pair is skipped.
        const int index = itemPath.mid(arr + 5).toInt(&ok);
        if (!ok) return;
        itemPath = itemPath.left(arr);
        auto* structure = qobject_cast<TConfigStruct*>(FindItem(itemPath));
        if (!structure) return;
        configprops::Assign(*structure->Element(index), property, value);
        return;
    }

    if (TConfigItem* item = FindItem(itemPath)) configprops::Assign(*item, property, value);
}
