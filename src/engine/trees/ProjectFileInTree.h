#pragma once

// A project file saved inside its own local directory would be uploaded with the site, and it
// holds the server's host, user name and stored password. Both programs find it in the loaded
// local tree and leave it out of every run (SyncModel.h).

#include "engine/trees/TreeNodes.h"

#include <string>

namespace mirsand {

// The local path (names from the local root joined with "/") of the file of the local tree
// that is the project file itself; empty when the project has no file yet, the file lies
// outside the local root, or the tree does not hold it. The root and the project file are
// compared as written and with their links resolved, and the match is confirmed by the file's
// identity on disk (device and inode), so a same-named file elsewhere never counts. Reads the
// disk (a few stat calls): call it where the local tree is loaded, not on the UI thread.
std::string FindProjectFileInLocalTree(const std::string &projectFilePath,
                                       const std::string &localRootPath,
                                       const LocalDirectoryNode &localTree);

} // namespace mirsand
