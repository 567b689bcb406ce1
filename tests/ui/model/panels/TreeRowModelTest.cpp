/*
 * Checks the tree row model against small trees built with the shared support helpers. It covers
 * the sort order of rows, the flat list of visible rows that expanding and collapsing produce, and
 * what row and selection observers are told. VisibleRows prints one line per visible row, indented
 * two spaces per level, with a slash after a directory and a plus when it is expanded.
 * RecordingObserver logs each notice as text, and a row notice holds its kind, its first row and
 * its row count. Every row batch in these tests ends with "reset". Load feeds a built tree to the
 * model, either as a first load or as a reload merged into the rows already shown.
 */
#include "RowModelSupport.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Builds a file row whose node carries both names. An empty local name marks the node as
// server-only, which the order table uses for its server-only cases.
std::shared_ptr<TreeRow> FileRowNamed(const std::string &localName, const std::string &serverName)
{
    auto node = MakeFileModelNode();
    node->localName = localName;
    node->serverName = serverName;
    node->nameState = localName.empty() ? NameState::ServerOnly : NameState::Plain;
    return std::make_shared<FileRow>(node, nullptr);
}

// Builds a directory row with the same name on both sides and leaves the node's name state as the
// factory made it.
std::shared_ptr<TreeRow> DirectoryRowNamed(const std::string &name)
{
    auto node = MakeDirectoryModelNode();
    node->localName = name;
    node->serverName = name;
    return std::make_shared<DirectoryRow>(node, nullptr);
}

// Reduces a comparison result to -1, 0 or 1, so the table fixes only the order and not the
// magnitude CompareTreeRows returns; for example Sign(-37) is -1.
int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(CompareTreeRowsTest, OrderTable)
{
    struct Case
    {
        const char *what;
        std::shared_ptr<TreeRow> a;
        std::shared_ptr<TreeRow> b;
        // -1 when a sorts before b, 1 when after, 0 when the two compare equal.
        int order;
    };
    const Case cases[] = {
        {"a directory before a file, whatever the names", DirectoryRowNamed("zz"),
         FileRowNamed("aa", "aa"), -1},
        {"case ignored first", FileRowNamed("apple", "apple"), FileRowNamed("Banana", "Banana"),
         -1},
        {"equal without case: bytes decide, capital first", FileRowNamed("Readme", "Readme"),
         FileRowNamed("readme", "readme"), -1},
        {"the same name", FileRowNamed("same", "same"), FileRowNamed("same", "same"), 0},
        {"a prefix first", FileRowNamed("ab", "ab"), FileRowNamed("abc", "abc"), -1},
        {"beyond ASCII folded: Ä with ä, before b", FileRowNamed("\xC3\x84x", "\xC3\x84x"),
         FileRowNamed("b", "b"), 1},
        {"Ä and ä: folded equal, bytes decide", FileRowNamed("\xC3\x84", "\xC3\x84"),
         FileRowNamed("\xC3\xA4", "\xC3\xA4"), -1},
        {"server-only after the local item of the same name", FileRowNamed("x.htm", "x.htm"),
         FileRowNamed("", "x.htm"), -1},
        {"server-only after a local name differing in case only", FileRowNamed("Readme", "Readme"),
         FileRowNamed("", "readme"), -1},
        {"server-only before a longer local name", FileRowNamed("", "x"),
         FileRowNamed("x.txt", "x.txt"), -1},
        {"a byte that is not UTF-8 after every character", FileRowNamed("\xFF", "\xFF"),
         FileRowNamed("\xE4\xB8\xAD", "\xE4\xB8\xAD"), 1},
        {"two names that are not UTF-8 by their bytes", FileRowNamed("a\xFE", "a\xFE"),
         FileRowNamed("a\xFF", "a\xFF"), -1},
        {"a Latin-1 byte is not the letter it would be", FileRowNamed("\xE9", "\xE9"),
         FileRowNamed("\xC3\xA9", "\xC3\xA9"), 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sign(CompareTreeRows(*c.a, *c.b)), c.order) << c.what;
        // Each case is also run with the rows swapped and expects the negated sign, so both
        // directions are tested and the equal case must give 0 both ways.
        EXPECT_EQ(Sign(CompareTreeRows(*c.b, *c.a)), -c.order) << c.what << " (reversed)";
    }
}

TEST(TreeRowModelTest, FirstMergeInsertsTheTopLevelInOneRun)
{
    TreeBuilder tree;
    tree.BothFiles("b.txt");
    tree.LocalFile("A.txt");
    tree.ServerFile("zeta/old");
    tree.LocalFile("docs/readme");
    TreeRowModel model;
    RecordingObserver observer;
    model.AddRowObserver(&observer);
    Load(model, tree);
    // Directories come first and names compare without case, so A.txt precedes b.txt. The four top
    // rows arrive as one insertion at row 0 with a count of 4, and the load leaves the root marked
    // expanded.
    EXPECT_EQ(VisibleRows(model), "docs/\nzeta/\nA.txt\nb.txt\n");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"inserted 0 4", "reset"}));
    EXPECT_TRUE(model.Root()->expanded);
}

