#pragma once

// Splitting a "/"-separated path into its directory and its last name: the pooled connection
// names an item by its name after changing into the directory where it cannot name the
// directory itself. It is the one split of the program: the engine's paths of every notation
// (RemoveFileSpec, the parent of a sync-mode path) and the temporary file beside a file being
// replaced split the same way.

#include <string>
#include <string_view>

namespace mirsand {

// The text after the last "/"; the whole text when there is none.
std::string NameOfServerPath(std::string_view path);
// The text before the last "/"; "/" when that "/" is the first character; empty when none.
std::string ParentOfServerPath(std::string_view path);

} // namespace mirsand
