/*
 * Tests the helpers behind item commands on a two-sided tree. These cover the texts of error and
 * confirmation boxes, exact name lookup among a directory's children, and how a target directory,
 * a child row and a download folder are chosen from the row model and its selection. Most tests
 * load the Fixture tree into a TreeRowModel, find rows by name with RowIndexOf, and compare
 * results with labelled cases. A directory target is a row plus its visible index, and the root is
 * the root row with index -1.
 */
#include "ui/model/panels/RowModelSupport.h"

#include "engine/tasks/TaskErrorTable.h"
#include "ui/model/view/ItemCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Local: docs/readme, docs/Guide/, a.txt, x.txt. Server: docs/readme (equal), docs/old/ (not
// listed), A.txt, a.txt. Rows at the top: docs/, a.txt, A.txt (server only), x.txt.
struct Fixture
{
    Fixture()
    {
        tree.BothFiles("docs/readme");
        tree.LocalDirectory("docs/Guide");
        tree.ServerDirectory("docs/old")->listed = false;
        tree.BothFiles("a.txt");
        tree.ServerFile("A.txt");
        tree.LocalFile("x.txt");
        Load(model, tree);
    }
    // Visible row index of the row with that name, as RowIndexOf finds it; rows inside docs get an
    // index only once docs is expanded.
    int Index(const std::string &name) const { return RowIndexOf(model, name); }

    TreeBuilder tree;
    TreeRowModel model;
};

TEST(ItemCommandsTest, ErrorBoxTexts)
{
    struct Case
    {
        const char *what;
        TaskFTPException failure;
        std::string text;
    };
    const Case cases[] = {
        {"server path kept", TaskFTPException(kTaskErrorFileNotAccessed, "/www/a.txt", "/l/a.txt"),
         LookupTaskError(kTaskErrorFileNotAccessed) + " (/www/a.txt)"},
        {"local path kept", TaskFTPException(kTaskErrorLocalFileWrite, "/www/a", "/home/u/a"),
         "Local file write error (/home/u/a)"},
        {"no detail", TaskFTPException(kTaskErrorStoppedByUser), "Stopped by user"},
    };
    // The expected texts show that the error code decides which of the two paths goes in
    // parentheses, and that with no path the bare error text is shown.
    for (const Case &c : cases)
        EXPECT_EQ(TaskErrorBoxText(c.failure), c.text) << c.what;

    // A code the table lacks never throws: the internal error, with the code as its detail.
    TaskFTPException unknown(kTaskErrorInternal);
    unknown.code = 77;
    EXPECT_EQ(TaskErrorBoxText(unknown), "Internal error (77)");

    // Local task exceptions take a single path, shown after their own error text, and a stop
    // request carries none.
    EXPECT_EQ(TaskErrorBoxText(TaskLocalRenameFileException("/l/old name")),
              "Rename file error (/l/old name)");
    EXPECT_EQ(TaskErrorBoxText(TaskLocalStopRequestException()), "Loading canceled by user");
}

// Names, paths and replies come from the server and the disk: a line break, an escape or a byte
// that is not UTF-8 never reaches a box raw. The cause is the box's detail.
TEST(ItemCommandsTest, ErrorBoxesShowControlCharactersAsQuestionMarks)
{
    // The path holds a newline and an escape sequence, and the cause holds CR LF and a bell. Each
    // control byte becomes one '?', while the printable rest of the escape sequence stays.
    TaskFTPException failure(kTaskErrorFileNotAccessed, "/www/a\nb\x1b[31m.txt");
    failure.cause = "550 No\r\n226 Fake\x07";
    EXPECT_EQ(TaskErrorBoxText(failure),
              LookupTaskError(kTaskErrorFileNotAccessed) + " (/www/a?b?[31m.txt)");
    // With no cause the detail text is empty.
    EXPECT_EQ(TaskErrorBoxDetail(failure), "550 No??226 Fake?");
    EXPECT_EQ(TaskErrorBoxDetail(TaskFTPException(kTaskErrorStoppedByUser)), "");
    // The lone byte that is not UTF-8 and the tab each become one '?'.
    EXPECT_EQ(TaskErrorBoxText(TaskLocalDeleteFileException("/l/caf\xE9\t.txt")),
              "Delete file error (/l/caf??.txt)");
    // FillName filters the name the same way: the newline becomes '?' while the valid two-byte
    // character is kept.
    EXPECT_EQ(FillName(ItemCommandText::kDeleteServerFile, "x\ny\u00e9"),
              "Delete file \"x?y\u00e9\" from the FTP server?");
}

