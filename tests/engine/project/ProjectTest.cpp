/*
 * Checks the engine's project model through its public interface: the values a freshly made
 * project starts with, that ProjectSettings compares member by member after a copy, and which
 * host-name texts IsValidHostName accepts. Each test builds its own objects, so the tests share no
 * state and can run in any order.
 */
#include "engine/project/Project.h"

#include <gtest/gtest.h>

#include <string>

namespace mirsand {
namespace {

TEST(Project, BlankProjectDefaults)
{
    const std::shared_ptr<Project> project = MakeProject();
    ASSERT_TRUE(project);
    EXPECT_FALSE(project->modified);
    EXPECT_EQ(project->filePath, "");
    EXPECT_TRUE(project->excludePatterns.empty());
    EXPECT_TRUE(project->renameRules.empty());
    // A blank project still holds one directory entry, the root path "" set to Full, while the
    // file map starts empty.
    EXPECT_EQ(project->syncProperties.DirectoryCount(), 1u);
    EXPECT_EQ(project->syncProperties.DirectoryMode(""), SyncMode::Full);
    EXPECT_EQ(project->syncProperties.FileCount(), 0u);

    const ProjectSettings &s = project->settings;
    EXPECT_EQ(s.localRoot, "");
    EXPECT_EQ(s.hostName, "");
    EXPECT_EQ(s.remoteRoot, "");
    EXPECT_EQ(s.encryption, Encryption::Auto);
    EXPECT_TRUE(s.anonymous);
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(s.password, "");
    EXPECT_EQ(s.connectionCount, 3u);
    EXPECT_EQ(s.port, 0u);
    EXPECT_EQ(s.transferMode, TransferMode::ProgramDefault);
    EXPECT_EQ(s.answerTimeout, 10u);
    EXPECT_EQ(s.reconnectionCount, 3u);
    EXPECT_EQ(s.reconnectionTimeout, 5u);
    EXPECT_EQ(s.encoding, ServerEncoding::WindowsDefault);
    EXPECT_TRUE(s.utf8Feature);
    EXPECT_FALSE(s.clientInfo);
    EXPECT_EQ(s.timeZoneDetect, TimeZoneDetection::AutoFullTime);
    EXPECT_EQ(s.timeZone, 0);
    EXPECT_EQ(s.timeCorrection, 0);
    EXPECT_FALSE(s.copyFileTime);
    EXPECT_EQ(s.proxyType, ProxyType::ProgramDefault);
    EXPECT_EQ(s.proxyHostName, "");
    EXPECT_EQ(s.proxyPort, 1080u);
    EXPECT_EQ(s.proxyUserName, "");
    EXPECT_EQ(s.proxyPassword, "");
}

TEST(Project, SettingsCopyMemberWise)
{
    ProjectSettings edited;
    edited.hostName = "ftp.example.org";
    edited.password = "pw";
    edited.timeZone = -300;
    // Changing only port after an equal copy must make the two unequal, so equality takes every
    // member into account, not just the edited ones.
    ProjectSettings copy = edited;
    EXPECT_EQ(copy, edited);
    copy.port = 2121;
    EXPECT_NE(copy, edited);
}

TEST(Project, HostNames)
{
    const struct
    {
        const char *name;
        bool valid;
    } cases[] = {
        {"", true},          {"ftp.example.org", true},
        {"127.0.0.1", true}, {"my-host-01.EXAMPLE.net", true},
        {"-.-", true},       {"my_host", false},
        {"my host", false},  {" host", false},
        {"hôst", false},     {"host:21", false},
        {"[::1]", false},    {"host\n", false},
        {"a/b", false},
    };
    // The accepted cases show that neither the empty name nor leading hyphens are refused. Blanks,
    // underscores, non-ASCII letters, a port, brackets, a line feed and a slash are refused. Each
    // failure prints its name so the case can be found.
    for (const auto &c : cases)
        EXPECT_EQ(IsValidHostName(c.name), c.valid) << c.name;
}

} // namespace
} // namespace mirsand
