// The main scenario (deletions, creations, changed and new files, an empty directory, then a
// second round of changes) against each real server, over TLS and through a SOCKS5 proxy, and
// a few hundred files over ten connections.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/SocksProxyFixture.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mirsand::test {
namespace {

// Where the server shows its root folder: vsftpd logs in without a chroot, so its paths are the
// real ones; the others are chrooted to their root.
std::string ServerPathOfRoot(const FtpServerFixture &server)
{
    return dynamic_cast<const VsftpdServer *>(&server) ? server.Root() : std::string();
}

// With copied times every server file carries its local file's time to the second: MFMT (or
// its stand-in) really changed the server's disk.
void ExpectCopiedTimes(const std::string &serverFolder, const LocalSite &site)
{
    for (const auto &[relative, content] : ReadTree(site.Root())) {
        if (content != "<dir>") {
            EXPECT_EQ(FileTimeOf(serverFolder + "/" + relative), FileTimeOf(site.Path(relative)))
                << relative;
        }
    }
}

void RunMainScenario(const FtpServerFixture &server,
                     const std::function<void(Project &)> &configure)
{
    const std::string www = server.Root() + "/www";
    const std::string remote = ServerPathOfRoot(server) + "/www";
    WriteFileAt(www + "/old.txt", "old");
    WriteFileAt(www + "/stale/a.txt", "stale");
    WriteFileAt(www + "/css/site.css", "body{}");
    ChownLike(www, server.Root());

    LocalSite site;
    site.Write("index.html", "<h1>Home</h1>");
    site.Write("about/index.html", "about");
    site.Write("about/team/ann.html", "ann");
    site.Write("css/site.css", "body { margin: 0; }");
    MakeDirectories(site.Path("empty-dir"));
    auto project = MakeServerProject(server, site.Root(), remote);
    configure(*project);
    CliProject runner(*project);

    const CliResult update =
        ListThenUpdate(runner, {
                                   "Deleting file: " + remote + "/stale/a.txt",
                                   "Deleting directory: " + remote + "/stale",
                                   "Deleting file: " + remote + "/old.txt",
                                   "Creating directory: " + remote + "/about",
                                   "Creating directory: " + remote + "/about/team",
                                   "Uploading file: " + remote + "/about/team/ann.html",
                                   "Uploading file: " + remote + "/about/index.html",
                                   "Uploading file: " + remote + "/css/site.css",
                                   "Creating directory: " + remote + "/empty-dir",
                                   "Uploading file: " + remote + "/index.html",
                               });
    ASSERT_EQ(update.exitCode, 0) << server.Log();
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
    if (project->settings.copyFileTime)
        ExpectCopiedTimes(www, site);
    EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);

