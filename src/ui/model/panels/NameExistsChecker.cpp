/*
 * Both checkers look the name up among the directory's subdirectory nodes, then among its file
 * nodes. They count a hit only when the node found carries that side's item: the local checker
 * matches names, the server checker server names.
 */
#include "ui/model/panels/NameExistsChecker.h"

namespace mirsand {

// The first subdirectory node of the name decides, then the first file node.
bool LocalNameExistsChecker::Exists(const std::string &name) const
{
    const auto &subdirectories = m_directory->subdirectories;
    const auto subdirectory = FindItemByName(subdirectories.begin(), subdirectories.end(), name);
    // A same-named subdirectory node without a local directory does not end the search; the file
    // nodes are checked next.
    if (subdirectory != subdirectories.end() && (*subdirectory)->localDirectory)
        return true;
    const auto &files = m_directory->files;
    const auto file = FindItemByName(files.begin(), files.end(), name);
    return file != files.end() && (*file)->localFile;
}

bool ServerNameExistsChecker::Exists(const std::string &name) const
{
    const auto &subdirectories = m_directory->subdirectories;
    const auto subdirectory =
        FindItemByServerName(subdirectories.begin(), subdirectories.end(), name);
    if (subdirectory != subdirectories.end() && (*subdirectory)->serverDirectory)
        return true;
    const auto &files = m_directory->files;
    const auto file = FindItemByServerName(files.begin(), files.end(), name);
    return file != files.end() && (*file)->serverFile;
}

} // namespace mirsand
