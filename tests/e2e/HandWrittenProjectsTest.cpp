// Project files written or edited by hand, run as cron runs them (from another working folder,
// where a folder of the site's name lies too): a slip that would leave a setting or a sync mode
// at a default that deletes stops the run before anything connects, a rename rule that gives a
// file no usable name stops the update before anything changes, and a relative local root is
// the folder beside the project file.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestPaths.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

// The console started in workingFolder on the runner's project file.
CliResult RunIn(const CliProject &runner, const std::string &workingFolder,
                const std::string &argument)
{
    const ProgramResult result =
        RunProgram("/bin/sh",
                   {"-c", "cd \"$1\" && exec \"$2\" \"$3\" \"$4\"", "sh", workingFolder, kCliPath,
                    runner.ProjectPath(), argument},
                   {"SSL_CERT_FILE=" + TestCertificateAuthority::Get().CaFile(),
                    "XDG_CONFIG_HOME=" + runner.ConfigHome()});
    return {result.exitCode, SplitLines(result.output), result.errors};
}

// serverRootPath: where the server shows its root folder ("" when chrooted to it).
// mistypeRoot: try the server root's name in the wrong case too; only where the server is
// chrooted, since the root it would fall back to is the server's own "/".
void RunHandWrittenSlips(const FtpServerFixture &server, const std::string &serverRootPath,
                         bool mistypeRoot)
{
    const std::string root = server.Root();
    const std::string www = root + "/www";
    WriteFileAt(root + "/mail/inbox", "mail beside the site");
    WriteFileAt(www + "/index.html", "old home", kBaseTime);
    WriteFileAt(www + "/notes.txt", "notes", kBaseTime);
    WriteFileAt(www + "/todo.txt", "todo", kBaseTime);
    WriteFileAt(www + "/uploads/photo.jpg", "a visitor's upload");
    ChownLike(root, root);

    TemporaryFolder cronHome("mirsand-cron-home");
    // A folder of the site's name where cron starts: never the site.
    WriteFileAt(cronHome.Path() + "/site/unrelated.txt", "not the site");

    auto project = MakeServerProject(server, "site", serverRootPath + "/www");
    project->syncProperties.SetDirectoryMode("uploads", SyncMode::NoSync);
    CliProject runner(*project);
    const std::string site = runner.Folder() + "/site";
    WriteFileAt(site + "/index.html", "new home", kBaseTime + 60);
    WriteFileAt(site + "/notes.txt", "notes", kBaseTime);
    WriteFileAt(site + "/todo.txt", "todo", kBaseTime);
    const std::string path = runner.ProjectPath();
    const std::string good = ReadWhole(path);
    const TreeSnapshot before = ReadTree(root);

    // Each slip refuses the file, on standard output, before anything connects.
    std::vector<std::pair<std::string, std::string>> slips = {
        {Replaced(good, R"(path="uploads" sync="no-sync")", R"(path="uploads" sync="keep")"),
         "unknown value \"keep\" of \"sync\" for directory \"uploads\": the values are "
         "\"inherit\", \"full\", \"merge\" and \"no-sync\""},
        {Replaced(good, R"(path="uploads" sync="no-sync")", R"(path="uploads")"),
         "no \"sync\" for directory \"uploads\""},
    };
    if (mistypeRoot) {
        slips.push_back({Replaced(good, R"(name="remoteRoot")", R"(name="remoteroot")"),
                         "setting \"remoteroot\" is not known (names are case-sensitive): did "
                         "you mean \"remoteRoot\"?"});
    }
    for (const auto &[text, why] : slips) {
        SCOPED_TRACE(why);
        WriteFileAt(path, text);
        for (const char *argument : {"-list", "-update"}) {
            const CliResult result = RunIn(runner, cronHome.Path(), argument);
            EXPECT_EQ(result.exitCode, 3);
            EXPECT_EQ(result.lines,
                      (std::vector<std::string>{"File \"" + path + "\" parse error: " + why}));
        }
        EXPECT_EQ(ReadTree(root), before);
    }
    const size_t commandsBefore = server.ReceivedCommandRecord().size();

    // Rename rules that give no usable name: named by every run, and the update changes nothing.
    const struct
    {
        std::vector<RenameRule> rules;
        std::string notes, todo; // why, for each file
    } ruleCases[] = {
        {{{"*.txt", "readme.txt"}},
         ": the new name \"readme.txt\" is also the new name of another file in its directory",
         ": the new name \"readme.txt\" is also the new name of another file in its directory"},
        {{{"*.txt", "txt/*.txt"}},
         ": the new name \"txt/notes.txt\" is not a file name (it cannot hold a folder, \"/\" or "
         "\"\\\", nor be \".\" or \"..\")",
         ": the new name \"txt/todo.txt\" is not a file name (it cannot hold a folder, \"/\" or "
         "\"\\\", nor be \".\" or \"..\")"},
    };
    for (const auto &c : ruleCases) {
        project->renameRules = c.rules;
        runner.Save(*project);
        const std::vector<std::string> said = {
            "Rename rule error: " + site + "/notes.txt" + c.notes,
            "Rename rule error: " + site + "/todo.txt" + c.todo,
            "Nothing is changed on the FTP-server while a rename rule gives a file no usable "
            "name: mend the rules in project file " +
                path,
        };
        const CliResult list = RunIn(runner, cronHome.Path(), "-list");
        EXPECT_EQ(list.exitCode, 0);
        EXPECT_EQ(list.lines, WithLoadingLines(said));
        const CliResult update = RunIn(runner, cronHome.Path(), "-update");
        EXPECT_EQ(update.exitCode, 3);
        EXPECT_EQ(update.lines, WithLoadingLines(said));
        EXPECT_EQ(ReadTree(root), before);
    }
    for (const std::string &step : StepsOnServer(server, commandsBefore))
        ADD_FAILURE() << "changed on the server: " << step;

    // Mended, with the sync word as a hand writes it: the site from beside the project file
    // goes up, the visitors' uploads and everything beside the site stay.
    project->renameRules.clear();
    runner.Save(*project);
    WriteFileAt(path, Replaced(ReadWhole(path), R"(path="uploads" sync="no-sync")",
                               R"(path="uploads" sync="No Sync")"));
    const std::string remote = serverRootPath + "/www";
    const CliResult update = RunIn(runner, cronHome.Path(), "-update");
    EXPECT_EQ(update.exitCode, 0) << update.errors;
    EXPECT_EQ(update.lines,
              WithLoadingLines({"Uploading file: " + remote + "/index.html", "Update completed"}));
    TreeSnapshot after = before;
    after["www/index.html"] = "new home";
    EXPECT_EQ(ReadTree(root), after);
    EXPECT_EQ(RunIn(runner, cronHome.Path(), "-list").lines, kNoChanges);
}

TEST(HandWrittenProjects, Proftpd)
{
    ProftpdServer server = ProftpdServer::Start();
    RunHandWrittenSlips(server, "", true);
}

TEST(HandWrittenProjects, Vsftpd)
{
    VsftpdServer server = VsftpdServer::Start();
    RunHandWrittenSlips(server, server.Root(), false);
}

} // namespace
} // namespace mirsand::test
