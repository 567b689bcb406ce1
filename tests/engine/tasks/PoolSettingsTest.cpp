// The pool's edge: what a project and the program settings hand to FTPSessionPool::Open.

#include "engine/project/Project.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/PoolOpening.h"
#include "support/FullProject.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

TEST(PoolSettings, ProjectChoicesPassAsTheyAreWithTheProgramDefaultsBeside)
{
    const ProjectSettings project = test::FullProject()->settings;

    ProgramSettings program;
    program.transferMode = DataConnectionMode::Active;
    program.proxyType = ProxyKind::Socks5;
    program.proxyHostName = "10.0.0.1";
    program.proxyPort = 3128;
    program.proxyUserName = "corp";
    program.proxyPassword = "corp-secret";

    const PoolSettings pool = MakePoolSettings(project, program);
    EXPECT_EQ(pool.hostName, "ftp.example-1.com");
    EXPECT_EQ(pool.encryption, Encryption::Explicit);
    EXPECT_FALSE(pool.anonymous);
    EXPECT_EQ(pool.userName, "ann o'neil & \"co\" <x>\tTab");
    EXPECT_EQ(pool.password, "p\xC3\xA4sswort \xF0\x9F\x98\x80 & <");
    EXPECT_EQ(pool.connectionCount, 7u);
    EXPECT_EQ(pool.port, 2121u);
    EXPECT_EQ(pool.transferMode, TransferMode::Passive);
    EXPECT_EQ(pool.answerTimeout, 45u);
    EXPECT_EQ(pool.reconnectionCount, 12u);
    EXPECT_EQ(pool.reconnectionTimeout, 9u);
    EXPECT_EQ(pool.encoding, ServerEncoding::Utf8);
    EXPECT_FALSE(pool.utf8Feature);
    EXPECT_TRUE(pool.clientInfo);
    EXPECT_EQ(pool.proxyType, ProxyType::Socks5);
    EXPECT_EQ(pool.proxyHostName, "proxy.local");
    EXPECT_EQ(pool.proxyPort, 1081u);
    EXPECT_EQ(pool.proxyUserName, "pr\xC3\xB6xy user");
    EXPECT_EQ(pool.proxyPassword, "proxy pass");
    EXPECT_EQ(pool.defaultTransferMode, DataConnectionMode::Active);
    EXPECT_EQ(pool.defaultProxy.type, ProxyKind::Socks5);
    EXPECT_EQ(pool.defaultProxy.host, "10.0.0.1");
    EXPECT_EQ(pool.defaultProxy.port, 3128u);
    EXPECT_EQ(pool.defaultProxy.userName, "corp");
    EXPECT_EQ(pool.defaultProxy.password, "corp-secret");
}

// The encoding a session starts with: the project's choice, and the ANSI code page for a number
// no row holds, as the conversions of text know only these two.
TEST(PoolSettings, SessionEncodingOfEachChoice)
{
    EXPECT_EQ(SessionEncoding(ServerEncoding::WindowsDefault), kEncodingAnsi);
    EXPECT_EQ(SessionEncoding(ServerEncoding::Utf8), kEncodingUtf8);
    EXPECT_EQ(SessionEncoding(static_cast<ServerEncoding>(5)), kEncodingAnsi);
}

} // namespace
} // namespace mirsand
