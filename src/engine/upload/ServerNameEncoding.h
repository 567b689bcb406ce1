#pragma once

// The names a run sends and the encoding the server's sessions speak. A session that speaks
// Windows-1252 cannot carry a name like "Здравствуйте": the upload of it would fail halfway
// through a run whose deletions had already been carried out. So every name of the plan is
// checked before the first command that changes anything.

#include "base/TextHelpers.h"
#include "engine/compare/UploadPlan.h"
#include "engine/trees/TreeNodes.h"

#include <string>

namespace mirsand {

class FTPSessionPool;

// The encoding the pool's sessions speak for names, asked of a session made ready for
// commands (connected, logged in, negotiated). Throws TaskFTPException.
TextEncoding PoolNameEncoding(FTPSessionPool &pool);

// Throws TaskFTPException 22 ("File name not allowed") with the full server path of the first
// item taking part in the plan whose path the encoding cannot carry exactly; the cause names the
// encoding. Nothing when every name fits.
void CheckPlanNames(const DirectoryPlanItem &plan, const std::string &serverRoot,
                    TextEncoding encoding);

// Whether names read through Windows-1252 were written in UTF-8: some name of the tree, taken
// back to the bytes the server sent, is valid UTF-8 beyond ASCII. (A name really written in
// Windows-1252 with letters beyond ASCII is almost never valid UTF-8.)
bool ServerNamesLookUtf8(const ServerDirectoryNode &root);

// "Windows-1252" or "UTF-8".
const char *EncodingName(TextEncoding encoding);

} // namespace mirsand
