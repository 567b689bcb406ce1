#include "ui/model/dialogs/common/FileFilterText.h"

#include "engine/common/PathHelpers.h"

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
    if (extension.empty() || extension == "*" || path.empty() || path.back() == '/')
        return result;
    if (StripPath(path).find('.') == std::string::npos)
        result.append(".").append(extension);
    return result;
}

} // namespace mirsand