    site.Write("index.html", "<h1>Home, again</h1>");
    RemoveTree(site.Path("about/index.html"));
    site.Write("news/today.txt", "news");
    const CliResult quiet = runner.Run({"-u", "-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
    if (project->settings.copyFileTime)
        ExpectCopiedTimes(www, site);
    EXPECT_EQ(runner.Run({"-l", "-q"}).lines,
              std::vector<std::string>{"There are no changes for uploading"});
    EXPECT_EQ(quiet.errors, "");
}

class RealServers : public testing::Test
{
protected:
    static void SetUpTestSuite() { TrustTestCertificateAuthority(); }
};

TEST_F(RealServers, VsftpdExplicitTlsWithSessionReuse)
{
    VsftpdServer server = VsftpdServer::Start({.tls = TlsMode::Explicit, .forceTls = true});
    RunMainScenario(server, [](Project &p) { p.settings.encryption = Encryption::Explicit; });
}

TEST_F(RealServers, ProftpdImplicitTls)
{
    ProftpdServer server = ProftpdServer::Start({.tls = TlsMode::Implicit, .forceTls = true});
    RunMainScenario(server, [](Project &p) { p.settings.encryption = Encryption::Implicit; });
}

TEST_F(RealServers, PureFtpdWithAutomaticEncryption)
{
    PureFtpdServer server = PureFtpdServer::Start({.tls = TlsMode::Explicit});
    RunMainScenario(server, [](Project &p) {
        p.settings.encryption = Encryption::Auto;
        p.settings.copyFileTime = true; // MFMT
    });
}

TEST_F(RealServers, DanteSocks5Passive)
{
    DanteProxy proxy = DanteProxy::Start({.requireLogin = true});
    PyFtpServer server = PyFtpServer::Start();
    std::shared_ptr<Project> used;
    RunMainScenario(server, [&](Project &p) {
        p.settings.transferMode = TransferMode::Passive;
        p.settings.proxyType = ProxyType::Socks5;
        p.settings.proxyHostName = proxy.Host();
        p.settings.proxyPort = static_cast<uint32_t>(proxy.Port());
        p.settings.proxyUserName = proxy.User();
        p.settings.proxyPassword = proxy.Password();
        used = std::make_shared<Project>(p);
    });
    // The runs went through the proxy: without its login nothing gets through.
    LocalSite site;
    used->settings.localRoot = site.Root();
    used->settings.proxyPassword = "wrong";
    const CliResult refused = CliProject(*used).Run({"-l", "-q"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.lines,
              std::vector<std::string>{"Proxy server user name or password is incorrect"});
}

TEST_F(RealServers, DanteSocks5ActiveThroughBind)
{
    DanteProxy proxy = DanteProxy::Start();
    VsftpdServer server = VsftpdServer::Start();
    RunMainScenario(server, [&](Project &p) {
        p.settings.transferMode =
            TransferMode::Active; // active: PORT names the proxy's BIND address
        p.settings.proxyType = ProxyType::Socks5;
        p.settings.proxyHostName = proxy.Host();
        p.settings.proxyPort = static_cast<uint32_t>(proxy.Port());
    });
    EXPECT_FALSE(CommandsWithVerb(server, "PORT").empty());
    EXPECT_TRUE(CommandsWithVerb(server, "PASV").empty());
}

// A few hundred files over ten connections: the lines and the commands the server received keep
// the ordering rules, several connections work, and the server ends equal to the local tree.
TEST_F(RealServers, TenConnectionsOnAFewHundredFiles)
{
    VsftpdServer server = VsftpdServer::Start();
    const std::string www = server.Root() + "/www";
    const std::string remote = ServerPathOfRoot(server) + "/www";
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 6; ++f)
            WriteFileAt(www + "/stale" + std::to_string(d) + "/deep/f" + std::to_string(f), "x");
    }
    WriteFileAt(www + "/keep/changed.txt", "old");
    ChownLike(www, server.Root());
    LocalSite site;
    for (int d = 0; d < 20; ++d) {
        for (int f = 0; f < 15; ++f) {
            const std::string name =
                "dir" + std::to_string(d) + "/sub/file" + std::to_string(f) + ".txt";
            site.Write(name, name + std::string(static_cast<size_t>(f * 97), '.'));
        }
    }
    site.Write("keep/changed.txt", "new content");
    auto project = MakeServerProject(server, site.Root(), remote);
    project->settings.connectionCount = 10;
    CliProject runner(*project);

    const CliResult list = runner.Run({"-l"});
    ASSERT_EQ(list.exitCode, 0) << server.Log();
    EXPECT_EQ(list.lines.size(), 2u + 8 * 6 + 8 * 2 + 20 * 2 + 300 + 1);

    const size_t before = server.ReceivedCommandRecord().size();
    const CliResult update = runner.Run({"-u"});
    ASSERT_EQ(update.exitCode, 0) << server.Log();
    EXPECT_EQ(CheckUpdateOrder(update.lines, list.lines), "");
    // A line is printed as its step begins; the server's record shows that the commands
    // themselves kept the rules: no MKD or STOR before the last DELE or RMD, a directory's RMD
    // after the DELE of everything in it, a STOR into a new directory after its MKD.
    EXPECT_EQ(CheckUpdateOrder(StepsOnServer(server, before), list.lines), "");
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));

    // One login per session: several worked at once, never more than ten.
    size_t logins = 0;
    const std::vector<ReceivedCommand> record = server.ReceivedCommandRecord();
    for (size_t i = before; i < record.size(); ++i)
        logins += record[i].line.rfind("USER ", 0) == 0 ? 1 : 0;
    EXPECT_GT(logins, 1u);
    EXPECT_LE(logins, 10u);
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
}

} // namespace
} // namespace mirsand::test
