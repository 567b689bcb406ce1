#pragma once

// The type list of the file dialogs as Qt name filters: one filter per entry, joined by ";;";
// and the default extension of a save dialog.

#include <string>
#include <string_view>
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

// A save dialog's choice with the default extension: ".extension" is added when the file name
// (after the last "/") holds no "." at all, so "mysite" is saved as "mysite.mirsand" while
// "site.v2" and ".hidden" stay as they are. Unchanged for an empty extension or "*".
std::string WithDefaultExtension(std::string_view path, std::string_view extension);

// The question when the added extension names a file that exists already (the dialog only saw
// the name as typed).
namespace SaveDialogText {
inline constexpr const char *kReplaceCaption = "Confirm Save As";
inline constexpr const char *kReplace = "%s already exists.\nDo you want to replace it?";
} // namespace SaveDialogText

} // namespace mirsand
