/*
 * Tests the name checks of the new-directory and rename dialogs. A typed name is trimmed, then
 * refused as empty, as holding refused characters, as "." or "..", or as already taken. Each
 * result and the trimmed name it carries are compared with the expected ones. The messages each
 * dialog shows for each outcome are checked too.
 */
#include "ui/model/dialogs/items/NameChecks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace mirsand;
using namespace std::string_literals;

namespace {

// The text as typed, the expected outcome, and the name the result carries, which is the trimmed
// text even when the name is refused.
struct NameCase
{
    std::string typed;
    NameCheck check;
    std::string name;
};

// Items already in the directory: "docs" and "Readme.txt".
const std::set<std::string> kExisting = {"docs", "Readme.txt"};

// Matches names exactly, with case, so "Docs" does not find "docs".
bool Exists(const std::string &name)
{
    return kExisting.count(name) > 0;
}

} // namespace

TEST(NameChecksTest, NewDirectoryNameChecksInOrder)
{
    // Spaces and tabs are trimmed at both ends. "." and ".." are refused as not valid, even with
    // spaces around them.
    const NameCase cases[] = {
        {"  new dir\t", NameCheck::Accepted, "new dir"},
        {"", NameCheck::Empty, ""},
        {" \t ", NameCheck::Empty, ""},
        {"a/b", NameCheck::InadmissibleCharacters, "a/b"},
        {"a\\b", NameCheck::InadmissibleCharacters, "a\\b"},
        {".", NameCheck::NotValid, "."},
        {" .. ", NameCheck::NotValid, ".."},
        {"docs", NameCheck::AlreadyExists, "docs"},
        {"Docs", NameCheck::Accepted, "Docs"}, // exact names only
        // Characters come before existence: "/" is refused even if the checker would say yes.
        {"docs/", NameCheck::InadmissibleCharacters, "docs/"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const NameCheckResult result = CheckNewDirectoryName(c.typed, Exists);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.name, c.name);
    }
}

TEST(NameChecksTest, NamesWithControlCharactersAreRefusedLikeSlashes)
{
    // The s suffix keeps the embedded NUL, so each of these strings is three bytes long. A plain
    // literal would stop at the NUL.
    for (const std::string &typed : {"a\nb"s, "a\rb"s, "a\0b"s}) {
        EXPECT_EQ(CheckNewDirectoryName(typed, Exists).check, NameCheck::InadmissibleCharacters);
        EXPECT_EQ(CheckNewItemName(typed, "old", Exists).check, NameCheck::InadmissibleCharacters);
    }
}

TEST(NameChecksTest, RenameAcceptsTheUnchangedNameAndACaseOnlyChange)
{
    struct RenameCase
    {
        std::string typed;
        std::string current;
        NameCheck check;
        std::string name; // the name the dialog goes on with
    };
    // The item's current name is exempt from the existence check after trimming. A change of case
    // only is accepted when no item has that exact name, and the result keeps the case as typed.
    const RenameCase cases[] = {
        {"docs", "docs", NameCheck::Accepted, "docs"},                   // unchanged
        {" docs ", "docs", NameCheck::Accepted, "docs"},                 // unchanged after trimming
        {"README.TXT", "Readme.txt", NameCheck::Accepted, "README.TXT"}, // case only, no namesake
        {"Readme.txt", "docs", NameCheck::AlreadyExists, "Readme.txt"},  // another item's name
        {"readme.txt", "docs", NameCheck::Accepted, "readme.txt"},       // exact names only
        {"", "docs", NameCheck::Empty, ""},
        {"x/y", "docs", NameCheck::InadmissibleCharacters, "x/y"},
        {"..", "docs", NameCheck::NotValid, ".."},
    };
    for (const RenameCase &c : cases) {
        SCOPED_TRACE(c.typed + " <- " + c.current);
        const NameCheckResult result = CheckNewItemName(c.typed, c.current, Exists);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.name, c.name);
    }
}

TEST(NameChecksTest, MessagesOfBothDialogs)
{
    // Both dialogs show the same text for a taken name, and Accepted gives empty text in each.
    const std::string exists = "An item (directory or file) with this name already exists";
    EXPECT_EQ(NewDirectoryNameMessage(NameCheck::Accepted), "");
    EXPECT_EQ(NewDirectoryNameMessage(NameCheck::Empty), "The directory name is empty");
    EXPECT_EQ(NewDirectoryNameMessage(NameCheck::InadmissibleCharacters),
              "The directory name contains inadmissible characters");
    EXPECT_EQ(NewDirectoryNameMessage(NameCheck::NotValid), "The directory name isn't valid");
    EXPECT_EQ(NewDirectoryNameMessage(NameCheck::AlreadyExists), exists);
    EXPECT_EQ(NewItemNameMessage(NameCheck::Accepted), "");
    EXPECT_EQ(NewItemNameMessage(NameCheck::Empty), "The name is empty");
    EXPECT_EQ(NewItemNameMessage(NameCheck::InadmissibleCharacters),
              "The name contains inadmissible characters");
    EXPECT_EQ(NewItemNameMessage(NameCheck::NotValid), "The name isn't valid");
    EXPECT_EQ(NewItemNameMessage(NameCheck::AlreadyExists), exists);
}