TEST(ItemCommandsTest, KeptDeletionsBoxNamesTheFirstPathsAndCountsTheRest)
{
    // The message is the box's first line; the paths follow after an empty line, one per line.
    const std::string message = ItemCommandText::kDeletionsKept;
    struct Case
    {
        size_t paths;
        size_t lines; // after the message and the empty line
        const char *last;
    };
    const Case cases[] = {
        {1, 1, "/www/f1"},
        {kKeptPathsShown, kKeptPathsShown, "/www/f20"},
        {kKeptPathsShown + 2, kKeptPathsShown + 1, "... and 2 more"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paths);
        std::vector<std::string> paths;
        for (size_t i = 1; i <= c.paths; ++i)
            paths.push_back("/www/f" + std::to_string(i));
        const std::string text = KeptDeletionsBoxText(paths);
        // rfind with position 0 can only match at the start, so this checks that the text begins
        // with the message, the empty line and the first path.
        ASSERT_EQ(text.rfind(message + "\n\n/www/f1", 0), 0u) << text;
        // The message holds no newline of its own, so the count is two for the empty line plus one
        // per further line: one path gives 2.
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), c.lines + 1);
        // The last line is the last path shown. Past kKeptPathsShown paths, it is instead a line
        // counting the rest, as in the case with two paths too many.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last);
    }
    // A server name cannot add a line of its own.
    EXPECT_EQ(KeptDeletionsBoxText({"/www/a\nb"}), message + "\n\n/www/a?b");
}

TEST(ItemCommandsTest, FillNameTakesTheNameLiterally)
{
    // A %s in the name is not used as a format directive, and quotes inside the name are not
    // escaped.
    EXPECT_EQ(FillName(ItemCommandText::kDeleteLocalFile, "50%s \"q\""),
              "Delete local file \"50%s \"q\"\"?");
    EXPECT_EQ(FillName(ItemCommandText::kServerDirectoryExists, "www"),
              "A directory with name \"www\" already exists on the FTP server");
}

TEST(ItemCommandsTest, FindChildByNameIsExact)
{
    auto directory = MakeServerDirectoryNode();
    AddFile(directory, "A.txt");
    AddFile(directory, "a.txt");
    AddFile(directory, "a.txt");
    auto &files = directory->files;
    // Matching is exact and case-sensitive: with duplicates the first a.txt, the second child, is
    // returned, and neither a prefix nor a name with a trailing space matches.
    EXPECT_EQ(FindChildByName(files.begin(), files.end(), "a.txt"), files.begin() + 1);
    EXPECT_EQ(FindChildByName(files.begin(), files.end(), "A.txt"), files.begin());
    EXPECT_EQ(FindChildByName(files.begin(), files.end(), "a.tx"), files.end());
    EXPECT_EQ(FindChildByName(files.begin(), files.end(), "a.txt "), files.end());
    // An empty range returns its own end, which here is files.begin().
    EXPECT_EQ(FindChildByName(files.begin(), files.begin(), "A.txt"), files.begin());
}

TEST(ItemCommandsTest, TargetDirectoryFollowsTheSelection)
{
    struct Case
    {
        const char *what;
        std::string selected; // empty: none
        bool expandDocs;
        std::string target; // empty: the root
        // Whether the directory must be listed before use, as for a collapsed directory with
        // children or a server directory never listed.
        bool listFirst;
    };
    const Case cases[] = {
        {"no selection: the root", "", false, "", false},
        {"a top file: the root", "x.txt", false, "", false},
        {"a collapsed directory with children: listed first", "docs", false, "docs", true},
        {"an expanded directory", "docs", true, "docs", false},
        {"a file inside: its directory", "readme", true, "docs", false},
        {"an empty local-only directory", "Guide", true, "Guide", false},
        {"a server directory never listed: listed first", "old", true, "old", true},
    };
    for (const Case &c : cases) {
        // A new fixture per case keeps the expansion and selection of one case out of the next.
        Fixture fixture;
        TreeRowModel &model = fixture.model;
        if (c.expandDocs)
            model.ToggleExpand(fixture.Index("docs"));
        // An empty name means no selection, index -1.
        model.SetSelected(c.selected.empty() ? -1 : fixture.Index(c.selected));
        const TargetChoice choice = ChooseTargetDirectory(model);
        // The root target is the root row with index -1; any other target must be the visible row
        // at the returned index.
        if (c.target.empty()) {
            EXPECT_EQ(choice.target.row, model.Root()) << c.what;
            EXPECT_EQ(choice.target.index, -1) << c.what;
        } else {
            ASSERT_GE(choice.target.index, 0) << c.what;
            EXPECT_EQ(choice.target.index, fixture.Index(c.target)) << c.what;
            EXPECT_EQ(choice.target.row, model.RowAt(choice.target.index)) << c.what;
        }
        EXPECT_EQ(choice.listFirst, c.listFirst) << c.what;
    }
}

