#pragma once
// The dead log: errors nobody handled, and errors the program shows in a "logged" error box.
// One file per day, <local app data>/<InternalName>/yyyy-mm-dd.dead.log, appended to (cp1251, CRLF):
//   dd/mm/yyyy hh:nn:ss
//   <empty>
//   text (its own line breaks become CRLF)
//   <empty>
//   {identifier}
//   ---------------------------------------------------------------------- (70 "-")
// GUI-free: the box is shown by the caller; any thread may append (one lock).
#include "unitCore_DeviceTime.h"

#include <QString>

namespace deadlog {

// The identifier of the exception hook's entries.
inline constexpr const char* kHookId = "{AE24726F-FF55-4664-8B2F-277BAD344B1A}";

// The folder of the dead log: <local app data>/<InternalName>; empty when there is none.
QString Folder();
// The file for a given day in `folder`.
QString FileFor(const QString& folder, const TWallTime& day);
// The entry's lines joined with CRLF, ending with CRLF.
QByteArray Entry(const TWallTime& when, const QString& text, const QString& identifier);

// Appends an entry for now to today's file; false when it could not be written.
bool Append(const QString& text, const QString& identifier = QString::fromLatin1(kHookId));
// The same with the folder and the moment given (tests).
bool AppendAt(const QString& folder, const TWallTime& when, const QString& text, const QString& identifier);

}  // namespace deadlog
