#pragma once

// What the two name dialogs accept: the typed text trimmed of white space, checked in a fixed
// order, each refusal with the text the dialog shows while it stays open.

#include <functional>
#include <string>
#include <string_view>

namespace mirsand {

enum class NameCheck
{
    Accepted,
    Empty,
    InadmissibleCharacters, // "/", "\", NUL, CR or LF
    NotValid,               // "." or ".."
    AlreadyExists,
};

struct NameCheckResult
{
    NameCheck check = NameCheck::Accepted;
    std::string name; // the trimmed text
};

// Whether an item of exactly that name exists where the new one would go.
using NameExistsFunction = std::function<bool(const std::string &name)>;

// The new-directory dialog: empty, characters, "."/"..", then the checker.
NameCheckResult CheckNewDirectoryName(std::string_view typed, const NameExistsFunction &exists);

// The rename dialog: as above, but the checker is asked only when the name differs
// (case-sensitively) from the item's current one, so the unchanged name and a change of case
// alone are accepted unless another item has exactly the new name.
NameCheckResult CheckNewItemName(std::string_view typed, std::string_view currentName,
                                 const NameExistsFunction &exists);

// The error box texts; empty for Accepted.
std::string NewDirectoryNameMessage(NameCheck check);
std::string NewItemNameMessage(NameCheck check);

} // namespace mirsand