TEST(TreeRowModelTest, EmptyTreeGivesNoRows)
{
    TreeBuilder tree;
    TreeRowModel model;
    RecordingObserver observer;
    model.AddRowObserver(&observer);
    Load(model, tree);
    EXPECT_EQ(model.RowCount(), 0);
    // An empty tree reports no insertion at all, only the closing reset.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"reset"}));
}

TEST(TreeRowModelTest, ExpandRestoresTheViewBelowAndCollapseHidesIt)
{
    TreeBuilder tree;
    tree.LocalFile("a/b/c.txt");
    tree.LocalFile("a/x.txt");
    tree.LocalFile("z.txt");
    TreeRowModel model;
    Load(model, tree);
    // Row 0 is always a here, but the row of b depends on what a shows, so it is looked up by
    // name.
    model.ToggleExpand(0);                      // a
    model.ToggleExpand(RowIndexOf(model, "b")); // a/b
    EXPECT_EQ(VisibleRows(model), "a/+\n  b/+\n    c.txt\n  x.txt\nz.txt\n");

    RecordingObserver observer;
    model.AddRowObserver(&observer);
    // Collapsing a repaints its own row (changed 0 1) and removes its three visible descendants b,
    // c.txt and x.txt, starting at row 1.
    model.ToggleExpand(0);
    EXPECT_EQ(VisibleRows(model), "a/\nz.txt\n");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0 1", "removed 1 3", "reset"}));
    observer.log.clear();
    model.ToggleExpand(0); // b is still expanded below
    EXPECT_EQ(VisibleRows(model), "a/+\n  b/+\n    c.txt\n  x.txt\nz.txt\n");
    // The same three rows come back, c.txt included, so a hidden directory keeps its own expanded
    // state while its parent is collapsed.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0 1", "inserted 1 3", "reset"}));
}

TEST(TreeRowModelTest, CollapseOverTheSelectionClearsItWithANotice)
{
    TreeBuilder tree;
    tree.LocalFile("a/inner.txt");
    tree.LocalFile("z.txt");
    TreeRowModel model;
    Load(model, tree);
    model.ToggleExpand(0);
    model.SetSelected(1); // a/inner.txt
    RecordingObserver observer;
    // One observer sits in both lists, so its log interleaves the selection notice with the row
    // notices in the order the model sends them.
    model.AddSelectionObserver(&observer);
    model.AddRowObserver(&observer);
    model.ToggleExpand(0);
    // The selected row a/inner.txt is hidden by the collapse, so the selection is cleared to -1.
    EXPECT_EQ(model.SelectedIndex(), -1);
    // The selection goes before the rows, so the row is repainted while still in the list.
    EXPECT_EQ(observer.log,
              (std::vector<std::string>{"changed 0 1", "selection", "removed 1 1", "reset"}));
}

TEST(TreeRowModelTest, CollapseAboveTheSelectionShiftsItSilently)
{
    TreeBuilder tree;
    tree.LocalFile("a/one.txt");
    tree.LocalFile("a/two.txt");
    tree.LocalFile("z.txt");
    TreeRowModel model;
    Load(model, tree);
    model.ToggleExpand(0);
    model.SetSelected(3); // z.txt
    RecordingObserver observer;
    model.AddSelectionObserver(&observer);
    model.ToggleExpand(0);
    // z.txt moves from row 3 to row 1 when the two rows under a are hidden. The index follows the
    // same row, and no notice is sent because the selected row did not change.
    EXPECT_EQ(model.SelectedIndex(), 1);
    EXPECT_EQ(model.RowAt(1)->GetNode()->localName, "z.txt");
    EXPECT_TRUE(observer.log.empty());
    model.ToggleExpand(0);
    // Expanding again moves the index back to row 3, also without a notice.
    EXPECT_EQ(model.SelectedIndex(), 3);
    EXPECT_TRUE(observer.log.empty());
}

TEST(TreeRowModelTest, SetSelectedNotifiesOnlyOnChange)
{
    TreeBuilder tree;
    tree.LocalFile("a.txt");
    tree.LocalFile("b.txt");
    TreeRowModel model;
    Load(model, tree);
    RecordingObserver observer;
    model.AddSelectionObserver(&observer);
    model.SetSelected(1);
    // Selecting the row already selected sends nothing, so the three calls give two notices: one
    // for 1 and one for -1.
    model.SetSelected(1);
    model.SetSelected(-1);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"selection", "selection"}));
}

