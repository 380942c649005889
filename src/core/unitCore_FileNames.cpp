/*
 * Decodes raw file-name bytes through the cp1251 table, which loses none.
 */
#include "unitCore_FileNames.h"

#include "unitCore_CP1251.h"

namespace filenames {

QString Readable(const QByteArray& name) { return cp1251::decode(name); }

}  // namespace filenames
