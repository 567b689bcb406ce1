#include "engine/project/Project.h"

namespace mirsand {

std::shared_ptr<Project> MakeProject()
{
    return std::make_shared<Project>();
}

std::shared_ptr<Project> MakeNewWindowProject()
{
    std::shared_ptr<Project> project = MakeProject();
    project->settings.encoding = ServerEncoding::Utf8;
    return project;
}

bool IsValidHostName(std::string_view text)
{
    for (const char c : text) {
        const bool valid = c == '.' || c == '-' || (c >= '0' && c <= '9') ||
                           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!valid)
            return false;
    }
    return true;
}

} // namespace mirsand
