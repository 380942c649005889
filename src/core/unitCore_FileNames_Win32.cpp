// Folder entries on Windows: names are UTF-16 and Qt decodes every one of them.
#include "unitCore_FileNames.h"

namespace filenames {

QList<TUndecodable> Undecodable(const QString&) { return {}; }

}  // namespace filenames
