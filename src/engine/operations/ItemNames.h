#pragma once

// Which server names may become the name of a local item, or of a server item, without a user
// typing them.

#include <string_view>

namespace mirsand {

// A byte below U+0020 or U+007F.
bool HasControlCharacter(std::string_view name);

// A name read from the server (or from the comparison tree's other side) that may become one
// path component: IsUsableItemName holds and there is no control character, so it can neither
// leave its directory nor hide what it is from the user.
bool IsSafeForeignName(std::string_view name);

} // namespace mirsand
