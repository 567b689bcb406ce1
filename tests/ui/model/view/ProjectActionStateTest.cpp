// The project view's enable table, row by row, and the facts it is fed from real comparison
// rows and server time records.

#include "ui/model/view/ProjectActionState.h"

#include "engine/compare/SyncModel.h"
#include "engine/server/ServerTimeInfo.h"
#include "ui/model/panels/TreeRowModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirsand {
namespace {

using Facts = ProjectViewFacts;

// Runs the query on zeroed flags and reads the slot for the action's number, so a slot the query
// leaves untouched reads as disabled.
bool FlagOf(const Facts &facts, ActionId action)
{
    ActionFlags flags{};
    QueryProjectActionState(facts, flags);
    return flags[static_cast<size_t>(ActionNumber(action))] != 0;
}

// Facts of a selected row with present already set, so each case names only the facts it turns on.
SelectedRowFacts Row(std::function<void(SelectedRowFacts &)> set)
{
    SelectedRowFacts row;
    row.present = true;
    set(row);
    return row;
}

// One row of the enable table: set fills in default facts, then the flag of this single action is
// compared with enabled.
struct EnableCase
{
    const char *what;
    ActionId action;
    std::function<void(Facts &)> set; // from all-false facts
    bool enabled;
};

// Built once and shared by the table test and the coverage test, which reads each case's action
// and expected flag.
const std::vector<EnableCase> &EnableCases()
{
    // Cases for one action sit together, and each sets only the facts it needs. Rules that follow
    // from them: auto encryption needs a present record that is not yet secure and offers AUTH.
    // Toggling needs a row with visible children, and a directory flag alone is not enough. The
    // four item sync actions need a row with a local name, and a server name or server item alone
    // does not count.
    static const std::vector<EnableCase> cases = {
        {"save: unmodified", ActionId::SaveProject, [](Facts &) {}, false},
        {"save: modified", ActionId::SaveProject, [](Facts &f) { f.projectModified = true; }, true},
        {"save as: always", ActionId::SaveProjectAs, [](Facts &) {}, true},
        {"local directory: always", ActionId::SelectLocalDirectory, [](Facts &) {}, true},
        {"server: always", ActionId::SelectServer, [](Facts &) {}, true},
        {"file rules: always", ActionId::EditFileRules, [](Facts &) {}, true},
        {"root full: always", ActionId::RootFullSync, [](Facts &) {}, true},
        {"root merge: always", ActionId::RootMergeSync, [](Facts &) {}, true},
        {"root no sync: always", ActionId::RootNoSync, [](Facts &) {}, true},
        {"reload local: no root", ActionId::ReloadLocalTree, [](Facts &) {}, false},
        {"reload local: root", ActionId::ReloadLocalTree, [](Facts &f) { f.localRootSet = true; },
         true},
        {"reload server: no host", ActionId::ReloadServerTree,
         [](Facts &f) { f.localRootSet = true; }, false},
        {"reload server: host", ActionId::ReloadServerTree, [](Facts &f) { f.hostNameSet = true; },
         true},
        {"upload: local tree only", ActionId::UploadChanges,
         [](Facts &f) { f.localTreeLoaded = true; }, false},
        {"upload: server tree only", ActionId::UploadChanges,
         [](Facts &f) { f.serverTreeLoaded = true; }, false},
        {"upload: both trees", ActionId::UploadChanges,
         [](Facts &f) { f.localTreeLoaded = f.serverTreeLoaded = true; }, true},
        {"swap: always", ActionId::SwapPanels, [](Facts &) {}, true},
        {"log: empty", ActionId::ShowServerLog, [](Facts &) {}, false},
        {"log: a session", ActionId::ShowServerLog, [](Facts &f) { f.logHasSession = true; }, true},
        {"auto encryption: no record", ActionId::UseAutoEncryption,
         [](Facts &f) { f.serverTime.authOffered = true; }, false},
        {"auto encryption: plain, AUTH offered", ActionId::UseAutoEncryption,
         [](Facts &f) { f.serverTime = {.present = true, .authOffered = true}; }, true},
        {"auto encryption: secure already", ActionId::UseAutoEncryption,
         [](Facts &f) { f.serverTime = {.present = true, .secure = true, .authOffered = true}; },
         false},
        {"auto encryption: no AUTH", ActionId::UseAutoEncryption,
         [](Facts &f) { f.serverTime = {.present = true}; }, false},
        {"define zone: always", ActionId::DefineTimeZone, [](Facts &) {}, true},
        {"zone GMT: always", ActionId::SetTimeZoneGmt, [](Facts &) {}, true},
        {"auto zone: fixed, detectable", ActionId::UseAutoTimeZone,
         [](Facts &f) {
             // The auto time zone needs all four: a present record, a known zone, a detectable
             // zone, and not already automatic. Each of the following cases breaks exactly one of
             // these.
             f.serverTime = {.present = true, .zoneKnown = true, .zoneDetectable = true};
         },
         true},
        {"auto zone: no record", ActionId::UseAutoTimeZone,
         [](Facts &f) { f.serverTime = {.zoneKnown = true, .zoneDetectable = true}; }, false},
        {"auto zone: automatic already", ActionId::UseAutoTimeZone,
         [](Facts &f) {
             // The same as the enabled case except for zoneAuto, which alone turns the action off.
             f.serverTime = {
                 .present = true, .zoneKnown = true, .zoneAuto = true, .zoneDetectable = true};
         },
         false},
        {"auto zone: zone unknown", ActionId::UseAutoTimeZone,
         [](Facts &f) { f.serverTime = {.present = true, .zoneDetectable = true}; }, false},
        {"auto zone: not detectable", ActionId::UseAutoTimeZone,
         [](Facts &f) { f.serverTime = {.present = true, .zoneKnown = true}; }, false},
        {"toggle: no row", ActionId::ToggleServerDirectory, [](Facts &) {}, false},
        {"toggle: row without children", ActionId::ToggleServerDirectory,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.isDirectory = true; }); }, false},
        {"toggle: row with children", ActionId::ToggleServerDirectory,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasVisibleChildren = true; }); },
         true},
        {"item sync: no row", ActionId::ItemFullSync, [](Facts &) {}, false},
        {"item sync: server-only row", ActionId::ItemInheritSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerName = true; }); }, false},
        {"item sync full: server-only row", ActionId::ItemFullSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerName = true; }); }, false},
        {"item sync merge: no row", ActionId::ItemMergeSync,
         [](Facts &f) { f.localTreeLoaded = true; }, false},
        {"item sync none: server-only row", ActionId::ItemNoSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerItem = true; }); }, false},
        {"item sync inherit: local name", ActionId::ItemInheritSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; }); }, true},
        {"item sync full: local name", ActionId::ItemFullSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; }); }, true},
        {"item sync merge: local name", ActionId::ItemMergeSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; }); }, true},
        {"item sync none: local name", ActionId::ItemNoSync,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; }); }, true},
        {"sync item: everything", ActionId::SynchronizeSelectedItem,
         [](Facts &f) {
             // Synchronizing the selected item needs both trees loaded and a row that has an
             // action; each of the next three cases takes one of these away.
             f.localTreeLoaded = f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasAction = true; });
         },
         true},
        {"sync item: no action", ActionId::SynchronizeSelectedItem,
         [](Facts &f) {
             f.localTreeLoaded = f.serverTreeLoaded = true;
             // A present row with nothing else set: a row alone is not enough.
             f.row = Row([](SelectedRowFacts &) {});
         },
         false},
        {"sync item: no server tree", ActionId::SynchronizeSelectedItem,
         [](Facts &f) {
             f.localTreeLoaded = true;
             // Only the server tree is missing here.
             f.row = Row([](SelectedRowFacts &r) { r.hasAction = true; });
         },
         false},
        {"sync item: no row", ActionId::SynchronizeSelectedItem,
         [](Facts &f) { f.localTreeLoaded = f.serverTreeLoaded = true; }, false},
        {"create local: tree, no row", ActionId::CreateLocalDirectory,
         [](Facts &f) { f.localTreeLoaded = true; }, true},
        {"create local: no tree", ActionId::CreateLocalDirectory, [](Facts &) {}, false},
        {"create local: server-only row", ActionId::CreateLocalDirectory,
         [](Facts &f) {
             // Creating a local directory needs the local tree and either no selected row or one
             // with a local name; a row known only by a server name turns it off.
             f.localTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasServerName = true; });
         },
         false},
        {"create local: row with local name", ActionId::CreateLocalDirectory,
         [](Facts &f) {
             f.localTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; });
         },
         true},
        {"rename local: local item", ActionId::RenameLocalItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalItem = true; }); }, true},
        {"rename local: local name without item", ActionId::RenameLocalItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; }); }, false},
        {"delete local: local item", ActionId::DeleteLocalItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalItem = true; }); }, true},
        {"delete local: no row", ActionId::DeleteLocalItem,
         [](Facts &f) { f.localTreeLoaded = true; }, false},
        {"create server: tree, no row", ActionId::CreateServerDirectory,
         [](Facts &f) { f.serverTreeLoaded = true; }, true},
        {"create server: no tree", ActionId::CreateServerDirectory,
         [](Facts &f) { f.localTreeLoaded = true; }, false},
        {"create server: row with server name", ActionId::CreateServerDirectory,
         [](Facts &f) {
             // The server rule mirrors the local one: the server tree, and either no row or a row
             // with a server name. In the shadowed case the row has only a local name and the
             // action is off.
             f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasServerName = true; });
         },
         true},
        {"create server: shadowed row", ActionId::CreateServerDirectory,
         [](Facts &f) {
             f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasLocalName = true; });
         },
         false},
        {"download: server item", ActionId::DownloadFromServer,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerItem = true; }); }, true},
        {"download: local item", ActionId::DownloadFromServer,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalItem = true; }); }, false},
        {"upload to: tree, no row", ActionId::UploadToServer,
         [](Facts &f) { f.serverTreeLoaded = true; }, true},
        {"upload to: no tree", ActionId::UploadToServer, [](Facts &) {}, false},
        {"upload to: directory on server", ActionId::UploadToServer,
         [](Facts &f) {
             // For a directory the row's own server item decides the upload; for a file the parent
             // directory on the server decides, as the next three cases show.
             f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.isDirectory = r.hasServerItem = true; });
         },
         true},
        {"upload to: directory only local", ActionId::UploadToServer,
         [](Facts &f) {
             f.serverTreeLoaded = true;
             // A directory whose parent is on the server but which has no server item itself gives
             // no upload.
             f.row = Row([](SelectedRowFacts &r) {
                 r.isDirectory = true;
                 r.parentHasServerDirectory = true;
             });
         },
         false},
        {"upload to: file in a server directory", ActionId::UploadToServer,
         [](Facts &f) {
             // A file whose parent directory is on the server enables the upload, though the file
             // itself has no server item.
             f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.parentHasServerDirectory = true; });
         },
         true},
        {"upload to: file on server, parent not", ActionId::UploadToServer,
         [](Facts &f) {
             // A file with a server item but no parent on the server is off, so the file's own
             // server item does not count.
             f.serverTreeLoaded = true;
             f.row = Row([](SelectedRowFacts &r) { r.hasServerItem = true; });
         },
         false},
        {"rename server: server item", ActionId::RenameServerItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerItem = true; }); }, true},
        {"rename server: no row", ActionId::RenameServerItem,
         [](Facts &f) { f.serverTreeLoaded = true; }, false},
        {"delete server: server item", ActionId::DeleteServerItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasServerItem = true; }); }, true},
        {"delete server: local item", ActionId::DeleteServerItem,
         [](Facts &f) { f.row = Row([](SelectedRowFacts &r) { r.hasLocalItem = true; }); }, false},
    };
    return cases;
}

