#pragma once
// Folder entries Qt cannot name. On POSIX a file name is bytes, and Qt decodes it in the locale's
// encoding (UTF-8): a name written by another system in cp1251 does not decode, and QDir leaves it
// out of every listing without a word. On Windows names are UTF-16 and every one decodes, so the
// list is always empty there.
#include <QByteArray>
#include <QList>
#include <QString>

namespace filenames {

struct TUndecodable {
    QByteArray name;  // the name's bytes as the file system holds them
    bool folder = false;
};

// The entries of `folder` whose names do not survive Qt's decoding and encoding back.
QList<TUndecodable> Undecodable(const QString& folder);

// One entry of a folder as a single read of it gives it.
struct TEntry {
    QString name;      // decoded; empty when undecodable
    QByteArray raw;    // the name's bytes when it does not decode (then `name` is empty)
    bool folder = false;
    bool symLink = false;
};
// The entries of `folder` ("." and ".." left out), decodable or not, in one read of the folder:
// what a walk that must also tell undecodable names needs, without reading each folder twice.
QList<TEntry> List(const QString& folder);

// How such a name is shown to a person: its bytes read as cp1251 (the code page a Windows
// workstation of the program writes names in), so "Замер" written there reads as "Замер".
QString Readable(const QByteArray& name);

}  // namespace filenames
