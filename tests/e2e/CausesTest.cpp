// Why a run failed, as the console shows it: the line a script knows, then the server's reply
// or the reason a certificate was refused, made safe for one output line.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

TEST(Causes, RefusedCertificates)
{
    struct Case
    {
        const char *what;
        ServerCertificate certificate;
        TlsMode mode;
        std::string host;
        std::string line;
    };
    const Case cases[] = {
        {"expired, explicit", ServerCertificate::Expired, TlsMode::Explicit, "127.0.0.1",
         "Secure connection error: certificate has expired"},
        {"expired, implicit", ServerCertificate::Expired, TlsMode::Implicit, "127.0.0.1",
         "Secure connection error: certificate has expired"},
        {"unknown authority", ServerCertificate::Untrusted, TlsMode::Explicit, "127.0.0.1",
         "Secure connection error: unable to get local issuer certificate"},
        {"another host's name", ServerCertificate::WrongHost, TlsMode::Explicit, "localhost",
         "Secure connection error: hostname mismatch (the certificate does not name localhost)"},
        {"another host's address", ServerCertificate::WrongHost, TlsMode::Implicit, "127.0.0.1",
         "Secure connection error: IP address mismatch (the certificate does not name "
         "127.0.0.1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyServerSite s({.tls = c.mode, .certificate = c.certificate});
        s.site.Write("index.html", "hello");
        s.project->settings.hostName = c.host;
        s.project->settings.encryption =
            c.mode == TlsMode::Explicit ? Encryption::Explicit : Encryption::Implicit;
        const CliResult result = CliProject(*s.project).Run({"-u"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines, WithLoadingLines({c.line}));
        EXPECT_EQ(result.errors, "");
        // Nothing went out in the clear, the login least of all.
        EXPECT_TRUE(CommandsWithVerb(s.server, "USER").empty());
        EXPECT_TRUE(CommandsWithVerb(s.server, "PASS").empty());
    }
}

// A host without an address: the line says why in the resolver's words (a closed port, in the
// system's: RunFailures.ServerSideLines).
TEST(Causes, UnknownHost)
{
    LocalSite site;
    site.Write("index.html", "hello");
    Project project;
    project.settings.localRoot = site.Root();
    project.settings.encryption = Encryption::Plain;
    project.settings.reconnectionCount = 1;
    // ".invalid" never resolves (RFC 2606); the resolver's words depend on the machine.
    project.settings.hostName = "mirsand-test.invalid";
    const CliResult unknown = CliProject(project).Run({"-l"});
    EXPECT_EQ(unknown.exitCode, 3);
    ASSERT_EQ(unknown.lines.size(), 3u);
    const std::string &line = unknown.lines[2];
    const std::string prefix = "The FTP-server host is not found: ";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_GT(line.size(), prefix.size()) << line;
}

// A reply may hold anything: control characters become "?", so it can neither forge a line
// nor drive the terminal.
TEST(Causes, ServerRepliesAreMadeSafe)
{
    PyServerSite s(
        {.replies = {{.command = "STOR", .reply = {"553 Name \x1b[31mrefused\x1b[0m\x07 here"}}}});
    s.site.Write("a.txt", "a");

    const CliResult result = CliProject(*s.project).Run({"-u"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines,
              WithLoadingLines({"Uploading file: /www/a.txt",
                                "File name not allowed: /www/a.txt, 553 Name ?[31mrefused?[0m? "
                                "here"}));
    EXPECT_EQ(result.errors, "");
}

} // namespace
} // namespace mirsand::test