TEST(ItemCommandsTest, SelectChildRowMatchesParentKindAndExactName)
{
    struct Case
    {
        const char *what;
        std::string target; // empty: the root
        bool expand;
        // Whether a directory is wanted, which name of the row to compare, and the name itself;
        // the kind must match, as the x.txt case with a directory wanted finds nothing.
        ChildRowWanted wanted;
        std::string found; // row name; empty: none
        bool docsExpanded;
    };
    const Case cases[] = {
        {"a root file by local name", "", true, {false, ChildName::Local, "x.txt"}, "x.txt", false},
        {"case matters: the server-only A.txt by its server name",
         "",
         true,
         {false, ChildName::Server, "A.txt"},
         "A.txt",
         false},
        {"a server-only file has no local item",
         "",
         true,
         {false, ChildName::LocalItemName, "A.txt"},
         "",
         false},
        {"the kind matters", "", true, {true, ChildName::Local, "x.txt"}, "", false},
        {"a directory in a collapsed target: expanded first",
         "docs",
         true,
         {true, ChildName::Local, "Guide"},
         "Guide",
         true},
        {"without expansion a collapsed target shows nothing",
         "docs",
         false,
         {true, ChildName::Local, "Guide"},
         "",
         false},
        {"a grandchild is not a child", "", true, {false, ChildName::Local, "readme"}, "", false},
        {"by the server item's name",
         "",
         true,
         {false, ChildName::ServerItemName, "a.txt"},
         "a.txt",
         false},
    };
    for (const Case &c : cases) {
        Fixture fixture;
        TreeRowModel &model = fixture.model;
        // x.txt is selected first, so a failed search can be seen to leave the selection where it
        // was.
        model.SetSelected(fixture.Index("x.txt"));
        const int targetIndex = c.target.empty() ? -1 : fixture.Index(c.target);
        // With expand set, a collapsed target is expanded before its children are searched;
        // without it, nothing is found there. Only direct children of the target count.
        const int found = SelectChildRow(model, targetIndex, c.expand, c.wanted);
        const int docs = fixture.Index("docs");
        EXPECT_EQ(static_cast<const DirectoryRow &>(*model.RowAt(docs)).expanded, c.docsExpanded)
            << c.what;
        if (c.found.empty()) {
            EXPECT_EQ(found, -1) << c.what;
            EXPECT_EQ(model.SelectedIndex(), fixture.Index("x.txt")) << c.what << ": unchanged";
        } else {
            EXPECT_EQ(found, fixture.Index(c.found)) << c.what;
            EXPECT_EQ(model.SelectedIndex(), found) << c.what;
        }
    }
}

TEST(ItemCommandsTest, SelectChildRowTellsTheObserversOnlyOfAChange)
{
    Fixture f;
    RecordingObserver observer;
    f.model.AddSelectionObserver(&observer);
    const ChildRowWanted wanted{false, ChildName::Local, "x.txt"};
    EXPECT_EQ(SelectChildRow(f.model, -1, true, wanted), f.Index("x.txt"));
    // Selecting the row that is already selected sends no second notice.
    EXPECT_EQ(SelectChildRow(f.model, -1, true, wanted), f.Index("x.txt"));
    EXPECT_EQ(observer.log, std::vector<std::string>{"selection"});
    // An index that no longer names a directory row selects nothing.
    EXPECT_EQ(SelectChildRow(f.model, f.Index("a.txt"), true, wanted), -1);
    EXPECT_EQ(SelectChildRow(f.model, 99, true, wanted), -1);
    f.model.RemoveSelectionObserver(&observer);
}

