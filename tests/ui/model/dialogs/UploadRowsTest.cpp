// The review window's rows and check boxes on plans built from real comparisons: which rows a
// plan gives, what unchecking does to the skip flags and pictures, and that the upload job
// then leaves the unchecked items alone.

#include "ui/model/dialogs/upload/UploadRows.h"

#include "engine/upload/UploadOrder.h"
#include "engine/upload/UploadScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mirsand {
namespace {

using test::FindPlanItem;
using test::UploadScenario;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// "# /site/a" for a header, "a/f 3" for an item row with its check-box picture.
std::vector<std::string> DescribeRows(const std::vector<UploadRow> &rows)
{
    std::vector<std::string> lines;
    for (const UploadRow &row : rows) {
        if (row.header) {
            lines.push_back("# " + UploadHeaderText(UploadScenario::kServerRoot,
                                                    static_cast<DirectoryPlanItem &>(*row.item)));
        } else {
            lines.push_back(ServerPathOfModelNode(*row.item->modelNode) + " " +
                            std::to_string(CheckBoxImageOf(*row.item)));
        }
    }
    return lines;
}

std::vector<UploadRow> RowsOf(const std::shared_ptr<DirectoryPlanItem> &plan)
{
    std::vector<UploadRow> rows;
    BuildUploadRows(rows, plan);
    return rows;
}

const UploadRow &RowOf(const std::vector<UploadRow> &rows, const std::string &path)
{
    for (const UploadRow &row : rows) {
        if (!row.header && ServerPathOfModelNode(*row.item->modelNode) == path)
            return row;
    }
    throw std::out_of_range(path);
}

// A directory to create with three files, a directory to delete with a file and a
// subdirectory, a changed file and a file to delete in a kept directory, and new files only
// deeper down in kept directories.
void Changes(UploadScenario &scenario)
{
    scenario.LocalDirectory("new");
    scenario.LocalFile("new/a", "a");
    scenario.LocalFile("new/b", "bb");
    scenario.LocalFile("new/c", "ccc");
    scenario.ServerDirectory("old");
    scenario.ServerFile("old/x", "x");
    scenario.ServerDirectory("old/deep");
    scenario.ServerFile("old/deep/y", "y");
    scenario.BothDirectories("keep");
    scenario.LocalFile("keep/changed", "changed");
    scenario.ServerFile("keep/changed", "was");
    scenario.ServerFile("keep/stale", "stale");
    scenario.BothDirectories("outer");
    scenario.BothDirectories("outer/p");
    scenario.LocalFile("outer/p/f", "f");
    scenario.BothDirectories("outer/q");
    scenario.LocalFile("outer/q/g", "g");
}

TEST(UploadRowsTest, RowsFollowTheDirectoriesWithChangesOfTheirOwn)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    // "outer" holds only changed subdirectories: no header of its own, those of p and q
    // follow one another. "new" has a row under the root's header and a header of its own.
    EXPECT_THAT(DescribeRows(RowsOf(scenario.plan)),
                ElementsAre("# /site", "new 1", "old 5", "# /site/keep", "keep/changed 3",
                            "keep/stale 5", "# /site/new", "new/a 1", "new/b 1", "new/c 1",
                            "# /site/outer/p", "outer/p/f 1", "# /site/outer/q", "outer/q/g 1",
                            "# /site/old", "old/deep 5", "old/x 5", "# /site/old/deep",
                            "old/deep/y 5"));
}

TEST(UploadRowsTest, UncheckingADirectoryToCreateSkipsEverythingInIt)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    const std::vector<UploadRow> rows = RowsOf(scenario.plan);
    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "new"), *scenario.plan));
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "new").item), kCheckCreate);
    for (const char *path : {"new/a", "new/b", "new/c"}) {
        EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, path).item), kCheckSkipped) << path;
        EXPECT_FALSE(CanToggleUploadRow(RowOf(rows, path))) << path;
        EXPECT_FALSE(ToggleUploadRow(RowOf(rows, path), *scenario.plan)) << path;
        EXPECT_TRUE(RowOf(rows, path).item->included) << path;
    }
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/x").item), kCheckDeleteChecked);

    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "new"), *scenario.plan));
    for (const char *path : {"new", "new/a", "new/b", "new/c"})
        EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, path).item), kCheckCreateChecked) << path;
}

