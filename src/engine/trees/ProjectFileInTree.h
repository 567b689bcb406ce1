#pragma once

// A project file saved inside its own local directory would be uploaded with the site, and it
// holds the server's host, user name and stored password. Both programs find it in the loaded
// local tree and leave it out of every run (SyncModel.h).

#include "engine/trees/TreeNodes.h"

#include <string>
#include <vector>

namespace mirsand {

// The local paths (names from the local root joined with "/") of the files of the local tree
// that are the project file itself on disk (same device and inode): the file, a link to it, a
// hard link of it, or the file seen through a linked folder, in tree order. Empty when the
// project has no file yet or the tree holds none of them; a same-named or same-content file
// elsewhere never counts. Reads the disk (a stat of each file of the project file's size): call
// it where the local tree is loaded, not on the UI thread.
std::vector<std::string> FindProjectFileInLocalTree(const std::string &projectFilePath,
                                                    const std::string &localRootPath,
                                                    const LocalDirectoryNode &localTree);

} // namespace mirsand
