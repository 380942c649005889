/*
 * Decides whether a command may write its output or read its input, and puts failures into words.
 * CheckOutput runs Refusal and hands its words to ctx.fail; ReplaceWith moves the finished file
 * into place afterwards. ReadFailure and WriteFailure are for use after a failure: they look at
 * the path, folder or volume again to find a plainer reason than the code or error they were
 * given. An empty string from Refusal or InputProblem means no objection was found.
 */
#include "unitCli_Output.h"

#include "unitCli_Command.h"
#include "unitCli_FileFacts.h"

#include "unitStorage_Codes.h"
#include "unitStorage_MFD_Codes.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cliout {

namespace {

// Stored measurements start with this signature (the container file of the storage layer).
constexpr char kMeasurementSignature[4] = {'M', 'S', 'D', 'F'};

// A file that cannot be opened or holds fewer than 4 bytes counts as no measurement, so Refusal
// lets such an output pass this test.
bool IsMeasurementFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    char head[4] = {};
    return f.read(head, 4) == 4 && std::memcmp(head, kMeasurementSignature, 4) == 0;
}

}  // namespace

QString ErrorWords(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("disk full");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("disk quota exceeded");
#endif
    case EROFS: return QStringLiteral("the file system is read-only");
    case EACCES:
    case EPERM: return QStringLiteral("no permission (the folder or file is read-only)");
    case ENOENT: return QStringLiteral("no such file or folder");
    case ENOTDIR: return QStringLiteral("a part of the path is not a folder");
    case EISDIR: return QStringLiteral("is a folder");
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case EXDEV: return QStringLiteral("the temporary file is on another file system");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString Refusal(const QString& out, const QStringList& inputs)
{
    if (out.isEmpty()) return QStringLiteral("no output file name given");
    // Caught by the text alone, so "new/" is refused even when no such folder exists; QFileInfo
    // would take "new" as the folder and leave the file name empty.
    if (out.endsWith(QLatin1Char('/'))) return QStringLiteral("is a folder, not a file name");
    const PathFacts facts = Examine(out);
    if (facts.exists) {
        if (facts.isDir) return QStringLiteral("is a folder, not a file name");
        if (!facts.isRegular) return QStringLiteral("is not a regular file");
        // Inputs are compared before the signature is read, so naming an input as the output gives
        // the more exact reason even when it is a measurement.
        for (const QString& in : inputs)
            if (SameFile(out, in)) return QStringLiteral("is the input file %1; choose another output").arg(in);
        if (IsMeasurementFile(out)) return QStringLiteral("is a stored measurement file; choose another output");
    } else if (facts.error != 0) {
        return ErrorWords(facts.error);
    } else if (facts.danglingLink) {
        // A dangling symbolic link: the new file would appear wherever it points.
        return QStringLiteral("is a symbolic link to nothing");
    }
    const QFileInfo info(out);
    // The parent is checked for an existing output too; for a bare name such as a.csv it is the
    // current folder.
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists()) return QStringLiteral("no such folder %1").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir()) return QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder.filePath()));
    return {};
}

QString InputProblem(const QString& path)
{
    const PathFacts facts = Examine(path);
    if (!facts.exists) return facts.error == 0 ? QStringLiteral("no such file") : ErrorWords(facts.error);
    if (facts.isDir) return QStringLiteral("is a folder");
    if (!facts.isRegular) return QStringLiteral("is not a regular file");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ErrorWords(errno);
    if (!IsMeasurementFile(path)) return QStringLiteral("not a measurement file");
    return {};
}

QString ReadFailure(const QString& path, int code)
{
    // The path is examined first: a file that is gone or lacks the signature outranks the loader's
    // code, which picks the words just for a file that passes InputProblem. The code is printed
    // either way.
    QString why = InputProblem(path);
    if (why.isEmpty()) {
        if (code == mfdcode::kNoModelGuid || code == mfdcode::kModelUnknown)
            why = QStringLiteral("a measurement of no known gauge model");
        else if (code == storagecode::kHeaderShort || code == storagecode::kHeaderLengthShort ||
                 code == storagecode::kHeaderRecordShort || code == storagecode::kChunkHeadShort ||
                 code == storagecode::kChunkData)
            why = QStringLiteral("the measurement file is cut short or damaged");
        else
            why = QStringLiteral("the measurement file is damaged");
    }
    return QStringLiteral("cannot read %1: %2 (code %3)").arg(path, why).arg(code);
}

QString WriteFailure(const QString& out, const QFileDevice& file) { return WriteFailure(out, file.error(), file.errorString()); }

QString WriteFailure(const QString& out, QFileDevice::FileError error, const QString& reason)
{
    const QFileInfo folder(QFileInfo(out).absolutePath());
    if (folder.isDir() && !folder.isWritable())
        return QStringLiteral("cannot save %1: the folder is read-only").arg(out);
    const QStorageInfo volume(folder.absoluteFilePath());
    // A volume with 0 bytes available counts as full whatever the error says. The folder test
    // above comes first, so a read-only folder is named even on a full volume.
    if (FailedForFullDisk(error, reason) || (volume.isValid() && volume.bytesAvailable() == 0))
        return QStringLiteral("disk full while saving %1").arg(out);
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("cannot save %1: the file system is read-only").arg(out);
    // The two-argument arg fills both places in one pass, so a %2 within the file name stays as it
    // is.
    return QStringLiteral("cannot save %1: %2").arg(out, reason.isEmpty() ? QStringLiteral("write error") : reason);
}

bool CheckOutput(const TCliContext& ctx, const QString& out, const QStringList& inputs, int* rc)
{
    const QString why = Refusal(out, inputs);
    if (why.isEmpty()) return true;
    *rc = ctx.fail(QStringLiteral("%1: %2").arg(out, why));
    return false;
}

bool ReplaceWith(const QString& done, const QString& out, QString* error)
{
    // QFile::rename would refuse an existing target.
    const int failure = RenameOver(done, out);
    if (failure == 0) return true;
    if (error) *error = ErrorWords(failure);
    // The finished temporary is removed rather than left beside out, so the caller must produce it
    // again before another try.
    QFile::remove(done);
    return false;
}

}  // namespace cliout