// Each case starts from default facts and is checked alone, with its label in the failure message.
TEST(ProjectActionState, EachRowOfTheEnableTable)
{
    for (const EnableCase &c : EnableCases()) {
        Facts facts;
        c.set(facts);
        EXPECT_EQ(FlagOf(facts, c.action), c.enabled) << c.what;
    }
}

TEST(ProjectActionState, EveryOwnedActionHasACaseEitherWay)
{
    // Each owned action must be seen both enabled and disabled by the table above, except the
    // ones that are always on.
    const std::vector<ActionId> alwaysOn = {
        ActionId::SaveProjectAs, ActionId::SelectLocalDirectory, ActionId::SelectServer,
        ActionId::EditFileRules, ActionId::RootFullSync,         ActionId::RootMergeSync,
        ActionId::RootNoSync,    ActionId::SwapPanels,           ActionId::DefineTimeZone,
        ActionId::SetTimeZoneGmt};
    // For every action number the view owns, gathers from the table whether some case expects it
    // on and whether some case expects it off.
    for (int action = 0; action < kActionCount; ++action) {
        if (!IsProjectViewAction(action))
            continue;
        // The conditional in the loop picks which of these two flags to set; both are bool
        // lvalues, so the conditional itself can be assigned.
        bool seenOn = false, seenOff = false;
        for (const EnableCase &c : EnableCases()) {
            if (ActionNumber(c.action) != action)
                continue;
            (c.enabled ? seenOn : seenOff) = true;
        }
        // The number is cast back to ActionId to look it up in the always-on list. Those actions
        // need an enabled case but no disabled one.
        const bool always = std::find(alwaysOn.begin(), alwaysOn.end(),
                                      static_cast<ActionId>(action)) != alwaysOn.end();
        EXPECT_TRUE(seenOn) << "action " << action;
        if (!always) {
            EXPECT_TRUE(seenOff) << "action " << action;
        }
    }
}

