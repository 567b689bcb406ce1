/*
 * Pure text helpers for the local, server and sync-mode path notations; only GetFullPath and
 * RealPath ask the system. ResolveDots is the textual resolver shared by CombinePath and
 * GetFullPath, and LastInnerSlash decides where StripPath splits. RemoveFileSpec and
 * ParentPropertyPath hand the parent split to ParentOfServerPath from ftp/ServerPath.
 */
#include "engine/common/PathHelpers.h"

#include "ftp/ServerPath.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mirsand {
namespace {

// Resolves "." and ".." and collapses repeated "/" without touching the file system, as the
// path arithmetic of the project reader expects (a root that does not exist yet still
// resolves). ".." above "/" stays at "/"; leading ".." of a relative path are kept.
std::string ResolveDots(std::string_view path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // Looping until pos reaches the size takes in the part after the last "/". A trailing "/"
    // yields an empty part, which is skipped.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        // A ".." removes the previous real part. With none left, it is kept in a relative path and
        // dropped in an absolute one. For example, "/a/./b/../c" gives "/a/c", and "../x/.." gives
        // "..".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    // A relative path that cancels out, such as "a/..", becomes "." rather than empty, while an
    // empty input stays empty.
    if (result.empty() && !path.empty()) {
        // g++ 12 at -O2 wrongly reports a -Wrestrict overlap inside std::string's assignment of
        // a one-character literal, inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        result = ".";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    return result;
}

// Position of the last "/" that is not the final character, or npos.
size_t LastInnerSlash(std::string_view path)
{
    // Searching from size - 2 skips a final "/": in "/a/b/" the slash found is the one at index 2.
    // Texts shorter than 2 have none, so "/" stays whole in StripPath.
    return path.size() < 2 ? std::string_view::npos : path.rfind('/', path.size() - 2);
}

} // namespace

std::string JoinPath(std::string_view a, std::string_view b)
{
    if (b.empty())
        return std::string(a);
    if (a.empty())
        return std::string(b);
    std::string result(a);
    // Only the end of a is checked, so "a" and "/b" give "a//b".
    if (result.back() != '/')
        result += '/';
    result += b;
    return result;
}

std::string NormalizePath(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    // Only spaces are trimmed, not tabs, and an all-space text gives empty. For example, "  C:\x\y
    // " gives "C:/x/y".
    const size_t first = result.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = result.find_last_not_of(' ');
    return result.substr(first, last - first + 1);
}

std::string CombinePath(std::string_view folder, std::string_view relative)
{
    // An absolute relative path ignores folder entirely.
    if (!relative.empty() && relative.front() == '/')
        return ResolveDots(relative);
    const std::string joined = JoinPath(folder, relative);
    return joined.empty() ? std::string() : ResolveDots(joined);
}

std::string RemoveFileSpec(std::string_view path)
{
    // "a/b/" names the folder a/b; "/" stays "/". Otherwise the split of every "/"-separated path.
    if (path.size() > 1 && path.back() == '/')
        return std::string(path.substr(0, path.size() - 1));
    return ParentOfServerPath(path);
}

std::string StripPath(std::string_view path)
{
    const size_t slash = LastInnerSlash(path);
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string RemoveExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A "." inside a directory part does not count: in "dir.v2/file" the last "/" follows the dot,
    // so the path is returned whole, while "a.tar.gz" loses only ".gz".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetFullPath(std::string_view path)
{
    if (path.empty())
        return {};
    if (path.front() == '/')
        return ResolveDots(path);
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE when the buffer is too small, so the buffer is doubled and the call
    // retried; any other error gives empty.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return ResolveDots(JoinPath(buffer.data(), path));
}

std::string RealPath(const std::string &path)
{
    // Given a null buffer, realpath returns memory from malloc, which the deleter releases with
    // free. A null result becomes empty.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string GetExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // A "/" after the dot means the dot belongs to a directory part, as in "a.b/c".
    if (path.find('/', dot) != std::string_view::npos)
        return {};
    return std::string(path.substr(dot + 1));
}

bool IsUsableItemName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 5 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0\r\n", 5)) == std::string_view::npos;
}

// Local paths use "/" on this platform too, so the two notations join alike.
std::string JoinServerPath(std::string_view a, std::string_view b)
{
    return JoinPath(a, b);
}

std::string NormalizeServerPath(std::string_view path)
{
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    // Starting from "/" makes an empty or all-slash path give "/". A separator is added only when
    // another part follows, so no trailing "/" remains: "a//b/" gives "/a/b".
    std::string result = "/";
    size_t pos = text.find_first_not_of('/');
    while (pos != std::string::npos) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos)
            end = text.size();
        result.append(text, pos, end - pos);
        pos = text.find_first_not_of('/', end);
        if (pos != std::string::npos)
            result += '/';
    }
    return result;
}

std::string AppendSlash(std::string_view path)
{
    std::string result(path);
    result += '/';
    return result;
}

std::string ServerChildPath(std::string_view parent, std::string_view name)
{
    // The root's empty path gives a child path with no leading "/".
    if (parent.empty())
        return std::string(name);
    return AppendSlash(parent) + std::string(name);
}

std::string FirstPathPart(std::string_view path)
{
    // When there is no "/", find gives npos and substr then takes the whole text.
    return std::string(path.substr(0, path.find('/')));
}

std::string RestPathParts(std::string_view path)
{
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string ParentPropertyPath(std::string_view path)
{
    // A property path never starts with "/", so the server path rule gives its parent as it is.
    return ParentOfServerPath(path);
}

bool IsValidServerRelativePath(std::string_view path)
{
    if (path.empty())
        return true;
    if (path.find_first_of(":\\") != std::string_view::npos)
        return false;
    for (const char c : path) {
        // The check works on bytes, so every byte of a multi-byte UTF-8 character, all at or above
        // 0x80, passes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    // Splitting on "/" finds the leading and trailing "/" and "//" as empty parts.
    size_t pos = 0;
    while (true) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        // A leading, trailing or doubled "/" shows up here as an empty part, so "/a", "a/" and
        // "a//b" are all refused.
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            return true;
        pos = end + 1;
    }
}

} // namespace mirsand