// An observer that takes another one (or itself) out of the lists when it is told.
class UnregisteringObserver : public SelectionObserver
{
public:
    UnregisteringObserver(TreeRowModel &model, SelectionObserver *victim)
        : m_model(model)
        , m_victim(victim)
    {}
    void OnSelectionChanged() override
    {
        // Counts the notices received, so the test can tell whether a later change still reached
        // this observer.
        ++calls;
        // Runs while the model is still delivering the notice, so the test shows that an observer
        // removed mid-delivery is skipped, even when it is this observer itself.
        m_model.RemoveSelectionObserver(m_victim);
    }
    int calls = 0;

private:
    TreeRowModel &m_model;
    SelectionObserver *m_victim;
};

TEST(TreeRowModelTest, ObserverRemovedDuringANotificationIsNotCalled)
{
    TreeBuilder tree;
    tree.LocalFile("a.txt");
    TreeRowModel model;
    Load(model, tree);
    RecordingObserver later;
    UnregisteringObserver first(model, &later);
    model.AddSelectionObserver(&first);
    model.AddSelectionObserver(&later);
    // first is registered before later, so it runs first and removes later before later's turn
    // comes; later's log stays empty.
    model.SetSelected(0);
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(later.log.empty());

    UnregisteringObserver selfRemover(model, &selfRemover);
    model.RemoveSelectionObserver(&first);
    model.AddSelectionObserver(&selfRemover);
    // The change to -1 reaches selfRemover, which removes itself, so the change back to 0 reaches
    // no one and its count stays 1.
    model.SetSelected(-1);
    model.SetSelected(0);
    EXPECT_EQ(selfRemover.calls, 1);
}

TEST(TreeRowModelTest, ReloadWithoutChangesReportsOneChangedRun)
{
    TreeBuilder tree;
    tree.LocalFile("a/b/c.txt");
    tree.LocalFile("a/x.txt");
    tree.BothFiles("z.txt");
    tree.LocalDirectory("empty");
    TreeRowModel model;
    Load(model, tree);
    model.ToggleExpand(0);
    model.ToggleExpand(1);
    model.ToggleExpand(RowIndexOf(model, "empty")); // nothing to show, and nothing to report
    model.SetSelected(2);
    const std::string before = VisibleRows(model);
    RecordingObserver observer;
    model.AddRowObserver(&observer);
    model.AddSelectionObserver(&observer);
    // Held so the check below can show that the reload puts new row objects in place of the old
    // ones.
    const auto oldRow = model.RowAt(2);
    Load(model, tree);
    EXPECT_EQ(VisibleRows(model), "a/+\n  b/+\n    c.txt\n  x.txt\nempty/\nz.txt\n");
    EXPECT_EQ(before, "a/+\n  b/+\n    c.txt\n  x.txt\nempty/+\nz.txt\n");
    // An unchanged tree gives one changed run over all six visible rows and no selection notice,
    // as c.txt stays at row 2. The expanded but empty directory comes back collapsed, as the two
    // texts show.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0 6", "reset"}));
    EXPECT_NE(model.RowAt(2), oldRow); // the rows of the new tree
    EXPECT_EQ(model.SelectedIndex(), 2);
}

TEST(TreeRowModelTest, MergeReportsRunsInListOrder)
{
    TreeBuilder tree;
    tree.LocalFile("dir/a.txt");
    tree.LocalFile("dir/c.txt");
    tree.LocalFile("dir/d.txt");
    tree.LocalFile("gone/inner.txt");
    tree.LocalFile("z.txt");
    TreeRowModel model;
    Load(model, tree);
    model.ToggleExpand(RowIndexOf(model, "gone"));
    model.ToggleExpand(RowIndexOf(model, "dir"));
    EXPECT_EQ(VisibleRows(model), "dir/+\n  a.txt\n  c.txt\n  d.txt\ngone/+\n  inner.txt\nz.txt\n");
    model.SetSelected(RowIndexOf(model, "z.txt"));

    TreeBuilder next;
    next.LocalFile("dir/a.txt");
    next.LocalFile("dir/b.txt");  // new
    next.LocalFile("dir/b2.txt"); // new
    // dir/c.txt and dir/d.txt gone, and the whole directory "gone": one run of removals
    next.LocalFile("new/deep.txt");
    next.LocalFile("z.txt");
    RecordingObserver observer;
    model.AddRowObserver(&observer);
    model.AddSelectionObserver(&observer);
    Load(model, next);
    EXPECT_EQ(VisibleRows(model), "dir/+\n  a.txt\n  b.txt\n  b2.txt\nnew/\nz.txt\n");
    // Indices count in the list as it stands after the earlier runs. dir and a.txt change (0, 2),
    // and b.txt and b2.txt go in at 2. c.txt, d.txt, gone and inner.txt, now at rows 4 to 7, go
    // out as one run of 4. new goes in at 4, collapsed, and z.txt, now at row 5, changes.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0 2", "inserted 2 2", "removed 4 4",
                                                      "inserted 4 1", "changed 5 1", "reset"}));
    EXPECT_EQ(model.SelectedIndex(), 5); // followed z.txt without a notice
}