TEST(ItemCommandsTest, ParentTargetOfRows)
{
    Fixture f;
    f.model.ToggleExpand(f.Index("docs"));
    // The parent of a row inside docs is the docs row at its visible index; for a top-level row it
    // is the root, index -1.
    EXPECT_EQ(ParentTarget(f.model, *f.model.RowAt(f.Index("readme"))).index, f.Index("docs"));
    const TargetDirectory top = ParentTarget(f.model, *f.model.RowAt(f.Index("docs")));
    EXPECT_EQ(top.index, -1);
    EXPECT_EQ(top.row, f.model.Root());
}

// The pickers of a download start where the item would be on the local side: in its
// directory's local folder, else the nearest one above that exists locally, else the root.
TEST(ItemCommandsTest, DownloadStartsInTheLocalFolderOfTheItemsDirectory)
{
    TreeBuilder tree;
    tree.BothFiles("docs/readme");
    tree.LocalDirectory("docs/Guide");
    tree.ServerFile("docs/Guide/server.txt");
    tree.ServerFile("docs/remote/deep/file.txt");
    tree.ServerFile("top.txt");
    const std::shared_ptr<DirectoryModelNode> root = tree.Build();
    // Finds a subdirectory by server or local name, while file looks up a file by server name
    // only. Both return an empty pointer when nothing matches, and the directory results are
    // asserted before use.
    auto child = [](const std::shared_ptr<DirectoryModelNode> &parent, const std::string &name) {
        for (const auto &directory : parent->subdirectories) {
            if (directory->serverName == name || directory->localName == name)
                return directory;
        }
        return std::shared_ptr<DirectoryModelNode>();
    };
    auto file = [](const std::shared_ptr<DirectoryModelNode> &parent, const std::string &name) {
        for (const auto &item : parent->files) {
            if (item->serverName == name)
                return item;
        }
        return std::shared_ptr<FileModelNode>();
    };
    const auto docs = child(root, "docs");
    ASSERT_TRUE(docs);
    const auto guide = child(docs, "Guide");
    const auto remote = child(docs, "remote");
    ASSERT_TRUE(guide && remote);
    const auto deep = child(remote, "deep");
    ASSERT_TRUE(deep);
    // A top-level item, file or directory, starts in the root folder: the start is the folder of
    // the item's directory, not the item itself.
    EXPECT_EQ(DownloadStartFolder("/site", *file(root, "top.txt")), "/site");
    EXPECT_EQ(DownloadStartFolder("/site", *docs), "/site");
    EXPECT_EQ(DownloadStartFolder("/site", *file(docs, "readme")), "/site/docs");
    // Guide exists locally, so a server-only file inside it starts there.
    EXPECT_EQ(DownloadStartFolder("/site", *file(guide, "server.txt")), "/site/docs/Guide");
    // "remote" and "deep" are on the server only.
    EXPECT_EQ(DownloadStartFolder("/site", *file(deep, "file.txt")), "/site/docs");
    // The directory of deep is remote, which is server-only, so deep starts in docs, like the file
    // inside it.
    EXPECT_EQ(DownloadStartFolder("/site", *deep), "/site/docs");
}

TEST(ItemCommandsTest, DownloadProposalOnlyForUsableNames)
{
    struct Case
    {
        std::string serverName;
        std::string name;
        std::string extension;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf", "pdf"},
        {"Makefile", "Makefile", ""},
        {"archive.tar.gz", "archive.tar.gz", "gz"},
        {"..", "", ""},
        {"a\\b.txt", "", ""},
        {"bell\a.txt", "", ""},
        {"del\x7F.txt", "", ""},
    };
    for (const Case &c : cases) {
        // A usable name is proposed unchanged, with the extension taken after its last dot (gz for
        // archive.tar.gz) and empty without a dot. "..", a backslash, a bell or a DEL gives an
        // empty name and extension.
        const DownloadProposal proposal = ProposeDownloadFile(c.serverName);
        EXPECT_EQ(proposal.name, c.name) << c.serverName;
        EXPECT_EQ(proposal.extension, c.extension) << c.serverName;
    }
}

} // namespace
