/*
 * Runs the MirsandCli binary for end-to-end tests and checks what an update did. CliProject saves
 * the project into a temporary folder that also holds a settings folder, then runs the binary with
 * the test CA file in SSL_CERT_FILE and that folder as XDG_CONFIG_HOME, collecting the exit code,
 * output lines and standard error. CheckUpdateOrder compares an update's progress lines with those
 * of a list run and checks the order of deletions and directories. StepsOnServer rebuilds such
 * lines from the server's command record, so the same check can apply to what the server received.
 * ListThenUpdate chains a list run, an update run and that check.
 */
#include "e2e/E2eSupport.h"

#include "engine/project/ProjectFile.h"
#include "support/SiteSupport.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace mirsand::test {

// folder_ is declared before projectPath_ and configHome_, so it already exists when they are
// built from its path; reordering those fields would break this.
CliProject::CliProject(const Project &project)
    : folder_("mirsand-e2e-project")
    , projectPath_(folder_.Path() + "/site.mirsand")
    , configHome_(folder_.Path() + "/config")
{
    // The settings folder is created before any run, since every run passes it as XDG_CONFIG_HOME.
    MakeDirectories(configHome_);
    Save(project);
}

void CliProject::Save(const Project &project)
{
    SaveProject(project, projectPath_);
}

