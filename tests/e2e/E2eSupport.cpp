#include "e2e/E2eSupport.h"

#include "engine/project/ProjectFile.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace mirsand::test {

namespace fs = std::filesystem;

void WriteFileAt(const std::string &path, const std::string &content,
                 std::optional<int64_t> unixSeconds, long nanoseconds)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteTextFile(path, content);
    if (unixSeconds)
        SetFileTime(path, *unixSeconds, nanoseconds);
}

void SetFileTime(const std::string &path, int64_t unixSeconds, long nanoseconds)
{
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), nanoseconds},
                               {static_cast<time_t>(unixSeconds), nanoseconds}};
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
    if (stat(ownerOf.c_str(), &owner) != 0)
        throw std::runtime_error("cannot stat " + ownerOf);
    const auto change = [&](const fs::path &entry) {
        if (lchown(entry.c_str(), owner.st_uid, owner.st_gid) != 0)
            throw std::runtime_error("cannot change the owner of " + entry.string());
    };
    change(path);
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
            tree[relative] = "<link:" + fs::read_symlink(entry).string() + ">";
        } else if (fs::is_directory(status)) {
            tree[relative] = "<dir>";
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
    project = MakeServerProject(server, site.Root(), "/www");
}

CliProject::CliProject(const Project &project)
    : folder_("mirsand-e2e-project")
    , projectPath_(folder_.Path() + "/site.mirsand")
    , configHome_(folder_.Path() + "/config")
{
    MakeDirectories(configHome_);
    Save(project);
}

void CliProject::Save(const Project &project)
{
    SaveProject(project, projectPath_);
}

CliResult CliProject::Run(const std::vector<std::string> &arguments) const
{
    std::vector<std::string> all{projectPath_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunRaw(all);
}

CliResult CliProject::RunRaw(const std::vector<std::string> &arguments) const
{
    const ProgramResult result =
        RunProgram(kCliPath, arguments,
                   {"SSL_CERT_FILE=" + TestCertificateAuthority::Get().CaFile(),
                    "XDG_CONFIG_HOME=" + configHome_});
    return {result.exitCode, SplitLines(result.output), result.errors};
}

std::vector<std::string> WithLoadingLines(std::vector<std::string> lines)
{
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
        if (line.rfind(prefix, 0) == 0)
            return Step{kind, line.substr(prefix.size())};
    }
    return std::nullopt;
}

bool IsBelow(const std::string &path, const std::string &directory)
{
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
    std::vector<std::string> sortedExpected = expected;
    std::vector<std::string> sortedSeen = seen;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    std::sort(sortedSeen.begin(), sortedSeen.end());
    if (sortedExpected != sortedSeen)
        return "the update's steps differ from the list run's";

    bool creating = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        if (!IsDeletion(step.kind))
            creating = true;
        else if (creating)
            return "deletion after a creation or upload: " + seen[i];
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
    EXPECT_EQ(update.lines.size(), list.lines.size() + 1);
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

std::vector<std::string> CommandsWithVerb(const FtpServerFixture &server, const std::string &verb)
{
    std::vector<std::string> found;
    for (const std::string &line : server.ReceivedCommands()) {
        if (line == verb || line.rfind(verb + " ", 0) == 0)
            found.push_back(line);
    }
    return found;
}

} // namespace mirsand::test
