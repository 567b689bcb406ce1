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

} // namespace mirsand
