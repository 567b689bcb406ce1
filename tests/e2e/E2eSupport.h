#pragma once

// What the end-to-end tests share: a local site in a temporary folder, a project file written
// for a test server, runs of the real MirsandCli binary (test CA trusted through SSL_CERT_FILE,
// settings in a temporary XDG_CONFIG_HOME), snapshots of directory trees on disk, and the
// ordering rules an update's progress lines must keep when several connections run at once.

#include "engine/project/Project.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"
#include "support/RunProgram.h"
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

struct CliResult
{
    int exitCode = -1;
    std::vector<std::string> lines; // standard output, line by line
    std::string errors;             // standard error (must stay empty)
};

// A project file in a temporary folder and the program settings folder the runs use.
class CliProject
{
public:
    explicit CliProject(const Project &project);

    // Writes the project again (after a change of its settings).
    void Save(const Project &project);
    // MirsandCli <project file> <arguments...>
    CliResult Run(const std::vector<std::string> &arguments) const;
    // MirsandCli with exactly these arguments (the project file is not added).
    CliResult RunRaw(const std::vector<std::string> &arguments) const;

    const std::string &ProjectPath() const { return projectPath_; }
    const std::string &Folder() const { return folder_.Path(); }
    const std::string &ConfigHome() const { return configHome_; }

private:
    TemporaryFolder folder_;
    std::string projectPath_;
    std::string configHome_;
};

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

// The heading lines of a list or update run that was not quiet.
inline const std::vector<std::string> kLoadingLines = {"Loading local directories...",
                                                       "Loading FTP directories..."};
std::vector<std::string> WithLoadingLines(std::vector<std::string> lines);

// Checks the progress lines of an update (between the loading lines and "Update completed")
// against the lines its list run printed: the same steps, each once, in an order that keeps
// the rules of parallel runs: every deletion before any creation or upload, a directory
// deleted only after everything in it, a directory created before anything in it.
// Returns an empty text when all hold, else what failed.
std::string CheckUpdateOrder(const std::vector<std::string> &updateLines,
                             const std::vector<std::string> &listLines);

// The changing commands a server received from record entry `from` on (DELE, RMD, MKD, STOR),
// written as the progress lines of those steps ("DELE /www/a" -> "Deleting file: /www/a"; a
// name relative to the session's CWD made full), in the order the server received them:
// CheckUpdateOrder then checks what really happened on the server, not only what was printed.
std::vector<std::string> StepsOnServer(const FtpServerFixture &server, size_t from = 0);

// The list run prints the loading lines and exactly these steps; the update then does them
// (CheckUpdateOrder) and ends with "Update completed"; both exit with 0 and print nothing on
// standard error. Returns the update's result.
CliResult ListThenUpdate(const CliProject &runner, const std::vector<std::string> &steps);

// The lines of a run that finds nothing to do.
inline const std::vector<std::string> kNoChanges = {"Loading local directories...",
                                                    "Loading FTP directories...",
                                                    "There are no changes for uploading"};

// The commands a server received whose verb is `verb` (e.g. "MDTM").
std::vector<std::string> CommandsWithVerb(const FtpServerFixture &server, const std::string &verb);

} // namespace mirsand::test
