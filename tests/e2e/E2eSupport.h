#pragma once

// What the end-to-end tests share beyond support/SiteSupport.h (local sites, projects on test
// servers, snapshots of trees on disk): a project file written for a test server, runs of the
// real MirsandCli binary (test CA trusted through SSL_CERT_FILE, settings in a temporary
// XDG_CONFIG_HOME), and the ordering rules an update's progress lines must keep when several
// connections run at once.

#include "engine/project/Project.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"
#include "support/RunProgram.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirsand::test {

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
    // MirsandCli <project file> <arguments...> as an unprivileged user ("nobody", through
    // setpriv), so that permissions bind as they do for a site's owner: the tests run as root,
    // whom none bind. The project file and the settings folder are given to that user first.
    CliResult RunAsNobody(const std::vector<std::string> &arguments) const;

    const std::string &ProjectPath() const { return projectPath_; }
    const std::string &Folder() const { return folder_.Path(); }
    const std::string &ConfigHome() const { return configHome_; }

private:
    TemporaryFolder folder_;
    std::string projectPath_;
    std::string configHome_;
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

// A file's bytes, as a project file edited by hand is read back.
std::string ReadWhole(const std::string &path);
// text with the first occurrence of from replaced by to; a from that is not there fails the test.
std::string Replaced(std::string text, const std::string &from, const std::string &to);

// The lines of a run that finds nothing to do.
inline const std::vector<std::string> kNoChanges = {"Loading local directories...",
                                                    "Loading FTP directories...",
                                                    "There are no changes for uploading"};

} // namespace mirsand::test