CliResult CliProject::Run(const std::vector<std::string> &arguments) const
{
    // The project path always comes first, e.g. Run({"-u", "-q"}) runs MirsandCli
    // <folder>/site.mirsand -u -q.
    std::vector<std::string> all{projectPath_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunRaw(all);
}

CliResult CliProject::RunRaw(const std::vector<std::string> &arguments) const
{
    // SSL_CERT_FILE points certificate checks at the test authority's CA file, and XDG_CONFIG_HOME
    // keeps program settings inside the temporary folder.
    const ProgramResult result =
        RunProgram(kCliPath, arguments,
                   {"SSL_CERT_FILE=" + TestCertificateAuthority::Get().CaFile(),
                    "XDG_CONFIG_HOME=" + configHome_});
    return {result.exitCode, SplitLines(result.output), result.errors};
}

CliResult CliProject::RunAsNobody(const std::vector<std::string> &arguments) const
{
    // The folder, the project file and the settings folder are handed to kNobodyId as both user
    // and group. The first chown that fails throws and leaves the earlier ones already changed.
    for (const std::string &path : {folder_.Path(), projectPath_, configHome_}) {
        if (chown(path.c_str(), kNobodyId, kNobodyId) != 0)
            throw std::runtime_error("cannot give " + path + " to nobody");
    }
    const std::string id = std::to_string(kNobodyId);
    // setpriv sets the real and effective user and group to nobody and clears supplementary groups
    // before it starts MirsandCli. HOME is pointed at the temporary folder as well.
    std::vector<std::string> all{"--reuid=" + id, "--regid=" + id, "--clear-groups", kCliPath,
                                 projectPath_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramResult result =
        RunProgram("/usr/bin/setpriv", all,
                   {"SSL_CERT_FILE=" + TestCertificateAuthority::Get().CaFile(),
                    "XDG_CONFIG_HOME=" + configHome_, "HOME=" + folder_.Path()});
    return {result.exitCode, SplitLines(result.output), result.errors};
}

std::string ReadWhole(const std::string &path)
{
    // Binary mode returns line endings unchanged; a file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    // Only the first match is replaced; a missing from is recorded as a non-fatal test failure,
    // and the text comes back unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> WithLoadingLines(std::vector<std::string> lines)
{
    // For example, {"Update completed"} becomes the two loading lines followed by it.
    lines.insert(lines.begin(), kLoadingLines.begin(), kLoadingLines.end());
    return lines;
}

namespace {

enum class StepKind
{
    DeleteFile,
    DeleteDirectory,
    CreateDirectory,
    UploadFile
};

struct Step
{
    StepKind kind;
    std::string path;
};

std::optional<Step> ParseStep(const std::string &line)
{
    static constexpr std::array<std::pair<std::string_view, StepKind>, 4> kPrefixes = {{
        {"Deleting file: ", StepKind::DeleteFile},
        {"Deleting directory: ", StepKind::DeleteDirectory},
        {"Creating directory: ", StepKind::CreateDirectory},
        {"Uploading file: ", StepKind::UploadFile},
    }};
    for (const auto &[prefix, kind] : kPrefixes) {
        // rfind from position 0 is a prefix test; loading lines and "Update completed" match no
        // prefix, give nullopt, and are skipped by the callers.
        if (line.rfind(prefix, 0) == 0)
            return Step{kind, line.substr(prefix.size())};
    }
    return std::nullopt;
}

bool IsBelow(const std::string &path, const std::string &directory)
{
    // The size check and the added '/' keep the directory itself and similar names out: below
    // "/www/a" is "/www/a/b", but not "/www/a" or "/www/ab".
    return path.size() > directory.size() + 1 && path.rfind(directory + "/", 0) == 0;
}

bool IsDeletion(StepKind kind)
{
    return kind == StepKind::DeleteFile || kind == StepKind::DeleteDirectory;
}

} // namespace

std::string CheckUpdateOrder(const std::vector<std::string> &updateLines,
                             const std::vector<std::string> &listLines)
{
    std::vector<std::string> expected;
    for (const std::string &line : listLines) {
        if (ParseStep(line))
            expected.push_back(line);
    }
    std::vector<Step> steps;
    std::vector<std::string> seen;
    for (const std::string &line : updateLines) {
        if (std::optional<Step> step = ParseStep(line)) {
            steps.push_back(*step);
            seen.push_back(line);
        }
    }
    // Sorted copies compare the steps as multisets, so missing or repeated steps fail while a
    // different order passes here; order is checked below on the unsorted steps.
    std::vector<std::string> sortedExpected = expected;
    std::vector<std::string> sortedSeen = seen;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    std::sort(sortedSeen.begin(), sortedSeen.end());
    if (sortedExpected != sortedSeen)
        return "the update's steps differ from the list run's";

    // Once a creation or upload is seen, creating stays true, so a later deletion fails: DELE a,
    // MKD b, DELE c fails at c.
    bool creating = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        if (!IsDeletion(step.kind))
            creating = true;
        else if (creating)
            return "deletion after a creation or upload: " + seen[i];
        // Every pair is checked, so the cost is quadratic. A directory deletion fails if any step
        // below it comes later, and a directory creation fails if any step below it comes earlier.
        for (size_t j = 0; j < steps.size(); ++j) {
            if (!IsBelow(steps[j].path, step.path))
                continue;
            if (step.kind == StepKind::DeleteDirectory && j > i)
                return "directory deleted before its contents: " + seen[i];
            if (step.kind == StepKind::CreateDirectory && j < i)
                return "directory created after its contents: " + seen[i];
        }
    }
    return {};
}

CliResult ListThenUpdate(const CliProject &runner, const std::vector<std::string> &steps)
{
    const CliResult list = runner.Run({"-list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.lines, WithLoadingLines(steps));
    CliResult update = runner.Run({"-update"});
    EXPECT_EQ(update.exitCode, 0);
    // The update repeats every line of the list run and adds "Update completed", so it has exactly
    // one line more.
    EXPECT_EQ(update.lines.size(), list.lines.size() + 1);
    // The empty check keeps back() from running on an empty vector when the update printed
    // nothing.
    EXPECT_EQ(update.lines.empty() ? std::string() : update.lines.back(), "Update completed");
    EXPECT_EQ(CheckUpdateOrder(update.lines, list.lines), "");
    EXPECT_EQ(list.errors + update.errors, "");
    return update;
}

std::vector<std::string> StepsOnServer(const FtpServerFixture &server, size_t from)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSteps = {{
        {"DELE ", "Deleting file: "},
        {"RMD ", "Deleting directory: "},
        {"MKD ", "Creating directory: "},
        {"STOR ", "Uploading file: "},
    }};
    // Commands may name items relative to the session's current directory: follow each
    // connection's CWD (every connection that is looked at changes directory before it names
    // anything relative; one that does not keeps its relative names, which then match no line).
    std::map<int, std::string> current;
    // Absolute names, and names on a connection with no recorded CWD, come back unchanged.
    // Otherwise the name is joined with a single '/': after CWD /www, STOR a.txt gives /www/a.txt,
    // and after CWD /, it gives /a.txt.
    const auto resolve = [&](int connection, const std::string &name) {
        if (name.empty() || name.front() == '/')
            return name;
        const std::string &directory = current[connection];
        if (directory.empty())
            return name;
        return directory + (directory.back() == '/' ? "" : "/") + name;
    };
    const std::vector<ReceivedCommand> record = server.ReceivedCommandRecord();
    std::vector<std::string> steps;
    for (size_t i = 0; i < record.size(); ++i) {
        const ReceivedCommand &command = record[i];
        const std::string &line = command.line;
        // CWD is tracked for every record entry, including those before from, so a directory
        // entered earlier still resolves later names; a relative CWD is resolved against the
        // previous one.
        if (line.rfind("CWD ", 0) == 0) {
            current[command.connection] = resolve(command.connection, line.substr(4));
            continue;
        }
        if (i < from)
            continue;
        for (const auto &[verb, prefix] : kSteps) {
            if (line.rfind(verb, 0) == 0) {
                steps.push_back(std::string(prefix) +
                                resolve(command.connection, line.substr(verb.size())));
            }
        }
    }
    return steps;
}

} // namespace mirsand::test
