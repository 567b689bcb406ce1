/*
 * Checks the fixed texts and command tables of the two panels against literal expected values:
 * titles, message pages with their buttons, context menus, keyboard accelerators, and the checkers
 * that tell whether a name already exists on one side. The menu tests flatten the item list with
 * MenuText, so one string comparison covers order, submenu nesting, command ids and actions at
 * once. The name checks build a small tree with TreeBuilder and query a local and a server checker
 * over the same root.
 */
#include "RowModelSupport.h"

#include "ui/model/panels/NameExistsChecker.h"
#include "ui/model/panels/PanelTexts.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

TEST(PanelTextsTest, Titles)
{
    EXPECT_EQ(LocalPanelTitle(""), "Local Directory");
    EXPECT_EQ(LocalPanelTitle("/home/me/site"), "/home/me/site");
    EXPECT_EQ(ServerPanelTitle("", "/www"), "FTP Server Directory");
    EXPECT_EQ(ServerPanelTitle("example.org", "/www"), "ftp://example.org/www");
    EXPECT_EQ(ServerPanelTitle("example.org", ""), "ftp://example.org");
    EXPECT_EQ(ServerPanelTitle("example.org", "www"), "ftp://example.orgwww"); // nothing added
}

TEST(PanelTextsTest, MessagePages)
{
    // Each button spec pairs its label with a number, and each page is compared literally, so a
    // changed label or number fails here.
    InfoBarPage page = NothingDefinedPage(PanelSide::Local);
    EXPECT_EQ(page.caption, "Local directory path is not defined");
    EXPECT_EQ(page.subCaption, "");
    EXPECT_EQ(page.buttons, (std::vector<InfoBarButtonSpec>{{"Select Local Directory", 16}}));
    page = NothingDefinedPage(PanelSide::Server);
    EXPECT_EQ(page.caption, "FTP server is not defined");
    EXPECT_EQ(page.buttons, (std::vector<InfoBarButtonSpec>{{"Select FTP Server", 17}}));

    page = LoadFailedPage(PanelSide::Local, "Cannot read", "detail");
    EXPECT_EQ(page.caption, "Cannot read");
    EXPECT_EQ(page.subCaption, "detail");
    EXPECT_EQ(page.buttons, (std::vector<InfoBarButtonSpec>{{"Reload Local Directory", 22}}));
    // With the last argument false, the server page gets the plain reload button; with it true,
    // the reload button is replaced by two time-zone buttons.
    page = LoadFailedPage(PanelSide::Server, "Failed", "", false);
    EXPECT_EQ(page.buttons, (std::vector<InfoBarButtonSpec>{{"Reload FTP Server Directory", 23}}));
    page = LoadFailedPage(PanelSide::Server, "Zone", "", true);
    EXPECT_EQ(page.buttons, (std::vector<InfoBarButtonSpec>{{"Define Time Zone", 35},
                                                            {"Set Time Zone to GMT+00:00", 36}}));
    EXPECT_EQ(std::string(PanelTextsOf(PanelSide::Local).reloadTooltip),
              "Reload Local Directory (F5)");
    EXPECT_EQ(std::string(PanelTextsOf(PanelSide::Server).reloadTooltip),
              "Reload FTP Server Directory (F5)");
}

// One line per item: "-" for a separator, the submenu text followed by " {" and a closing "}"
// around its items, and "id text =action" for a command. A type not listed in the switch adds
// nothing.
std::string MenuText(const std::vector<PanelMenuItem> &items)
{
    std::string out;
    for (const auto &item : items) {
        switch (item.type) {
        case PanelMenuItem::Separator:
            out += "-\n";
            break;
        case PanelMenuItem::SubmenuBegin:
            out += std::string(item.text) + " {\n";
            break;
        case PanelMenuItem::SubmenuEnd:
            out += "}\n";
            break;
        case PanelMenuItem::Command:
            out += std::to_string(item.commandId) + " " + item.text + " =" +
                   std::to_string(item.action) + "\n";
            break;
        }
    }
    return out;
}

