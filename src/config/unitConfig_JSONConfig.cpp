/*
 * Turns a configuration tree into JSON and back, and lets several writers share one file. On load,
 * the text is parsed into m_parsed, from which the catalogue is taken and each scalar is handed to
 * SetValue under its dotted path; the resulting tree is then rebuilt as m_base. On save, the tree
 * is built into m_root, merged with the file's present content against m_base, and written. Values
 * that came from the file are then applied to the tree, and m_base is renewed.
 */
#include "unitConfig_JSONConfig.h"

#include "unitConfig_JSONMerge.h"
#include "unitConfig_JSONParser.h"
#include "unitConfig_JSONPrinter.h"
#include "unitConfig_Properties.h"
#include "unitConfig_Result.h"
#include "unitCore_FileLock.h"
#include "unitCore_SystemLog.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Event code of the configuration's lines in the daily log.
constexpr std::uint32_t kLogCode = 0x80020001;

// Declared ahead because it and buildChild call each other.
void buildElement(const TConfigItem& item, TJSONobject& object);

// Adds the item to the container under its own name, in the shape its kind asks for. Put replaces
// a member of the same name, so of two siblings with equal names only the later is written.
void buildChild(const TConfigItem& item, TJSONobject& container)
{
    switch (item.ItemKind()) {
    case TConfigItem::kValueList: {
        const auto& values = static_cast<const TConfigList&>(item);
        auto list = std::make_unique<TJSONlist>();
        for (int i = 0; i < values.Count(); ++i) {
            const QVariant v = values.Value(i);
            switch (v.metaType().id()) {
            case QMetaType::Short: case QMetaType::Int: list->AddInteger(v.toInt()); break;
            case QMetaType::Bool: list->AddBoolean(v.toBool()); break;
            case QMetaType::QString: list->AddString(v.toString()); break;
            default: break;
            }
        }
        container.Put(item.Name(), std::move(list));
        break;
    }
    case TConfigItem::kStructList: {
        auto list = std::make_unique<TJSONlist>();
        for (int i = 0; i < item.ChildCount(); ++i) {
            auto element = std::make_unique<TJSONobject>();
            buildElement(*item.Child(i), *element);
            // The list names the element by its position ("ARR#0", "ARR#1"); the child's own name
            // is not used.
            list->Add(std::move(element));
        }
        container.Put(item.Name(), std::move(list));
        break;
    }
    default: {
        auto object = std::make_unique<TJSONobject>();
        configprops::AddTo(item, *object);
        for (int i = 0; i < item.ChildCount(); ++i) buildChild(*item.Child(i), *object);
        container.Put(item.Name(), std::move(object));
        break;
    }
    }
}

// An element of a structure list: its properties, then its own children by the same rules.
void buildElement(const TConfigItem& item, TJSONobject& object)
{
    configprops::AddTo(item, object);
    for (int i = 0; i < item.ChildCount(); ++i) buildChild(*item.Child(i), object);
}

// Depth-first over a container: `visit` gets every node, containers before their children.
template <class Visit>
void walk(const TJSONbase& node, Visit&& visit)
{
    // The starting node itself is not visited. Count throws on a scalar, so only containers may be
    // passed in or descended into.
    for (int i = 0; i < node.Count(); ++i) {
        const TJSONbase* child = node.Item(i);
        visit(*child);
        if (child->IsContainer()) walk(*child, visit);
    }
}

}  // namespace

TConfigJSON::TConfigJSON(const QString& name, int folderKind, const QString& fileName)
    : TConfig(name, folderKind, fileName, QStringLiteral("json")), m_root(std::make_unique<TJSONobject>())
{
}

void TConfigJSON::Build(const TConfigItem& item, TJSONobject& container) { buildChild(item, container); }

int TConfigJSON::Exists() { return QFileInfo::exists(ResolvedFile()) ? configresult::kOk : configresult::kNoFile; }

int TConfigJSON::Open() { return configresult::kOk; }

int TConfigJSON::ReadFile()
{
    m_lastError.clear();
    m_badFile.clear();
    m_parsed.reset();
    m_root->Clear();
    QByteArray text;
    if (!TJSONParser::ReadFileText(ResolvedFile(), &text)) return configresult::kUnreadable;
    TJSONParseResult result = TJSONParser::Parse(text);
    if (!result.ok()) {
        m_lastError = result.error;
        keepBadFile();
        return configresult::kBadFile;
    }
    // Text that parses without yielding a root is reported as empty and left in place; only a
    // parse error moves the file aside.
    if (!result.root) return configresult::kEmptyFile;
    m_parsed = std::move(result.root);
    return configresult::kOk;
}

