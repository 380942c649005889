#pragma once
// A scheme file of the gauge family read from any folder, as the program's library reads its own
// files, for `scheme check` and `scheme write`, and saved under exactly the name a user gives
// (`scheme new`, `scheme read --out`). The library it came through lives as long as the scheme (the
// scheme keeps a pointer to its kind). Defined in cmd_schemes_file.cpp.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"

#include <memory>

class TCliContext;

// Saves `sheme` as exactly OUT, replacing an existing OUT whole; its folder and names are kept. The
// library writes upper-cased names and adds to a file it finds, and a rename that only changes the
// case does not take on every system: the scheme is saved alone in a fresh folder beside OUT and
// then moved onto the name given. false with the reason in words in *error.
bool SaveShemeAs(TEmbeddedSheme& sheme, const QString& out, QString* error);

class TCliShemeFile {
public:
    // Reads FILE; false after ctx.fail (*rc holds its code): no such file, no [common] section, a
    // DeviceUID of no known kind, or a failed load.
    bool Load(const TCliContext& ctx, const QString& path, int* rc);
    TEDeviceZORVSheme* Sheme() const { return m_sheme; }
    const TEmbeddedShemeIdentify* Kind() const { return m_kind; }

private:
    TApplicationEmbeddedShemes m_library;
    std::unique_ptr<TEmbeddedSheme> m_made;
    TEDeviceZORVSheme* m_sheme = nullptr;
    const TEmbeddedShemeIdentify* m_kind = nullptr;
};