TEST(PanelTextsTest, ContextMenus)
{
    // The part both sides share when a row was under the click: the sync-mode submenu, then the
    // synchronize command, each followed by a separator.
    const std::string common = "&Sync Mode {\n"
                               "32868 &Inherit Sync =39\n"
                               "32869 &Full Sync =40\n"
                               "32870 &Merge Sync =41\n"
                               "32871 &No Sync =42\n"
                               "}\n"
                               "-\n"
                               "32899 S&ynchronize to FTP server...\tCtrl-Y =43\n"
                               "-\n";
    EXPECT_EQ(MenuText(PanelContextMenu(PanelSide::Local, true)),
              common + "32902 &Create Local Directory...\tCtrl-Shift-N =44\n"
                       "32901 &Rename on Local Site...\tF2 =45\n"
                       "32900 &Delete from Local Site...\tDel =46\n");
    EXPECT_EQ(MenuText(PanelContextMenu(PanelSide::Server, true)),
              common + "32907 &Create Directory on FTP Server...\tCtrl-Shift-N =47\n"
                       "32903 &Download from FTP server... =48\n"
                       "32904 &Upload to FTP server... =49\n"
                       "32906 &Rename on FTP Server...\tF2 =50\n"
                       "32905 &Delete from FTP Server...\tDel =51\n");
    // Below the rows: only the create item (and upload on the server side).
    EXPECT_EQ(MenuText(PanelContextMenu(PanelSide::Local, false)),
              "32902 &Create Local Directory...\tCtrl-Shift-N =44\n");
    EXPECT_EQ(MenuText(PanelContextMenu(PanelSide::Server, false)),
              "32907 &Create Directory on FTP Server...\tCtrl-Shift-N =47\n"
              "32904 &Upload to FTP server... =49\n");
    // The sync-mode ids are the same ones the submenu in the common text uses, from 32868 for
    // Inherit to 32871 for NoSync.
    EXPECT_EQ(SyncModeCommandId(SyncMode::Inherit), 32868);
    EXPECT_EQ(SyncModeCommandId(SyncMode::NoSync), 32871);
    // Maps a command id back to the action shown after "=" in the menus; an id that no menu item
    // has, such as 12345, gives 52.
    EXPECT_EQ(PanelActionOfCommand(32905), 51);
    EXPECT_EQ(PanelActionOfCommand(12345), 52);
}

TEST(PanelTextsTest, AcceleratorsPerSide)
{
    struct Case
    {
        PanelSide side;
        PanelKey key;
        int commandId;
        int action;
    };
    const Case cases[] = {
        {PanelSide::Local, PanelKey::CreateDirectory, 32902, 44},
        {PanelSide::Local, PanelKey::Rename, 32901, 45},
        {PanelSide::Local, PanelKey::Delete, 32900, 46},
        {PanelSide::Server, PanelKey::CreateDirectory, 32907, 47},
        {PanelSide::Server, PanelKey::Rename, 32906, 50},
        {PanelSide::Server, PanelKey::Delete, 32905, 51},
    };
    // Every accelerator with the case's key is checked, not only the first one, so a second entry
    // for the same key with other numbers fails as well; found catches a key that is missing
    // entirely.
    for (const Case &c : cases) {
        bool found = false;
        for (const PanelAccelerator &accelerator : PanelAccelerators(c.side)) {
            if (accelerator.key == c.key) {
                found = true;
                EXPECT_EQ(accelerator.commandId, c.commandId);
                EXPECT_EQ(accelerator.action, c.action);
            }
        }
        EXPECT_TRUE(found) << c.commandId;
    }
}

TEST(NameExistsCheckerTest, OnlyTheSideItselfAndExactCase)
{
    TreeBuilder tree;
    tree.LocalFile("local-only.txt");
    tree.ServerFile("server-only.txt");
    tree.BothFiles("both.txt");
    tree.LocalDirectory("localdir");
    tree.ServerDirectory("serverdir");
    tree.renameRules = {{"*.htm", "*.html"}};
    tree.LocalFile("page.htm");
    // Each checker looks only at the names on its own side, matched in exact case. A rename rule
    // does not make the renamed name count on the server side before that file exists there.
    const auto root = tree.Build();
    const LocalNameExistsChecker local(root);
    const ServerNameExistsChecker server(root);
    struct Case
    {
        const char *name;
        bool local;
        bool server;
    };
    const Case cases[] = {
        {"local-only.txt", true, false},
        {"server-only.txt", false, true},
        {"both.txt", true, true},
        {"Both.txt", false, false},
        {"localdir", true, false},
        {"serverdir", false, true},
        {"LOCALDIR", false, false},
        {"page.htm", true, false}, // the server name is page.html, not yet there
        {"page.html", false, false},
        {"missing", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(local.Exists(c.name), c.local) << c.name;
        EXPECT_EQ(server.Exists(c.name), c.server) << c.name;
    }
}

} // namespace