TEST(ProjectActionState, LeavesOtherHandlersFlagsAlone)
{
    // One run starts from all zeros and one from all ones, so a slot of another handler that the
    // query cleared or set would show in one of them.
    for (uint8_t start : {uint8_t{0}, uint8_t{1}}) {
        ActionFlags flags;
        flags.fill(start);
        Facts facts;
        facts.projectModified = true;
        QueryProjectActionState(facts, flags);
        for (int action = 0; action < kActionCount; ++action) {
            if (!IsProjectViewAction(action)) {
                // Only slots outside the view's own set are checked; the view's slots may hold any
                // value.
                EXPECT_EQ(flags[static_cast<size_t>(action)], start) << "action " << action;
            }
        }
    }
}

TEST(ProjectActionState, OwnsTheViewsActionsOnly)
{
    std::vector<int> owned;
    for (int action = 0; action <= kActionCount; ++action) {
        if (IsProjectViewAction(action))
            owned.push_back(action);
    }
    // The loop collects numbers in increasing order, so the expected list must be built in the
    // same order for the vectors to compare equal.
    std::vector<int> expected = {2, 3};
    for (int action = 16; action <= 26; ++action)
        expected.push_back(action);
    for (int action = 34; action <= 51; ++action)
        expected.push_back(action);
    EXPECT_EQ(owned, expected);
}

