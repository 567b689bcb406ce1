// Which names a server may store under another, and how the run names what it made of one.

#include "engine/upload/StoredNames.h"
#include "engine/tasks/TaskErrorTable.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

TEST(StoredNamesTest, NamesTheServerMayChange)
{
    const struct
    {
        const char *name;
        bool mayChange;
    } cases[] = {
        {"index.html", false}, {"two words.txt", false},     {"a  b", false},    {"-rf", false},
        {"%41", false},        {"\xC3\xA9t\xC3\xA9", false}, {" one.txt", true}, {"two.txt ", true},
        {"  lead", true},      {"tab\tname", true},          {"ctl\x01x", true}, {"del\x7f", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerMayChangeName(c.name), c.mayChange) << c.name;
}

// The name shown as what the server stored: the listed one that is the sent name with its
// blanks at the ends or control characters replaced or dropped; else none is named.
TEST(StoredNamesTest, FailureNamesWhatTheServerStored)
{
    const std::vector<std::string> listed = {"index.html", "_one.txt", "two.txt_", "three.txt",
                                             "tab_name"};
    const struct
    {
        const char *sent;
        const char *cause;
    } cases[] = {
        {" one.txt", "the FTP-server stored it as \"_one.txt\""},
        {"two.txt ", "the FTP-server stored it as \"two.txt_\""},
        {" three.txt ", "the FTP-server stored it as \"three.txt\""},
        {"tab\tname", "the FTP-server stored it as \"tab_name\""},
        {" four.txt", "the FTP-server did not store it under this name"},
        {" index.htmx", "the FTP-server did not store it under this name"},
    };
    for (const auto &c : cases) {
        const TaskFTPException failure =
            NameNotStoredFailure(std::string("/www/") + c.sent, c.sent, listed);
        EXPECT_EQ(failure.code, kTaskErrorFileNameNotAllowed) << c.sent;
        EXPECT_EQ(failure.detail, std::string("/www/") + c.sent);
        EXPECT_EQ(failure.cause, c.cause) << c.sent;
    }
}

} // namespace
} // namespace mirsand
