#pragma once

// What tests against real servers share: files and folders on disk with chosen times, snapshots
// of directory trees, a local site in a temporary folder, a project joining it to a test server,
// and the commands a server received.

#include "engine/project/Project.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"
#include "support/ServerProcess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirsand::test {

// A fixed moment in the past (2023-06-01 12:00:00 UTC) for file times, in Unix seconds.
inline constexpr int64_t kBaseTime = 1685620800;

// Writes a file (making its folders), optionally with a modification time (Unix seconds and
// nanoseconds).
void WriteFileAt(const std::string &path, const std::string &content,
                 std::optional<int64_t> unixSeconds = {}, long nanoseconds = 0);
void SetFileTime(const std::string &path, int64_t unixSeconds, long nanoseconds = 0);
// The modification time in Unix seconds (the link itself is not followed).
int64_t FileTimeOf(const std::string &path);
void MakeDirectories(const std::string &path);
void RemoveTree(const std::string &path);
bool PathExists(const std::string &path); // the entry itself (a dangling link exists)

// Gives everything below `path` (and path itself) the owner and group of `ownerOf`, so that a
// server running under its own account can change what the test put into its root.
void ChownLike(const std::string &path, const std::string &ownerOf);

// A directory tree on disk: relative path -> "<dir>", "<link:target>", "<other>" or the file's
// content. Links are not followed.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot ReadTree(const std::string &root);

// A local site: a temporary folder to fill.
class LocalSite
{
public:
    LocalSite();
    const std::string &Root() const { return folder_.Path(); }
    std::string Path(const std::string &relative) const { return Root() + "/" + relative; }
    void Write(const std::string &relative, const std::string &content,
               std::optional<int64_t> unixSeconds = kBaseTime)
    {
        WriteFileAt(Path(relative), content, unixSeconds);
    }

private:
    TemporaryFolder folder_;
};

// A project on a test server: host 127.0.0.1, the fixture's port and login, plain FTP, the
// given roots, UTF-8, other settings at their defaults; the root synchronised in full.
std::shared_ptr<Project> MakeServerProject(const FtpServerFixture &server,
                                           const std::string &localRoot,
                                           const std::string &remoteRoot = "/");

// The usual arrangement: a scriptable server whose folder "www" (made here) is the project's
// server root, a local site, and a project joining the two.
struct PyServerSite
{
    explicit PyServerSite(const PyFtpOptions &options = {});

    PyFtpServer server;
    std::string www; // the server's "www" on disk
    LocalSite site;
    std::shared_ptr<Project> project;
};

// The commands a server received whose verb is `verb` (e.g. "MDTM").
std::vector<std::string> CommandsWithVerb(const FtpServerFixture &server, const std::string &verb);

} // namespace mirsand::test
