#pragma once

// The texts of the two directory panels: titles, message pages with their buttons, the context
// menus and the keys of each side, as tables with the router actions they run.

#include "ui/model/commands/ActionId.h"
#include "ui/model/panels/TreeRowModel.h"

#include <string>
#include <utility>
#include <vector>

namespace mirsand {

// The router actions the panels issue.
namespace PanelAction {
inline constexpr int SelectLocalDirectory = ActionNumber(ActionId::SelectLocalDirectory);
inline constexpr int SelectServer = ActionNumber(ActionId::SelectServer);
inline constexpr int ReloadLocalTree = ActionNumber(ActionId::ReloadLocalTree);
inline constexpr int ReloadServerTree = ActionNumber(ActionId::ReloadServerTree);
inline constexpr int DefineTimeZone = ActionNumber(ActionId::DefineTimeZone);
inline constexpr int SetTimeZoneGmt = ActionNumber(ActionId::SetTimeZoneGmt);
inline constexpr int ToggleServerDirectory = ActionNumber(ActionId::ToggleServerDirectory);
inline constexpr int ItemInheritSync = ActionNumber(ActionId::ItemInheritSync);
inline constexpr int SynchronizeSelectedItem = ActionNumber(ActionId::SynchronizeSelectedItem);
inline constexpr int CreateLocalDirectory = ActionNumber(ActionId::CreateLocalDirectory);
inline constexpr int RenameLocalItem = ActionNumber(ActionId::RenameLocalItem);
inline constexpr int DeleteLocalItem = ActionNumber(ActionId::DeleteLocalItem);
inline constexpr int CreateServerDirectory = ActionNumber(ActionId::CreateServerDirectory);
inline constexpr int DownloadFromServer = ActionNumber(ActionId::DownloadFromServer);
inline constexpr int UploadToServer = ActionNumber(ActionId::UploadToServer);
inline constexpr int RenameServerItem = ActionNumber(ActionId::RenameServerItem);
inline constexpr int DeleteServerItem = ActionNumber(ActionId::DeleteServerItem);
inline constexpr int None = kNoAction; // what a command id outside the tables maps to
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
