#pragma once

// The three path notations of the engine and their small pure helpers:
// - local paths, parts joined with "/";
// - server paths, parts joined with "/"; a project's server root is absolute ("/" alone or "/"
//   followed by parts), item paths below it are relative;
// - sync-mode paths (the keys of SyncProperties): local names from the local root down joined
//   with "/", no leading "/"; the local root itself is "".
// All take and return UTF-8 text (local names are bytes and pass through unchanged).

#include "ftp/ServerPath.h"

#include <memory>
#include <string>
#include <string_view>

namespace mirsand {

// --- Local paths ---

// a when b is empty; b when a is empty; otherwise a, "/" unless a ends with "/", then b. Only
// the end of a is looked at: a b that begins with "/" keeps it.
std::string JoinPath(std::string_view a, std::string_view b);
// A local path read from a project file: "\" is a separator too (roots written on Windows still
// resolve), so every "\" becomes "/"; then the blanks at both ends are removed.
std::string NormalizePath(std::string_view path);
// relative taken against folder, "." and ".." resolved textually; an absolute relative stays as
// it is (resolved). Empty when both are empty.
std::string CombinePath(std::string_view folder, std::string_view relative);
// The folder part: "/a/b" -> "/a", "/a" -> "/", "a" -> "", "a/b/" -> "a/b".
std::string RemoveFileSpec(std::string_view path);
// The file-name part: "/a/b.txt" -> "b.txt"; a trailing "/" stays with its part ("/a/b/" -> "b/").
std::string StripPath(std::string_view path);
// The path without its extension (the last "." of the last part and what follows).
std::string RemoveExtension(std::string_view path);
// The absolute form, relative to the current directory, "." and ".." resolved textually; empty
// for an empty path or when the current directory cannot be found.
std::string GetFullPath(std::string_view path);
// The path as the system finds it, every link and "." and ".." resolved on the disk; empty when
// it cannot be resolved (a part missing or unreadable).
std::string RealPath(const std::string &path);
// The text after the last "." without the dot; empty when there is no "." or a "/" follows it.
std::string GetExtension(std::string_view path);

// True for a text that can stand as one name inside a directory: not empty, not "." or "..",
// no "/", "\", NUL, CR or LF. A name that fails must never be joined to a local or server path
// (it would leave its directory or break the command line that carries it).
bool IsUsableItemName(std::string_view name);

// --- Server paths ---

// a when b is empty; b when a is empty; otherwise a, "/" unless a ends with "/", then b.
std::string JoinServerPath(std::string_view a, std::string_view b);
// "\" turned into "/", one leading "/", parts separated by single "/", no trailing "/";
// empty or only slashes gives "/". "a//b/" -> "/a/b", "\x\y" -> "/x/y".
std::string NormalizeServerPath(std::string_view path);
// NameOfServerPath and ParentOfServerPath: ftp/ServerPath.h.

// --- Sync-mode paths ---

std::string AppendSlash(std::string_view path);
// name when parent is empty (the root), otherwise parent + "/" + name.
std::string ServerChildPath(std::string_view parent, std::string_view name);
// The text before the first "/"; the whole text when there is none.
std::string FirstPathPart(std::string_view path);
// The text after the first "/"; empty when there is none.
std::string RestPathParts(std::string_view path);
// The text before the last "/"; empty (the root) when there is none.
std::string ParentPropertyPath(std::string_view path);
// Whether a sync-mode path read from outside (a project file) may be kept: the empty text (the
// root), or parts joined by single "/" with no ":" or "\", no leading or trailing "/", no part
// "." or "..", and no control character (below U+0020, or U+007F).
bool IsValidServerRelativePath(std::string_view path);

// --- Paths of tree items ---

// The path of an item built by walking its weak parent references up to the root, joining the
// names of every level with join; an item whose parent is gone (or that has none) is a root and
// yields its own name, which for the roots the engine builds is empty. One definition serves
// every node kind: Node needs a `parent` (a std::weak_ptr to its parent node) and nameOf
// picks the name of a level, e.g. for the server path of a tree node:
//   JoinItemPath(node, [](const auto &n) { return n.name; }, JoinServerPath)
template<class Node, class NameOf, class Join>
std::string JoinItemPath(const Node &node, const NameOf &nameOf, const Join &join)
{
    if (auto parent = node.parent.lock())
        return join(JoinItemPath(*parent, nameOf, join), nameOf(node));
    return std::string(nameOf(node));
}

} // namespace mirsand
