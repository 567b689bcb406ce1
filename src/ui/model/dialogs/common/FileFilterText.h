#pragma once

// The type list of the file dialogs as Qt name filters: one filter per entry, joined by ";;".

#include <string>
#include <vector>

namespace mirsand {

// One entry of a file dialog's type list: {"mirsand", "Project files"}. The extension is given
// without its dot; "*" stands for every file.
struct FilterEntry
{
    std::string extension;
    std::string description;
};

// "Project files (*.mirsand)" for an entry with a description, "*.mirsand" for one without;
// the extension "*" gives the pattern "*" (every name, with or without a dot). Entries in
// order, joined by ";;"; empty for no entries.
std::string BuildFilterString(const std::vector<FilterEntry> &entries);

} // namespace mirsand
