/*
 * Creates blank projects and checks host texts.
 */
#include "engine/project/Project.h"

#include <arpa/inet.h>

#include <string>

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

// The empty text passes because the loop never runs. "ftp.example.com" passes; "my_host" fails at
// "_".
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

// "[fe80::1%eth0]" loses its brackets, then its zone, leaving "fe80::1". The copy into a string
// gives inet_pton the NUL-terminated text it needs.
bool IsIpv6Address(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    const size_t zone = text.find('%');
    if (zone != std::string_view::npos)
        text = text.substr(0, zone);
    const std::string address(text);
    in6_addr parsed = {};
    return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

} // namespace mirsand
