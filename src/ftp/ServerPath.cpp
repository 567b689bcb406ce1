/*
 * Splits a "/"-separated path at its last slash into a name and a parent.
 */
#include "ftp/ServerPath.h"

namespace mirsand {

std::string NameOfServerPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ParentOfServerPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // "/a" has parent "/"; "a/" has name "" and parent "a".
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

} // namespace mirsand
