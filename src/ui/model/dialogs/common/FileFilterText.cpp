/*
 * Builds the Qt name-filter string for the file dialogs and adds a save dialog's default
 * extension, treating "/" as the only path separator.
 */
#include "ui/model/dialogs/common/FileFilterText.h"

namespace mirsand {

std::string BuildFilterString(const std::vector<FilterEntry> &entries)
{
    std::string text;
    for (const FilterEntry &entry : entries) {
        const std::string pattern = entry.extension == "*" ? "*" : "*." + entry.extension;
        if (!text.empty()) {
            text += ";;";
        }
        text += entry.description.empty() ? pattern : entry.description + " (" + pattern + ")";
    }
    return text;
}

std::string WithDefaultExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    // A path ending in "/" is left alone. Only the last component is checked, so "v1.0/site" still
    // gets the extension.
    if (extension.empty() || extension == "*" || path.empty() || path.back() == '/')
        return result;
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string_view::npos)
        result.append(".").append(extension);
    return result;
}

} // namespace mirsand