// With both trees loaded and no row selected, only three of the per-item actions may be on.
TEST(ProjectActionState, WithNoRowOnlyTheCreateAndUploadActionsFollowTheTrees)
{
    Facts facts;
    facts.localTreeLoaded = true;
    facts.serverTreeLoaded = true;
    ActionFlags flags{};
    QueryProjectActionState(facts, flags);
    std::vector<int> itemActionsOn;
    // The item actions are taken as the number range from ToggleServerDirectory to
    // DeleteServerItem.
    for (int action = ActionNumber(ActionId::ToggleServerDirectory);
         action <= ActionNumber(ActionId::DeleteServerItem); ++action) {
        if (flags[static_cast<size_t>(action)])
            itemActionsOn.push_back(action);
    }
    // The numbers are gathered in increasing order, so the expected three must be listed in the
    // order of their numbers.
    EXPECT_EQ(itemActionsOn, (std::vector<int>{ActionNumber(ActionId::CreateLocalDirectory),
                                               ActionNumber(ActionId::CreateServerDirectory),
                                               ActionNumber(ActionId::UploadToServer)}));
}

// Rows of a real comparison: local "both/" and "both/f.txt" present on both sides,
// "local.txt" only locally, "remote/" only on the server (listed, so it is to be deleted).
struct BuiltRows
{
    // The root returned by BuildSyncModel, kept beside the rows built from it.
    std::shared_ptr<DirectoryModelNode> root;
    std::shared_ptr<DirectoryRow> rows;

    // Returns the first row with that name in a depth-first walk; the result is dereferenced, so
    // the name must be present.
    const TreeRow &Find(const std::string &name) const { return *FindIn(*rows, name); }
    static const TreeRow *FindIn(const DirectoryRow &directory, const std::string &name)
    {
        for (const auto &child : directory.children) {
            const ModelNode &node = *child->GetNode();
            // A row matches by its local name, or by its server name when it has none. Each child
            // is tested before its own subtree, and that subtree is searched before the next
            // sibling.
            if (node.localName == name || (node.localName.empty() && node.serverName == name))
                return child.get();
            if (child->IsDirectory()) {
                if (const TreeRow *found = FindIn(static_cast<const DirectoryRow &>(*child), name))
                    return found;
            }
        }
        return nullptr;
    }
};

