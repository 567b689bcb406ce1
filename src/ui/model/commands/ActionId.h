#pragma once

// The numbered actions of the windowed program. Menus, keys, the toolbar, the status bar and
// the panels' buttons post an action number to the CommandRouter; the handler owning it runs
// it later, when its enable flag is set.

#include <array>
#include <cstdint>

namespace mirsand {

enum class ActionId : int
{
    NewProject = 0,
    OpenProject = 1,
    SaveProject = 2,
    SaveProjectAs = 3,
    CloseProject = 4,
    OpenRecent0 = 5,
    OpenRecent1,
    OpenRecent2,
    OpenRecent3,
    OpenRecent4,
    OpenRecent5,
    OpenRecent6,
    OpenRecent7,
    OpenRecent8,
    OpenRecent9 = 14,
    Exit = 15,
    SelectLocalDirectory = 16,
    SelectServer = 17,
    EditFileRules = 18,
    RootFullSync = 19,
    RootMergeSync = 20,
    RootNoSync = 21,
    ReloadLocalTree = 22,
    ReloadServerTree = 23,
    UploadChanges = 24,
    SwapPanels = 25,
    ShowServerLog = 26,
    ProgramSetup = 27,
    // 28 and 29 are not used.
    ShowHelp = 30,
    OpenWebPage = 31,
    CheckForUpdates = 32,
    ShowAbout = 33,
    UseAutoEncryption = 34,
    DefineTimeZone = 35,
    SetTimeZoneGmt = 36,
    UseAutoTimeZone = 37,
    ToggleServerDirectory = 38,
    ItemInheritSync = 39,
    ItemFullSync = 40,
    ItemMergeSync = 41,
    ItemNoSync = 42,
    SynchronizeSelectedItem = 43,
    CreateLocalDirectory = 44,
    RenameLocalItem = 45,
    DeleteLocalItem = 46,
    CreateServerDirectory = 47,
    DownloadFromServer = 48,
    UploadToServer = 49,
    RenameServerItem = 50,
    DeleteServerItem = 51,
};

inline constexpr int kActionCount = 52;
// "No action": what a command id outside the table maps to; posting it does nothing.
inline constexpr int kNoAction = 52;

// One enable flag (0 or 1) per action.
using ActionFlags = std::array<uint8_t, kActionCount>;

constexpr int ActionNumber(ActionId action)
{
    return static_cast<int>(action);
}

} // namespace mirsand