void TConfigJSON::keepBadFile()
{
    const QString file = ResolvedFile();
    const QString bad = file + QStringLiteral(".bad");
    // QFile::rename does not overwrite, so an older ".bad" has to go first. If the rename fails,
    // m_badFile stays empty.
    QFile::remove(bad);
    const bool kept = QFile::rename(file, bad);
    if (kept) m_badFile = bad;
    const QString line = kept ? QStringLiteral("Configuration file %1 cannot be read (%2); kept as %3, defaults used")
                                    .arg(file, m_lastError, bad)
                              : QStringLiteral("Configuration file %1 cannot be read (%2) nor kept aside; defaults used")
                                    .arg(file, m_lastError);
    if (auto log = GetSystemLog()) log->Write(kLogCode, line);
}

int TConfigJSON::BuildCatalogue(QStringList& list)
{
    list.clear();
    if (!m_parsed) return configresult::kCatalogueFailed;
    try {
        walk(*m_parsed, [&](const TJSONbase& node) { list.append(node.Path()); });
    } catch (const TJSONError&) {
        return configresult::kCatalogueFailed;
    }
    return configresult::kOk;
}

// A file holding {"Configuration":{"Main":{"Width":80}}} leads to one call,
// SetValue("Configuration.Main.Width", 80).
int TConfigJSON::Apply()
{
    if (!m_parsed) return configresult::kOk;
    try {
        walk(*m_parsed, [&](const TJSONbase& node) {
            if (!node.IsContainer()) SetValue(node.Path(), node.Value());
        });
    } catch (...) {
        // A failing pair ends the applying; what was applied stays.
    }
    return configresult::kOk;
}

int TConfigJSON::Load()
{
    const int rc = TConfig::Load();
    try {
        // Built whatever rc is: after a failed load the base holds the tree as it stands, and a
        // later save measures its changes from that.
        m_base = built();
    } catch (const TJSONError&) {
        m_base.reset();
    }
    return rc;
}

std::unique_ptr<TJSONobject> TConfigJSON::built() const
{
    auto root = std::make_unique<TJSONobject>();
    buildChild(*this, *root);
    return root;
}

// The file as it is now, with what this root changed since its base written over it.
void TConfigJSON::mergeWithFile()
{
    // Cleared before the early returns, since WriteFile has already freed the nodes that old
    // entries could point to.
    m_taken.clear();
    if (!m_base || !QFileInfo::exists(ResolvedFile())) return;
    QByteArray text;
    if (!TJSONParser::ReadFileText(ResolvedFile(), &text)) return;
    TJSONParseResult file = TJSONParser::Parse(text);
    // A file that does not parse now is replaced whole, as before.
    if (!file.ok() || !file.root || file.root->Kind() != jkObject) return;
    // With 80 in the base, 80 here and 100 in the file, 100 is kept and noted in m_taken; with 120
    // here, 120 is written.
    m_root = jsonmerge::Merge(*m_root, m_base.get(), *static_cast<const TJSONobject*>(file.root.get()), &m_taken);
}

// Another writer's values taken from the file go into the tree too, so this root goes on with them.
void TConfigJSON::applyTaken(const TJSONbase& node)
{
    // A scalar is applied directly because walk would ask it for children.
    if (!node.IsContainer()) {
        SetValue(node.Path(), node.Value());
        return;
    }
    walk(node, [&](const TJSONbase& n) {
        if (!n.IsContainer()) SetValue(n.Path(), n.Value());
    });
}

int TConfigJSON::WriteFile()
{
    m_parsed.reset();
    m_root->Clear();
    try {
        buildChild(*this, *m_root);
    } catch (const TJSONError&) {
        return configresult::kWriteFailed;
    }
    m_saveError = QFileDevice::NoError;
    m_saveErrorText.clear();
    // Held until return, so that no other holder of the lock can write between the merge's read
    // and the save.
    const TFileUpdateLock lock(ResolvedFile());
    try {
        mergeWithFile();
    } catch (const TJSONError&) {
        m_taken.clear();  // the file's tree was not walkable: ours is written whole
    }
    // A failed save leaves m_base alone, so the same changes still count as changes next time.
    if (!TJSONPrinter::SaveToFile(*m_root, ResolvedFile(), &m_saveError, &m_saveErrorText))
        return configresult::kWriteFailed;
    try {
        for (const TJSONbase* node : m_taken) applyTaken(*node);
        // Must follow the applying: if the base stayed at 80 while the tree took 100, the next
        // save would treat 100 as this root's own change and write it over a newer value.
        m_base = built();
    } catch (...) {
        // A pair that cannot be applied keeps what was applied; the file is written.
        m_base.reset();
    }
    m_taken.clear();
    return configresult::kOk;
}
