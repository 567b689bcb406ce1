#pragma once

// A name as the text of the rename dialog's edit, and the edited text back as a name. Names are
// bytes (a local name as the file system gave it; a server name as its session read it, which
// in a UTF-8 session keeps the server's bytes), so a name need not be valid UTF-8. The edit
// text carries each byte that is not part of valid UTF-8 as one UTF-16 unit of its own,
// U+DC80..U+DCFF for the bytes 0x80..0xFF (a lone low surrogate, which no valid text holds, so
// nothing else can be taken for it). An edit then changes only what was typed: every byte the
// user left alone comes back as it was.

#include <optional>
#include <string>
#include <string_view>

namespace mirsand {

std::u16string NameToEditText(std::string_view name);

// The name the edited text stands for; none when the text holds a UTF-16 unit that is neither
// part of a character nor one of the byte escapes (a lone surrogate of another range, as pasted
// text may bring): no name can be made of it without changing something the user did not type.
std::optional<std::string> EditTextToName(std::u16string_view text);

} // namespace mirsand
