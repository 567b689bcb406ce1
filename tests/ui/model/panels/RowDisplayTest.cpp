#include "RowModelSupport.h"
#include "support/EveryKindOfRow.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// File icons by name length, so a test sees which name was asked for.
class LengthIcons : public FileIconIndex
{
public:
    int IconIndexOf(std::string_view fileName) override
    {
        return 100 + static_cast<int>(fileName.size());
    }
};

void ExpandAll(TreeRowModel &model)
{
    for (int i = 0; i < model.RowCount(); ++i) {
        const auto &row = model.RowAt(i);
        if (row->IsDirectory() && !static_cast<const DirectoryRow &>(*row).expanded &&
            !static_cast<const DirectoryRow &>(*row).children.empty())
            model.ToggleExpand(i);
    }
}

// "path/name" by local names, or "path/>name" for a server-only item by its server name.
const TreeRow *FindRow(const TreeRowModel &model, const std::string &path)
{
    for (int i = 0; i < model.RowCount(); ++i) {
        const TreeRow &row = *model.RowAt(i);
        std::string rowPath;
        for (const TreeRow *r = &row; r && r->ParentPointer(); r = r->ParentPointer()) {
            const ModelNode &node = *r->GetNode();
            const std::string name =
                node.localName.empty() ? ">" + node.serverName : node.localName;
            rowPath = rowPath.empty() ? name : name + "/" + rowPath;
        }
        if (rowPath == path)
            return &row;
    }
    return nullptr;
}

constexpr uint64_t kNone = UINT64_MAX;

