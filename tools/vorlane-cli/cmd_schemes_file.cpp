// Reading a scheme file for the scheme commands (unitCli_ShemeFile.h).
#include "unitCli_Command.h"
#include "unitCli_Output.h"
#include "unitCli_ShemeFile.h"

#include "unitSchemes_Results.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

// Saves a scheme under a path the caller chooses and loads one from a path. A save goes to a
// scratch folder first, and only a finished file replaces the target. A load reads the header
// first, because its DeviceUID decides which kind of object to create, and then reads the whole
// file into that object. Both return false on failure, with the reason in error or reported
// through ctx.fail and rc.
bool SaveShemeAs(TEmbeddedSheme& sheme, const QString& out, QString* error)
{
    const QFileInfo file(out);
    // The folder lies beside the target, so the final replacement stays on one volume.
    // QTemporaryDir removes it when the function ends.
    QTemporaryDir scratch(file.absolutePath() + QStringLiteral("/.vorlane-scheme-XXXXXX"));
    if (!scratch.isValid()) {
        *error = cliout::ErrorWords(errno);
        return false;
    }
    const QString folder = sheme.Folder, name = sheme.FileName, extension = sheme.Extension;
    sheme.Folder = scratch.path();
    sheme.FileName = file.fileName();
    sheme.Extension.clear();
    const int saved = sheme.Save();
    // Read while the scratch path is still set. The scheme's own path is put back before the
    // result is tested, so a failed save restores it too.
    const QString written = sheme.FullPath();
    sheme.Folder = folder;
    sheme.FileName = name;
    sheme.Extension = extension;
    if (saved != shemecode::kOk) {
        *error = QStringLiteral("the scheme could not be saved (code %1)").arg(saved);
        return false;
    }
    return cliout::ReplaceWith(written, out, error);
}

bool TCliShemeFile::Load(const TCliContext& ctx, const QString& path, int* rc)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        *rc = ctx.fail(QStringLiteral("%1: no such file").arg(path));
        return false;
    }
    m_library.SetFolder(file.absolutePath());
    RegisterShemeKinds_ZORV(m_library);

    TCustomEmbeddedSheme header;
    header.Folder = file.absolutePath();
    header.FileName = file.fileName();
    header.Extension.clear();
    if (!header.ReadHeader()) {
        *rc = ctx.fail(QStringLiteral("%1: not a scheme file (no [common] section)").arg(file.filePath()));
        return false;
    }
    m_kind = m_library.KindById(header.DeviceUID);
    if (!m_kind) {
        *rc = ctx.fail(QStringLiteral("%1: DeviceUID %2 is no known scheme kind")
                           .arg(file.filePath(), header.DeviceUID.isNull() ? QStringLiteral("(none)") : header.DeviceUID.toString()));
        return false;
    }
    m_made = m_library.NewSheme(m_kind->Identifier);
    // m_made keeps the object; m_sheme only points to it as the gauge type and is null for any
    // other type.
    m_sheme = dynamic_cast<TEDeviceZORVSheme*>(m_made.get());
    if (!m_sheme) {
        *rc = ctx.fail(QStringLiteral("%1: no scheme of the gauge family").arg(file.filePath()));
        return false;
    }
    m_sheme->Folder = file.absolutePath();
    m_sheme->FileName = file.fileName();
    m_sheme->Extension.clear();
    const int loaded = m_sheme->Load();
    if (loaded != shemecode::kOk) {
        *rc = ctx.fail(QStringLiteral("%1: load failed, code %2").arg(file.filePath()).arg(loaded));
        m_sheme = nullptr;
        return false;
    }
    return true;
}