TEST(TreeRowModelTest, EmptiedOrUnlistedDirectoryCollapses)
{
    TreeBuilder tree;
    tree.LocalFile("emptied/file.txt");
    tree.BothFiles("remote/file.txt");
    tree.LocalFile("z.txt");
    TreeRowModel model;
    Load(model, tree);
    model.ToggleExpand(RowIndexOf(model, "remote"));
    model.ToggleExpand(RowIndexOf(model, "emptied"));
    EXPECT_EQ(VisibleRows(model), "emptied/+\n  file.txt\nremote/+\n  file.txt\nz.txt\n");

    TreeBuilder next;
    next.LocalDirectory("emptied");
    // The server half of remote is marked not listed before its local half is added; after the
    // reload the single remote row shows no children.
    next.ServerDirectory("remote")->listed = false;
    next.LocalDirectory("remote");
    next.LocalFile("z.txt");
    RecordingObserver observer;
    model.AddRowObserver(&observer);
    Load(model, next);
    EXPECT_EQ(VisibleRows(model), "emptied/\nremote/\nz.txt\n");
    // Traced through: emptied at 0 is repainted and its file at 1 removed. remote, now at 1, is
    // repainted and its file at 2 removed. z.txt, now at 2, is repainted.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0 1", "removed 1 1", "changed 1 1",
                                                      "removed 2 1", "changed 2 1", "reset"}));
    const RowDisplayInfo emptied = model.GetRowDisplay(PanelSide::Local, *model.RowAt(0), nullptr);
    // Both directories lost their visible children, yet the two rows get different expander
    // values.
    EXPECT_EQ(emptied.expander, 2);
    // The unlisted directory can still be expanded: it is listed first.
    const RowDisplayInfo remote = model.GetRowDisplay(PanelSide::Server, *model.RowAt(1), nullptr);
    EXPECT_EQ(remote.expander, 0);
    EXPECT_EQ(remote.accessMarker, 2);
}

TEST(TreeRowModelTest, ExpansionBelowACollapsedDirectorySurvivesAReload)
{
    // "top/mid" and "top/mid/low" are open below the collapsed "top"; the reload changes what
    // is beside or inside "mid".
    struct Case
    {
        const char *what;
        std::vector<const char *> before; // local files besides the two below
        std::vector<const char *> after;
        const char *expanded; // the rows once "top" is opened again
    };
    const Case cases[] = {
        {"a file added",
         {},
         {"top/mid/added.txt"},
         "top/+\n  mid/+\n    low/+\n      f.txt\n    added.txt\n  other/\n"},
        {"a directory added before it",
         {},
         {"top/early/e.txt"},
         "top/+\n  early/\n  mid/+\n    low/+\n      f.txt\n  other/\n"},
        {"a directory before it removed",
         {"top/early/e.txt"},
         {},
         "top/+\n  mid/+\n    low/+\n      f.txt\n  other/\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every tree holds top/mid/low/f.txt and top/other/g.txt plus the case's extra files, so
        // only what is beside or inside mid differs between the two loads.
        const auto build = [](const std::vector<const char *> &files) {
            TreeBuilder tree;
            tree.LocalFile("top/mid/low/f.txt");
            tree.LocalFile("top/other/g.txt");
            for (const char *file : files)
                tree.LocalFile(file);
            return tree;
        };
        TreeBuilder before = build(c.before);
        TreeRowModel model;
        Load(model, before);
        model.ToggleExpand(0);                        // top
        model.ToggleExpand(RowIndexOf(model, "mid")); // top/mid
        model.ToggleExpand(RowIndexOf(model, "low")); // top/mid/low
        model.ToggleExpand(0);                        // collapse top: the rest stays expanded
        EXPECT_EQ(VisibleRows(model), "top/\n");
        TreeBuilder after = build(c.after);
        Load(model, after);
        // The reload keeps top collapsed, so nothing below it becomes visible.
        EXPECT_EQ(VisibleRows(model), "top/\n");
        model.ToggleExpand(0);
        // mid and low show expanded in every case, even when a directory added or removed before
        // mid changes mid's position among top's children. added.txt sorts after the directory
        // low, and early shows collapsed.
        EXPECT_EQ(VisibleRows(model), c.expanded);
    }
}

} // namespace
