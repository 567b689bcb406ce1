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