BuiltRows BuildRows()
{
    // Local side: both/f.txt with size 1 and local.txt with size 2. Server side: the listed root,
    // a listed both/f.txt of size 1, and a listed remote directory with no children.
    auto local = MakeLocalDirectoryNode();
    auto localBoth = AddSubdirectory(local, "both");
    auto localFile = AddFile(localBoth, "f.txt");
    localFile->size = 1;
    AddFile(local, "local.txt")->size = 2;
    auto server = MakeServerDirectoryNode();
    server->listed = true;
    auto serverBoth = AddSubdirectory(server, "both");
    serverBoth->listed = true;
    AddFile(serverBoth, "f.txt")->size = 1;
    AddSubdirectory(server, "remote")->listed = true;
    SyncProperties properties;
    FileRules rules({}, {});
    BuiltRows built;
    // The comparison model is built from the two sides with default properties and empty file
    // rules, and the rows are then built from its root.
    built.root = BuildSyncModel(false, properties, rules, local, server);
    built.rows = TreeRowModel::BuildRows(built.root, nullptr);
    return built;
}

TEST(ProjectActionState, DescribesRealRows)
{
    const BuiltRows built = BuildRows();
    struct Expected
    {
        const char *name;
        bool isDirectory, hasLocalName, hasServerName, hasLocalItem, hasServerItem,
            parentHasServerDirectory, hasAction;
    };
    // Every row has both names, even when its item exists on one side only. Only the two files
    // report a parent on the server, and only local.txt and remote, each on one side, have an
    // action.
    const Expected table[] = {
        // name, dir, local name, server name, local item, server item, parent on server, action
        {"both", true, true, true, true, true, false, false},
        {"f.txt", false, true, true, true, true, true, false},
        {"local.txt", false, true, true, true, false, true, true},
        {"remote", true, true, true, false, true, false, true},
    };
    for (const Expected &e : table) {
        const SelectedRowFacts facts = DescribeSelectedRow(&built.Find(e.name));
        EXPECT_TRUE(facts.present) << e.name;
        EXPECT_EQ(facts.isDirectory, e.isDirectory) << e.name;
        EXPECT_EQ(facts.hasLocalName, e.hasLocalName) << e.name;
        EXPECT_EQ(facts.hasServerName, e.hasServerName) << e.name;
        EXPECT_EQ(facts.hasLocalItem, e.hasLocalItem) << e.name;
        EXPECT_EQ(facts.hasServerItem, e.hasServerItem) << e.name;
        EXPECT_EQ(facts.parentHasServerDirectory, e.parentHasServerDirectory) << e.name;
        EXPECT_EQ(facts.hasAction, e.hasAction) << e.name;
    }
    // hasVisibleChildren must agree with the row model's own test for the same row.
    EXPECT_EQ(DescribeSelectedRow(&built.Find("both")).hasVisibleChildren,
              TreeRowModel::HasVisibleChildren(built.Find("both")));
    // A null row gives facts with present false.
    EXPECT_FALSE(DescribeSelectedRow(nullptr).present);
}

TEST(ProjectActionState, DescribesTheServerTimeRecord)
{
    EXPECT_FALSE(DescribeServerTime(nullptr).present);
    auto info = MakeServerTimeInfo();
    info->secure = true;
    // authOffered follows serverInfo.features.auth.
    info->serverInfo.features.auth = true;
    info->zoneKnown = true;
    info->zoneAuto = false;
    info->zoneDetectable = true;
    const ServerTimeFacts facts = DescribeServerTime(info.get());
    EXPECT_TRUE(facts.present);
    EXPECT_TRUE(facts.secure);
    EXPECT_TRUE(facts.authOffered);
    EXPECT_TRUE(facts.zoneKnown);
    EXPECT_FALSE(facts.zoneAuto);
    EXPECT_TRUE(facts.zoneDetectable);
    // Describing the record again after changing it shows that the facts are read from the record
    // at each call.
    info->secure = false;
    info->serverInfo.features.auth = false;
    info->zoneAuto = true;
    const ServerTimeFacts changed = DescribeServerTime(info.get());
    EXPECT_FALSE(changed.secure);
    EXPECT_FALSE(changed.authOffered);
    EXPECT_TRUE(changed.zoneAuto);
}

} // namespace
} // namespace mirsand