TEST(UploadRowsTest, UncheckingADeletionInsideADirectoryToDeleteSkipsTheDirectory)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    const std::vector<UploadRow> rows = RowsOf(scenario.plan);
    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "old/deep/y"), *scenario.plan));
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/deep/y").item), kCheckDelete);
    // Both directories above the kept file must stay; the other file still goes.
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/deep").item), kCheckSkipped);
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old").item), kCheckSkipped);
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/x").item), kCheckDeleteChecked);
    EXPECT_FALSE(ToggleUploadRow(RowOf(rows, "old"), *scenario.plan));
    EXPECT_TRUE(RowOf(rows, "old").item->included);

    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "old/deep/y"), *scenario.plan));
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old").item), kCheckDeleteChecked);
    EXPECT_TRUE(ToggleUploadRow(RowOf(rows, "old"), *scenario.plan));
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old").item), kCheckDelete);
    // Everything below an unchecked directory is skipped, deletions included.
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/x").item), kCheckSkipped);
    EXPECT_EQ(CheckBoxImageOf(*RowOf(rows, "old/deep/y").item), kCheckSkipped);
}

TEST(UploadRowsTest, SkipFlagsOnHandMadePlans)
{
    // The root's own flags never change; an unchecked directory to delete is reported as a
    // deletion that does not take part.
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    scenario.plan->included = false;
    EXPECT_TRUE(UpdatePlanSkipFlags(*scenario.plan, false));
    EXPECT_FALSE(scenario.plan->skip);
    EXPECT_FALSE(FindPlanItem(scenario.plan, "new/a")->skip);
    FindPlanItem(scenario.plan, "old")->included = false;
    EXPECT_FALSE(UpdatePlanSkipFlags(*scenario.plan, false));
    EXPECT_FALSE(FindPlanItem(scenario.plan, "old")->skip);
    EXPECT_TRUE(FindPlanItem(scenario.plan, "old/deep")->skip);
    EXPECT_TRUE(FindPlanItem(scenario.plan, "old/deep/y")->skip);
    EXPECT_FALSE(UpdatePlanSkipFlags(*scenario.plan, true));
    EXPECT_TRUE(FindPlanItem(scenario.plan, "keep")->skip);
}

TEST(UploadRowsTest, HeadersCannotBeToggled)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    const std::vector<UploadRow> rows = RowsOf(scenario.plan);
    ASSERT_TRUE(rows[0].header);
    EXPECT_FALSE(ToggleUploadRow(rows[0], *scenario.plan));
    EXPECT_TRUE(scenario.plan->included);
}

TEST(UploadRowsTest, FileRowsShowTheLocalFileOrForADeletionTheServerFile)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    const std::vector<UploadRow> rows = RowsOf(scenario.plan);
    const auto facts = [&](const std::string &path) {
        return UploadFileFactsOf(static_cast<const FilePlanItem &>(*RowOf(rows, path).item));
    };
    EXPECT_EQ(facts("keep/changed").size, 7u);
    EXPECT_EQ(facts("keep/changed").time, test::At(UploadScenario::kLocalSeconds));
    EXPECT_EQ(facts("keep/stale").size, 5u);
    EXPECT_EQ(facts("keep/stale").time, test::At(UploadScenario::kServerSeconds));
    EXPECT_TRUE(facts("new/c").known);
}

TEST(UploadRowsTest, ColumnsDropTimeThenDateThenSize)
{
    const std::vector<ColumnSpec> specs = UploadColumnSpecs(100, 80, 70, 60);
    const auto kinds = [&](int width) {
        std::vector<int> list;
        for (const LaidOutColumn &column : LayoutColumns(specs, width))
            list.push_back(column.kind);
        return list;
    };
    // Mandatory: 20 + 16 + 20 + 104 = 160; size 88, date 78, time 68.
    EXPECT_THAT(kinds(160 + 88 + 78 + 68), ElementsAre(0, 1, 2, 3, 4, 5, 6));
    EXPECT_THAT(kinds(160 + 88 + 78 + 67), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_THAT(kinds(160 + 88 + 77), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(kinds(160 + 87), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(kinds(100), ElementsAre(0, 1, 2, 3));
}

TEST(UploadRowsTest, TheUploadJobLeavesUncheckedAndSkippedItemsAlone)
{
    UploadScenario scenario;
    Changes(scenario);
    ASSERT_TRUE(scenario.Plan());
    const std::vector<UploadRow> rows = RowsOf(scenario.plan);
    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "new"), *scenario.plan));
    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "old/x"), *scenario.plan));
    ASSERT_TRUE(ToggleUploadRow(RowOf(rows, "keep/changed"), *scenario.plan));
    ASSERT_EQ(scenario.Run(1, false), -1);
    EXPECT_THAT(scenario.server.CommandLines(),
                UnorderedElementsAre("DELE /site/keep/stale", "DELE /site/old/deep/y",
                                     "RMD /site/old/deep", "STOR /site/outer/p/f",
                                     "STOR /site/outer/q/g"));
    EXPECT_THAT(test::DescribeServer(scenario.server),
                ElementsAre("keep/", "keep/changed 3", "old/", "old/x 1", "outer/", "outer/p/",
                            "outer/p/f 1", "outer/q/", "outer/q/g 1"));
}

} // namespace
} // namespace mirsand