TEST(RowDisplayTest, BothSidesOfEveryKindOfRow)
{
    TreeBuilder tree = EveryKindOfRow();
    TreeRowModel model;
    Load(model, tree);
    ExpandAll(model);

    struct Case
    {
        const char *path;
        PanelSide side;
        RowKind kind;
        ColorRef color;
        int indent;
        int syncIcon;
        int expander;
        int itemIcon;
        int accessMarker;
        int ruleMarker;
        const char *text; // the name, or the error text of a rule-error row
        uint64_t size;
        FileTime time;
    };
    const PanelSide L = PanelSide::Local;
    const PanelSide S = PanelSide::Server;
    const RowKind D = RowKind::Directory;
    const RowKind F = RowKind::File;
    const RowKind E = RowKind::RuleError;
    const RowKind N = RowKind::Nothing;
    const Case cases[] = {
        // Files by presence and action: the local side is black or grey by presence, the server
        // side coloured by the action, else black or grey.
        {"same.txt", L, F, 0x000000, 0, 1, -1, 108, -1, -1, "same.txt", 5, Seconds(1)},
        {"same.txt", S, F, 0x000000, 0, 1, -1, 108, -1, -1, "same.txt", 5, Seconds(1)},
        {"changed.txt", S, F, 0xFF0000, 0, 1, -1, 111, -1, -1, "changed.txt", 5, Seconds(1)},
        {"changed.txt", L, F, 0x000000, 0, 1, -1, 111, -1, -1, "changed.txt", 6, Seconds(9)},
        {"new.txt", S, F, 0x009900, 0, 1, -1, 107, -1, -1, "new.txt", kNone, 0},
        {"old.txt", L, F, 0x777777, 0, 1, -1, 107, -1, -1, "old.txt", kNone, 0},
        {"old.txt", S, F, 0x0000BB, 0, 1, -1, 107, -1, -1, "old.txt", 8, Seconds(3)},
        // Excluded: no-sync without a mode of its own.
        {"skip.tmp", L, F, 0x000000, 0, 6, -1, 108, -1, -1, "skip.tmp", 1, Seconds(0)},
        {"skip.tmp", S, F, 0x777777, 0, 6, -1, 108, -1, -1, "skip.tmp", kNone, 0},
        // Renamed: the server side shows the new name; the shadowed file is blank there, the
        // server-only one blank on the local side.
        {"x.htm", S, F, 0x009900, 0, 1, -1, 106, -1, -1, "x.html", kNone, 0},
        {"x.html", L, F, 0x000000, 0, 1, -1, 106, -1, -1, "x.html", 1, Seconds(0)},
        {"x.html", S, N, 0x000000, 0, -1, -1, -1, -1, -1, "", kNone, 0},
        {">x.htm", L, N, 0x000000, 0, -1, -1, -1, -1, -1, "", kNone, 0},
        {">x.htm", S, F, 0x0000BB, 0, 1, -1, 105, -1, -1, "x.htm", 1, Seconds(0)},
        // Rule errors: error rows on the server side (1, 3, 4), the marker on a duplicate name
        // (2) and on the directory above them.
        // (Files with rule errors are never synchronised: nothing changes in "rules".)
        {"rules", S, D, 0x000000, 0, 1, 1, 1, -1, 1, "rules", kNone, 0},
        {"rules", L, D, 0x000000, 0, 1, 1, 1, -1, -1, "rules", kNone, 0},
        {"rules/bad.e1", S, E, 0x0000BB, 19, 1, -1, -1, -1, 0,
         "[Rule Error: The result name is empty]", kNone, 0},
        {"rules/bad.e3", S, E, 0x0000BB, 19, 1, -1, -1, -1, 0,
         "[Rule Error: The result name is not valid]", kNone, 0},
        {"rules/bad.e4", S, E, 0x0000BB, 19, 1, -1, -1, -1, 0,
         "[Rule Error: The result name is the name of a directory]", kNone, 0},
        {"rules/bad.e1", L, F, 0x000000, 19, 1, -1, 106, -1, -1, "bad.e1", 1, Seconds(0)},
        {"rules/a.dup", S, F, 0x777777, 19, 1, -1, 108, -1, 0, "same.dup", kNone, 0},
        {"rules/sub", S, D, 0x000000, 19, 1, 2, 0, -1, -1, "sub", kNone, 0},
        // Sync modes: own and inherited.
        {"merge", L, D, 0x000000, 0, 2, 1, 1, -1, -1, "merge", kNone, 0},
        {"merge/inside.txt", L, F, 0x000000, 19, 3, -1, 110, -1, -1, "inside.txt", 1, Seconds(0)},
        {"nosync", S, D, 0x777777, 0, 4, 1, 1, -1, -1, "nosync", kNone, 0},
        {"nosync/inside.txt", S, F, 0x777777, 19, 5, -1, 110, -1, -1, "inside.txt", kNone, 0},
        // Server directories that cannot be entered, with something below that cannot be, and
        // not listed yet (which can still be expanded).
        {"outer", S, D, 0x000000, 0, 1, 1, 1, 1, -1, "outer", kNone, 0},
        {"outer/locked", S, D, 0x000000, 19, 1, 0, 0, 0, -1, "locked", kNone, 0},
        {"outer/locked", L, D, 0x000000, 19, 1, 0, 0, -1, -1, "locked", kNone, 0},
        {"later", S, D, 0x000000, 0, 1, 0, 0, 2, -1, "later", kNone, 0},
    };
    LengthIcons icons;
    for (const Case &c : cases) {
        const TreeRow *row = FindRow(model, c.path);
        ASSERT_NE(row, nullptr) << c.path;
        const RowDisplayInfo info = model.GetRowDisplay(c.side, *row, &icons);
        const std::string what =
            std::string(c.path) + (c.side == PanelSide::Local ? " (local)" : " (server)");
        EXPECT_EQ(info.kind, c.kind) << what;
        EXPECT_EQ(info.textColor, c.color) << what;
        EXPECT_EQ(info.indent, c.indent) << what;
        EXPECT_EQ(info.syncIcon, c.syncIcon) << what;
        EXPECT_EQ(info.expander, c.expander) << what;
        EXPECT_EQ(info.itemIcon, c.itemIcon) << what;
        EXPECT_EQ(info.accessMarker, c.accessMarker) << what;
        EXPECT_EQ(info.ruleMarker, c.ruleMarker) << what;
        EXPECT_EQ(info.kind == RowKind::RuleError ? info.errorText : info.name, c.text) << what;
        if (info.kind == RowKind::RuleError) {
            EXPECT_EQ(info.name, "") << what;
        }
        EXPECT_EQ(info.size, c.size) << what;
        EXPECT_EQ(info.fileTime, c.time) << what;
        const RowImageList images = c.kind == D   ? RowImageList::Folder
                                    : c.kind == F ? RowImageList::FileIcons
                                                  : RowImageList::None;
        EXPECT_EQ(info.imageList, images) << what;
    }
}

