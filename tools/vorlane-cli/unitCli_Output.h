#pragma once
// Files the commands write. An output is checked before any work is done: it must not be a folder,
// a device or other special file, one of the command's own inputs (the same file under any name:
// hard link, symbolic link, "./x" or "../d/x"), or a stored measurement; its folder must exist. An
// existing output is only ever replaced whole: the new content goes to a temporary file beside it
// and is renamed over it once complete.
#include <QFileDevice>
#include <QString>
#include <QStringList>

class TCliContext;

namespace cliout {

// Why OUT may not be written, in words ("is a folder", ...), or an empty string when it may.
QString Refusal(const QString& out, const QStringList& inputs);

// The same as a command step: false after ctx.fail (*rc holds its code).
bool CheckOutput(const TCliContext& ctx, const QString& out, const QStringList& inputs, int* rc);

// Moves the finished file `done` over `out` in one step (both in the same folder); the old `out`,
// if any, is replaced whole. false with the reason in *error.
bool ReplaceWith(const QString& done, const QString& out, QString* error);

// A system error number in words, as the commands print them ("disk full", "folder is read-only").
QString ErrorWords(int error);

// What keeps PATH from being read as a stored measurement ("no such file", "is a folder", "not a
// measurement file", ...), or an empty string for a readable file that starts as a measurement.
QString InputProblem(const QString& path);

// Why a stored measurement could not be read, in words, with the loader's code after them:
// "cannot read F: no such file (code -2003)", "...: not a measurement file (code -2008)".
QString ReadFailure(const QString& path, int code);

// Why `file` (opened for OUT, written or committed) failed, in words: "disk full while saving OUT",
// "cannot save OUT: the folder is read-only", or the system's own reason.
QString WriteFailure(const QString& out, const QFileDevice& file);
// The same from the error a failed save kept (TSafeFile::Error() and ErrorString()).
QString WriteFailure(const QString& out, QFileDevice::FileError error, const QString& reason);

}  // namespace cliout
