#pragma once

// The texts of the two directory panels: titles, message pages with their buttons, the context
// menus and the keys of each side, as tables with the router actions they run.

#include "ui/model/panels/TreeRowModel.h"

#include <string>
#include <utility>
#include <vector>

namespace mirsand {

// The router actions the panels issue (the router's numbering).
namespace PanelAction {
inline constexpr int SelectLocalDirectory = 16;
inline constexpr int SelectServer = 17;
inline constexpr int ReloadLocalTree = 22;
inline constexpr int ReloadServerTree = 23;
inline constexpr int DefineTimeZone = 35;
inline constexpr int SetTimeZoneGmt = 36;
inline constexpr int ToggleServerDirectory = 38;
inline constexpr int ItemInheritSync = 39; // 39..42: inherit, full, merge, no sync
inline constexpr int SynchronizeSelectedItem = 43;
inline constexpr int CreateLocalDirectory = 44;
inline constexpr int RenameLocalItem = 45;
inline constexpr int DeleteLocalItem = 46;
inline constexpr int CreateServerDirectory = 47;
inline constexpr int DownloadFromServer = 48;
inline constexpr int UploadToServer = 49;
inline constexpr int RenameServerItem = 50;
inline constexpr int DeleteServerItem = 51;
inline constexpr int None = 52; // what a command id outside the tables maps to
} // namespace PanelAction

struct PanelSideTexts
{
    int reloadAction;
    const char *reloadTooltip;
    const char *untitled;          // the title without a setting
    const char *notDefinedCaption; // the page when nothing is set
    const char *selectButton;
    int selectAction;
    const char *reloadButton; // on a failed load's page
};

const PanelSideTexts &PanelTextsOf(PanelSide side);

// "Local Directory" for an empty path, else the path.
std::string LocalPanelTitle(const std::string &localRoot);
// "FTP Server Directory" for an empty host, else "ftp://" + host + root path, nothing between.
std::string ServerPanelTitle(const std::string &host, const std::string &serverRoot);

struct InfoBarButtonSpec
{
    std::string text;
    int action = 0;
    bool operator==(const InfoBarButtonSpec &) const = default;
};

struct InfoBarPage
{
    std::string caption;
    std::string subCaption;
    std::vector<InfoBarButtonSpec> buttons;
};

// Nothing to load: the side's caption and its select button.
InfoBarPage NothingDefinedPage(PanelSide side);
// A failed load: the error's text and detail; on the server side with an undetermined time zone
// the two time-zone buttons replace the reload button.
InfoBarPage LoadFailedPage(PanelSide side, std::string caption, std::string subCaption,
                           bool zoneUndetermined = false);

struct PanelMenuItem
{
    enum Type
    {
        Command,
        Separator,
        SubmenuBegin,
        SubmenuEnd
    };
    Type type = Command;
    int commandId = 0;
    const char *text = "";
    int action = PanelAction::None;
};

// The context menu of a side, with or without a selected row, in display order. Sync-mode
// items carry the command ids 32868..32871 for the own modes inherit, full, merge, no sync.
std::vector<PanelMenuItem> PanelContextMenu(PanelSide side, bool rowSelected);
int SyncModeCommandId(SyncMode ownMode);

// The keys of a side's accelerator table.
enum class PanelKey
{
    CreateDirectory, // Ctrl+Shift+N
    Rename,          // F2
    Delete,          // Del
};
struct PanelAccelerator
{
    PanelKey key;
    int commandId;
    int action;
};
const std::vector<PanelAccelerator> &PanelAccelerators(PanelSide side);

// The action of a panel command id; PanelAction::None when the id is not a panel command.
int PanelActionOfCommand(int commandId);

} // namespace mirsand
