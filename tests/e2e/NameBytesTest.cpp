// Local names that are not valid UTF-8 in a UTF-8 session: sent byte for byte, listed back byte
// for byte, so the next run sees the same file and has nothing to do. Output shows "?" for each
// byte that is not printable UTF-8.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

TEST(NameBytes, NamesThatAreNotUtf8Converge)
{
    // A server that keeps the bytes of names as they are (pyftpdlib on its own replaces them).
    PyServerSite s({.nameBytes = true});
    s.site.Write("caf\xE9.txt", "latin-1 name");
    s.site.Write("d\xFF/in.txt", "in a directory with a bad byte");
    s.site.Write("ok-\xC3\xA9.txt", "valid UTF-8");
    CliProject runner(*s.project);

    ListThenUpdate(runner, {
                               "Creating directory: /www/d?",
                               "Uploading file: /www/d?/in.txt",
                               "Uploading file: /www/caf?.txt",
                               "Uploading file: /www/ok-\xC3\xA9.txt",
                           });
    // The server's disk holds the exact bytes.
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{
                                   {"caf\xE9.txt", "latin-1 name"},
                                   {"d\xFF", "<dir>"},
                                   {"d\xFF/in.txt", "in a directory with a bad byte"},
                                   {"ok-\xC3\xA9.txt", "valid UTF-8"},
                               }));

    // The second run compares byte for byte and finds nothing to do, in both modes.
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
    const CliResult update = runner.Run({"-u"});
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, kNoChanges);
    EXPECT_EQ(update.errors, "");

    // A change to the file is an update of that same file, not a deletion and a new upload.
    s.site.Write("caf\xE9.txt", "changed", kBaseTime + 3600);
    ListThenUpdate(runner, {"Uploading file: /www/caf?.txt"});
    EXPECT_EQ(ReadTree(s.www).at("caf\xE9.txt"), "changed");
    EXPECT_TRUE(CommandsWithVerb(s.server, "DELE").empty());
}

} // namespace
} // namespace mirsand::test
