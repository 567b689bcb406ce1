/*
 * Holds the main window's command data as constant tables: the command id of each of the 52
 * actions, the menu tree, the window's keys and the toolbar rows. Each table is a function-local
 * static, built on the first call and returned by reference, so every caller shares one instance
 * that lives until exit. The tables meet only through numbers. A menu item or key carries a
 * command id, and that id's index in MainCommandIds is the action it stands for, so an id missing
 * from that table reaches no action.
 */
#include "ui/model/commands/CommandTables.h"

namespace mirsand {

const std::array<CommandId, kActionCount> &MainCommandIds()
{
    // Indexed by action number, so the order must follow ActionId. The seven zeros (actions 28, 29
    // and 34 to 38) are actions that no menu item or key carries. Actions 5 to 14 hold the ten
    // consecutive ids starting at kFirstRecentCommand. So recent entry i, carried as
    // kFirstRecentCommand + i, is action 5 + i: entry 3 is 32889, action 8.
    static const std::array<CommandId, kActionCount> ids = {
        32819, 32776, 32777, 32778, 32796,                             // 0..4
        32886, 32887, 32888, 32889, 32890, 32891, 32892, 32893, 32894, // 5..13
        32895, 32779, 32835, 32838, 32840, 32857, 32858, 32859, 32826, // 14..22
        32828, 32833, 32825, 32841, 32798, 0,     0,     32794, 32795, // 23..31
        32885, 32793, 0,     0,     0,     0,     0,     32868, 32869, // 32..40
        32870, 32871, 32899, 32902, 32901, 32900, 32907, 32903, 32904, // 41..49
        32906, 32905,                                                  // 50..51
    };
    return ids;
}

namespace {

// Fields go in declaration order (kind, text, command, entries); an item has no entries.
MenuEntry Item(std::string text, CommandId command)
{
    return {MenuEntry::Kind::Item, std::move(text), command, {}};
}

MenuEntry Separator()
{
    return {MenuEntry::Kind::Separator, {}, 0, {}};
}

// A submenu's own command stays 0; only its entries carry ids.
MenuEntry SubMenu(std::string text, std::vector<MenuEntry> entries)
{
    return {MenuEntry::Kind::SubMenu, std::move(text), 0, std::move(entries)};
}

} // namespace

const std::vector<MenuEntry> &MainMenu()
{
    // Each item's id is one entry of MainCommandIds, so the item stands for the action at that
    // entry's index: New Blank Project carries 32819, entry 0. The two nested submenus under
    // Project are actions 19 to 21 (root mode) and 39 to 42 (selected item mode).
    static const std::vector<MenuEntry> menu = {
        SubMenu("&File",
                {
                    Item("&New Blank Project\tCtrl-N", 32819),
                    Separator(),
                    Item("&Open Project...\tCtrl-O", 32776),
                    Item("&Save Project\tCtrl-S", 32777),
                    Item("Save Project &As...", 32778),
                    Item("&Close Project", 32796),
                    Separator(),
                    // Rebuilt from the recent list as soon as the window is made.
                    SubMenu("&Recent Projects", {Item("None", kFirstRecentCommand)}),
                    Separator(),
                    Item("E&xit", 32779),
                }),
        SubMenu("&Project",
                {
                    Item("Select &Local Directory...", 32835),
                    Item("Select &FTP Server...", 32838),
                    Item("File R&ules...", 32840),
                    SubMenu("&Root Sync Mode",
                            {
                                Item("&Full Sync", 32857),
                                Item("&Merge Sync", 32858),
                                Item("&No Sync", 32859),
                            }),
                    SubMenu("Selected Item &Sync Mode",
                            {
                                Item("&Inherit Sync", 32868),
                                Item("&Full Sync", 32869),
                                Item("&Merge Sync", 32870),
                                Item("&No Sync", 32871),
                            }),
                }),
        SubMenu("&Commands",
                {
                    Item("Reload &Local Directory", 32826),
                    Item("Reload &FTP Server Directory", 32828),
                    Separator(),
                    Item("&Upload Changes to FTP Server...\tF9", 32833),
                    Separator(),
                    Item("&Synchronize Selected Item...\tCtrl-Y", 32899),
                    Separator(),
                    Item("Create Local Directory...", 32902),
                    Item("Rename on Local Site...", 32901),
                    Item("Delete from Local Site...", 32900),
                    Separator(),
                    Item("Create Directory on FTP Server...", 32907),
                    Item("Download from FTP Server...", 32903),
                    Item("Upload to FTP Server...", 32904),
                    Item("Rename on FTP Server...", 32906),
                    Item("Delete from FTP Server...", 32905),
                }),
        SubMenu("&View",
                {
                    Item("&Swap panels", 32825),
                    Separator(),
                    Item("Show FTP Server &Log...", 32841),
                }),
        SubMenu("&Tools", {Item("Program &Setup...", 32798)}),
        SubMenu("&Help",
                {
                    Item("&Help && Tutorial...", 32794),
                    Item("Corvame Mirsand &Online...", 32795),
                    Item("Check &Updates...", 32885),
                    Separator(),
                    Item("&About Corvame Mirsand...", 32793),
                }),
    };
    return menu;
}

const std::vector<Accelerator> &MainWindowAccelerators()
{
    // The same five command ids whose menu texts carry a key hint after the tab, written in the
    // portable form with "+" where the hint has "-".
    static const std::vector<Accelerator> table = {
        {"Ctrl+N", 32819}, {"Ctrl+O", 32776}, {"Ctrl+S", 32777}, {"F9", 32833}, {"Ctrl+Y", 32899},
    };
    return table;
}

const std::vector<ToolbarButton> &MainToolbarButtons()
{
    // The fourth row is a separator whose action is the struct default and whose picture and text
    // are empty. Only the upload row shows its text beside the picture.
    static const std::vector<ToolbarButton> buttons = {
        {false, ActionId::NewProject, "new-project", "New Blank Project", false},
        {false, ActionId::OpenProject, "open-project", "Open Project", false},
        {false, ActionId::SaveProject, "save-project", "Save Project", false},
        {true, ActionId::NewProject, {}, {}, false},
        {false, ActionId::UploadChanges, "upload-changes", "Upload Changes", true},
    };
    return buttons;
}

} // namespace mirsand