// Items left alone because the server holds a link or an entry of unknown type under their
// name: the server side shows why in place of the name, like a rule error; the local side is
// the plain item. (The server's entry has a row of its own beside the item.)
TEST(RowDisplayTest, ConflictsWithServerEntriesShowAsErrorRows)
{
    TreeBuilder tree;
    tree.LocalFile("link.txt", 3, Seconds(4));
    tree.ServerLink("link.txt");
    tree.LocalFile("pipe");
    tree.ServerUnknownType("pipe");
    tree.LocalFile("linked/inside.txt");
    tree.ServerLink("linked");
    TreeRowModel model;
    Load(model, tree);

    const char *const link = "[Conflict: a link on the FTP server has this name]";
    const char *const unknown =
        "[Conflict: an item of unknown type on the FTP server has this name]";
    struct Case
    {
        const char *name;
        bool directory;
        PanelSide side;
        RowKind kind;
        ColorRef color;
        int expander;
        int ruleMarker;
        const char *text;
    };
    const PanelSide L = PanelSide::Local;
    const PanelSide S = PanelSide::Server;
    const Case cases[] = {
        {"link.txt", false, S, RowKind::RuleError, 0x0000BB, -1, 0, link},
        {"pipe", false, S, RowKind::RuleError, 0x0000BB, -1, 0, unknown},
        {"linked", true, S, RowKind::RuleError, 0x0000BB, 0, 0, link},
        {"link.txt", false, L, RowKind::File, 0x000000, -1, -1, "link.txt"},
        {"linked", true, L, RowKind::Directory, 0x000000, 0, -1, "linked"},
    };
    LengthIcons icons;
    for (const Case &c : cases) {
        const std::string what =
            std::string(c.name) + (c.side == PanelSide::Local ? " (local)" : " (server)");
        const TreeRow *row = nullptr;
        for (int i = 0; i < model.RowCount() && !row; ++i) {
            if (model.RowAt(i)->GetNode()->localName == c.name &&
                model.RowAt(i)->IsDirectory() == c.directory)
                row = model.RowAt(i).get();
        }
        ASSERT_NE(row, nullptr) << what;
        ASSERT_NE(row->GetNode()->conflict, ItemConflict::None) << what;
        const RowDisplayInfo info = model.GetRowDisplay(c.side, *row, &icons);
        EXPECT_EQ(info.kind, c.kind) << what;
        EXPECT_EQ(info.textColor, c.color) << what;
        EXPECT_EQ(info.expander, c.expander) << what;
        EXPECT_EQ(info.ruleMarker, c.ruleMarker) << what;
        EXPECT_EQ(info.kind == RowKind::RuleError ? info.errorText : info.name, c.text) << what;
        if (info.kind == RowKind::RuleError) {
            EXPECT_EQ(info.name, "") << what;
            EXPECT_EQ(info.imageList, RowImageList::None) << what;
            EXPECT_EQ(info.size, kNone) << what;
            EXPECT_EQ(info.fileTime, FileTime(0)) << what;
        }
    }
}

TEST(RowDisplayTest, CollapsedDirectoryShowsAClosedFolder)
{
    TreeBuilder tree;
    tree.LocalFile("docs/readme");
    tree.LocalDirectory("empty");
    TreeRowModel model;
    Load(model, tree);
    const RowDisplayInfo docs = model.GetRowDisplay(PanelSide::Local, *model.RowAt(0), nullptr);
    EXPECT_EQ(docs.expander, 0);
    EXPECT_EQ(docs.itemIcon, 0);
    const RowDisplayInfo empty = model.GetRowDisplay(PanelSide::Local, *model.RowAt(1), nullptr);
    EXPECT_EQ(empty.expander, 2);
    EXPECT_FALSE(TreeRowModel::HasVisibleChildren(*model.RowAt(1)));
}

TEST(RowDisplayTest, NamesAreDrawnAsOneLineOfValidText)
{
    struct Case
    {
        const char *what;
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {"plain", "readme.txt", "readme.txt"},
        {"UTF-8 kept", "na\xC3\xAFve", "na\xC3\xAFve"},
        {"a Latin-1 byte", "caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
        {"a line break", "two\nlines", "two\xE2\x90\x8Alines"},
        {"CR and tab", "a\r\tb",
         "a\xE2\x90\x8D\xE2\x90\x89"
         "b"},
        {"mnemonic marks stay text", "&Save", "&Save"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayLineOfName(c.name), c.line) << c.what;
}

TEST(RowDisplayTest, LocalNameThatIsNotUtf8IsKeptAsItsBytes)
{
    TreeBuilder tree;
    tree.LocalFile("caf\xE9.txt");
    TreeRowModel model;
    Load(model, tree);
    const RowDisplayInfo info = model.GetRowDisplay(PanelSide::Local, *model.RowAt(0), nullptr);
    EXPECT_EQ(info.name, "caf\xE9.txt");
    EXPECT_EQ(model.RowAt(0)->GetNode()->localName, "caf\xE9.txt");
}

} // namespace
