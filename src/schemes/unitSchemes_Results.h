#pragma once
// Result codes of the work-scheme area: 0 for success, negative for failure. Like every code of the
// program they are not translated into texts; a window shows them as a number.
namespace shemecode {

constexpr int kOk = 0;

// Scheme files (Load / Save / DeleteStorage of a scheme).
constexpr int kFileMissing = -6001;     // load: the scheme file does not exist (the scheme keeps no task)
constexpr int kFileUnreadable = -6002;  // load: the file exists but cannot be read
constexpr int kWrongKind = -6003;       // load: no "common" section, or a DeviceUID of another kind: no task
constexpr int kWriteFailed = -6004;     // save: the file could not be written; the old one is intact
constexpr int kNoFileName = -6005;      // save / delete: the scheme has no folder or no file name
constexpr int kRenameFailed = -6006;    // delete: the file could not be renamed to its "del" name

// Scheme library.
constexpr int kUnknownKind = -6007;     // create: no registered kind has that identifier
constexpr int kNotListed = -6008;       // delete: the scheme is not one of the library's

// Task forms.
constexpr int kRawTooShort = -6009;     // a raw task image shorter than its 30 bytes
constexpr int kListFull = -6010;        // a task added to a scheme that already holds its capacity

}  // namespace shemecode
