/*
 * Implements the file helpers for site tests with std::filesystem and with POSIX calls that act on
 * a link itself, not on its target. It also snapshots directory trees into a map and builds a
 * project that points at a server fixture. ReadTree walks the tree through a private recursive
 * helper that keys each entry by its path relative to the first root, so a nested file comes out
 * as "a/b". PyServerSite depends on its members being built in declaration order: the server, then
 * its www path, then the local site, then the project that needs both.
 */
#include "support/SiteSupport.h"

#include "engine/project/ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace mirsand::test {

namespace fs = std::filesystem;

void WriteFileAt(const std::string &path, const std::string &content,
                 std::optional<int64_t> unixSeconds, long nanoseconds)
{
    // Made first so that a path such as root/a/b/f.txt can be written when a and b do not exist
    // yet.
    fs::create_directories(fs::path(path).parent_path());
    WriteTextFile(path, content);
    if (unixSeconds)
        SetFileTime(path, *unixSeconds, nanoseconds);
}

void SetFileTime(const std::string &path, int64_t unixSeconds, long nanoseconds)
{
    // Both entries, the access time and the modification time, get the same moment.
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), nanoseconds},
                               {static_cast<time_t>(unixSeconds), nanoseconds}};
    // AT_SYMLINK_NOFOLLOW sets the time of a link itself, which matches FileTimeOf reading it with
    // lstat.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

int64_t FileTimeOf(const std::string &path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    // Whole seconds only: any nanoseconds that SetFileTime wrote are dropped.
    return info.st_mtim.tv_sec;
}

void MakeDirectories(const std::string &path)
{
    fs::create_directories(path);
}

void RemoveTree(const std::string &path)
{
    fs::remove_all(path);
}

bool PathExists(const std::string &path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0;
}

void ChownLike(const std::string &path, const std::string &ownerOf)
{
    struct stat owner
    {
    };
    // stat follows links, so ownerOf may be a link. The entries below are changed with lchown, so
    // the change never passes through a link.
    if (stat(ownerOf.c_str(), &owner) != 0)
        throw std::runtime_error("cannot stat " + ownerOf);
    const auto change = [&](const fs::path &entry) {
        if (lchown(entry.c_str(), owner.st_uid, owner.st_gid) != 0)
            throw std::runtime_error("cannot change the owner of " + entry.string());
    };
    change(path);
    // symlink_status stops a link to a folder from being descended into.
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const auto &entry : fs::recursive_directory_iterator(path))
            change(entry.path());
    }
}

namespace {

void ReadTreeInto(const fs::path &root, const fs::path &directory, TreeSnapshot &tree)
{
    std::vector<fs::path> entries;
    for (const auto &entry : fs::directory_iterator(directory))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path &entry : entries) {
        // Lexically: fs::relative would resolve a link to the path of what it points at.
        const std::string relative = entry.lexically_relative(root).string();
        const fs::file_status status = fs::symlink_status(entry);
        if (fs::is_symlink(status)) {
            // The target text is recorded as stored, so a dangling link still appears.
            tree[relative] = "<link:" + fs::read_symlink(entry).string() + ">";
        } else if (fs::is_directory(status)) {
            tree[relative] = "<dir>";
            // The original root is passed down, which keeps every key relative to it.
            ReadTreeInto(root, entry, tree);
        } else if (fs::is_regular_file(status)) {
            tree[relative] = ReadTextFile(entry.string());
        } else {
            tree[relative] = "<other>";
        }
    }
}

} // namespace

TreeSnapshot ReadTree(const std::string &root)
{
    TreeSnapshot tree;
    ReadTreeInto(root, root, tree);
    return tree;
}

LocalSite::LocalSite()
    : folder_("mirsand-e2e-site")
{}

std::shared_ptr<Project> MakeServerProject(const FtpServerFixture &server,
                                           const std::string &localRoot,
                                           const std::string &remoteRoot)
{
    std::shared_ptr<Project> project = MakeProject();
    ProjectSettings &settings = project->settings;
    settings.localRoot = localRoot;
    settings.hostName = server.Host();
    settings.port = static_cast<uint32_t>(server.Port());
    settings.remoteRoot = remoteRoot;
    settings.encryption = Encryption::Plain; // plain
    settings.anonymous = false;
    settings.userName = server.User();
    settings.password = server.Password();
    settings.encoding = ServerEncoding::Utf8; // UTF-8
    return project;
}

PyServerSite::PyServerSite(const PyFtpOptions &options)
    : server(PyFtpServer::Start(options))
    , www(server.Root() + "/www")
{
    MakeDirectories(www);
    // site is already built here, because it is declared before project.
    project = MakeServerProject(server, site.Root(), "/www");
}

std::vector<std::string> CommandsWithVerb(const FtpServerFixture &server, const std::string &verb)
{
    std::vector<std::string> found;
    for (const std::string &line : server.ReceivedCommands()) {
        // Matches the bare verb, or the verb followed by a space. "MDTM" therefore finds "MDTM
        // a.txt" but not a longer verb that starts with it. The comparison is case-sensitive.
        if (line == verb || line.rfind(verb + " ", 0) == 0)
            found.push_back(line);
    }
    return found;
}

} // namespace mirsand::test
