#pragma once

// Splitting a "/"-separated server path into its directory and its last name: the pooled
// connection names an item by its name after changing into the directory where it cannot name
// the directory itself, the engine uses the same split.

#include <string>
#include <string_view>

namespace mirsand {

// The text after the last "/"; the whole text when there is none.
std::string NameOfServerPath(std::string_view path);
// The text before the last "/"; "/" when that "/" is the first character; empty when none.
std::string ParentOfServerPath(std::string_view path);

} // namespace mirsand
