#include "ui/model/dialogs/common/FileFilterText.h"

#include <gtest/gtest.h>

using namespace mirsand;

TEST(FileFilterTextTest, EntriesBecomeQtNameFilters)
{
    struct FilterCase
    {
        std::vector<FilterEntry> entries;
        std::string text;
    };
    const FilterCase cases[] = {
        {{{"mirsand", "Project files"}}, "Project files (*.mirsand)"},
        {{{"log", ""}}, "*.log"}, // no description: the pattern alone
        {{{"txt", "Text files"}, {"*", "All Files"}}, "Text files (*.txt);;All Files (*)"},
        {{{"*", ""}, {"csv", "Tables"}}, "*;;Tables (*.csv)"},
        {{}, ""},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildFilterString(c.entries), c.text);
    }
}

// A name typed without an extension gets the dialog's default one; a name with a dot anywhere
// keeps what was typed, and folders on the way do not count.
TEST(FileFilterTextTest, SaveDialogsAddTheDefaultExtensionToANameWithoutOne)
{
    struct ExtensionCase
    {
        std::string path;
        std::string extension;
        std::string saved;
    };
    const ExtensionCase cases[] = {
        {"/home/ann/site/mysite", "mirsand", "/home/ann/site/mysite.mirsand"},
        {"/home/ann/site/mysite.mirsand", "mirsand", "/home/ann/site/mysite.mirsand"},
        {"/home/ann/site/mysite.xml", "mirsand", "/home/ann/site/mysite.xml"},
        {"/home/ann/site.v2/mysite", "mirsand", "/home/ann/site.v2/mysite.mirsand"},
        {"/home/ann/.hidden", "mirsand", "/home/ann/.hidden"},
        {"mysite", "mirsand", "mysite.mirsand"},
        {"/tmp/server", "log", "/tmp/server.log"},
        {"/tmp/readme", "", "/tmp/readme"},  // a download of a file without extension
        {"/tmp/readme", "*", "/tmp/readme"}, // "All Files"
        {"/tmp/folder/", "mirsand", "/tmp/folder/"},
        {"", "mirsand", ""},
    };
    for (const ExtensionCase &c : cases) {
        SCOPED_TRACE(c.path + " / " + c.extension);
        EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.saved);
    }
}
