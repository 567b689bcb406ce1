#pragma once

// The command tables of the main window, as data: the command id of each action (what menu
// items and keys carry), the main menu, the accelerator tables and the toolbar. Widgets are
// built from these; tests walk them.

#include "ui/model/commands/ActionId.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirsand {

using CommandId = uint32_t;

// The command id of each action, 0 for the actions that no menu item or key carries.
const std::array<CommandId, kActionCount> &MainCommandIds();

// The recent-projects submenu: entry i of the sorted list is item kFirstRecentCommand + i;
// an empty list shows the single item "None", whose id maps to no action.
inline constexpr CommandId kFirstRecentCommand = 32886;
inline constexpr CommandId kNoRecentCommand = 32896;

struct MenuEntry
{
    enum class Kind
    {
        Item,
        Separator,
        SubMenu,
    };
    Kind kind = Kind::Item;
    // The text as shown: "&" marks the mnemonic ("&&" a plain ampersand), a tab separates the
    // key hint ("&New Blank Project\tCtrl-N").
    std::string text;
    CommandId command = 0;          // items only
    std::vector<MenuEntry> entries; // submenus only
};

// The main menu bar: File, Project, Commands, View, Tools, Help, each a SubMenu entry.
const std::vector<MenuEntry> &MainMenu();

struct Accelerator
{
    // Portable key text: "Ctrl+N", "Ctrl+Shift+N", "F9", "Del".
    std::string keys;
    CommandId command;
};

// The main window's keys (table 270); the panel trees' keys are PanelAccelerators
// (ui/model/panels/PanelTexts.h).
const std::vector<Accelerator> &MainWindowAccelerators();

struct ToolbarButton
{
    bool separator = false;
    ActionId action = ActionId::NewProject;
    // Our own picture, ":/pictures/<picture>.svg"; its disabled look is drawn from it.
    std::string picture;
    std::string text;      // beside the picture, or as its tooltip
    bool showText = false; // text beside the picture
};

const std::vector<ToolbarButton> &MainToolbarButtons();

} // namespace mirsand
