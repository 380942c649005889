#pragma once
// A scheme file of the gauge family read from any folder, as the program's library reads its own
// files, for `scheme check` and `scheme write`. The library it came through lives as long as the
// scheme (the scheme keeps a pointer to its kind). Defined in cmd_schemes_file.cpp.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"

#include <memory>

class TCliContext;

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
