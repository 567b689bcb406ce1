/*
 * Builds the panels' fixed texts and command tables and assembles titles, message pages, context
 * menus and accelerator lists from them. Each side has one PanelSideTexts record, and each menu
 * command is one PanelMenuItem constant holding its command id, menu text and router action. Every
 * returned menu vector gets its own copies of these constants, so callers may change what they
 * receive. PanelActionOfCommand searches only kAllCommands, so a command that is not listed there
 * maps to PanelAction::None.
 */
#include "ui/model/panels/PanelTexts.h"

#include "engine/project/ProjectTexts.h"

namespace mirsand {

namespace {

// The fields follow PanelSideTexts in order: reload action and tooltip, untitled title,
// not-defined caption, select button and its action, then the reload button of a failed load's
// page.
const PanelSideTexts kLocalTexts = {
    PanelAction::ReloadLocalTree,
    "Reload Local Directory (F5)",
    "Local Directory",
    ProjectText::kLocalRootNotDefined,
    "Select Local Directory",
    PanelAction::SelectLocalDirectory,
    "Reload Local Directory",
};

// Same field order as kLocalTexts, two fields to a line.
const PanelSideTexts kServerTexts = {
    PanelAction::ReloadServerTree, "Reload FTP Server Directory (F5)",
    "FTP Server Directory",        ProjectText::kHostNotDefined,
    "Select FTP Server",           PanelAction::SelectServer,
    "Reload FTP Server Directory",
};

using Item = PanelMenuItem;

// Every command of the panels' menus and keys: id, menu text, action.
const Item kInheritSync = {Item::Command, 32868, "&Inherit Sync",
                           ActionNumber(ActionId::ItemInheritSync)};
const Item kFullSync = {Item::Command, 32869, "&Full Sync", ActionNumber(ActionId::ItemFullSync)};
const Item kMergeSync = {Item::Command, 32870, "&Merge Sync",
                         ActionNumber(ActionId::ItemMergeSync)};
// SyncModeCommandId adds a mode's integer value to kInheritSync's id. These four ids must
// therefore stay consecutive, 32868 to 32871, in the same order as the SyncMode values.
const Item kNoSync = {Item::Command, 32871, "&No Sync", ActionNumber(ActionId::ItemNoSync)};
// The text after the tab is the shortcut shown on the right of the menu entry. It only labels the
// item; the keys themselves come from PanelAccelerators.
const Item kSynchronize = {Item::Command, 32899, "S&ynchronize to FTP server...\tCtrl-Y",
                           PanelAction::SynchronizeSelectedItem};
const Item kDeleteLocal = {Item::Command, 32900, "&Delete from Local Site...\tDel",
                           PanelAction::DeleteLocalItem};
const Item kRenameLocal = {Item::Command, 32901, "&Rename on Local Site...\tF2",
                           PanelAction::RenameLocalItem};
const Item kCreateLocal = {Item::Command, 32902, "&Create Local Directory...\tCtrl-Shift-N",
                           PanelAction::CreateLocalDirectory};
const Item kDownload = {Item::Command, 32903, "&Download from FTP server...",
                        PanelAction::DownloadFromServer};
const Item kUpload = {Item::Command, 32904, "&Upload to FTP server...",
                      PanelAction::UploadToServer};
const Item kDeleteServer = {Item::Command, 32905, "&Delete from FTP Server...\tDel",
                            PanelAction::DeleteServerItem};
const Item kRenameServer = {Item::Command, 32906, "&Rename on FTP Server...\tF2",
                            PanelAction::RenameServerItem};
const Item kCreateServer = {Item::Command, 32907,
                            "&Create Directory on FTP Server...\tCtrl-Shift-N",
                            PanelAction::CreateServerDirectory};
// Separators and submenu markers have id 0 and no action. None of them is in kAllCommands, so
// looking up id 0 gives PanelAction::None.
const Item kSeparator = {Item::Separator, 0, "", PanelAction::None};
const Item kSyncModeMenu = {Item::SubmenuBegin, 0, "&Sync Mode", PanelAction::None};
const Item kSubmenuEnd = {Item::SubmenuEnd, 0, "", PanelAction::None};

// The table PanelActionOfCommand searches. Its order does not matter because every id in it is
// different.
const Item kAllCommands[] = {kInheritSync,  kFullSync,     kMergeSync,   kNoSync,   kSynchronize,
                             kDeleteLocal,  kRenameLocal,  kCreateLocal, kDownload, kUpload,
                             kDeleteServer, kRenameServer, kCreateServer};

} // namespace

const PanelSideTexts &PanelTextsOf(PanelSide side)
{
    // Any side other than Local gets the server texts.
    return side == PanelSide::Local ? kLocalTexts : kServerTexts;
}

std::string LocalPanelTitle(const std::string &localRoot)
{
    // An empty root gives the untitled text; any other root is shown exactly as passed.
    return localRoot.empty() ? kLocalTexts.untitled : localRoot;
}

std::string ServerPanelTitle(const std::string &host, const std::string &serverRoot)
{
    if (host.empty())
        return kServerTexts.untitled;
    return "ftp://" + host + serverRoot;
}

InfoBarPage NothingDefinedPage(PanelSide side)
{
    const PanelSideTexts &texts = PanelTextsOf(side);
    // Empty sub-caption and a single button that runs the side's select action.
    return {texts.notDefinedCaption, "", {{texts.selectButton, texts.selectAction}}};
}

InfoBarPage LoadFailedPage(PanelSide side, std::string caption, std::string subCaption,
                           bool zoneUndetermined)
{
    InfoBarPage page{std::move(caption), std::move(subCaption), {}};
    // The time-zone pair is offered only on the server side. A local page with zoneUndetermined
    // set still gets the reload button.
    if (side == PanelSide::Server && zoneUndetermined) {
        page.buttons = {{"Define Time Zone", PanelAction::DefineTimeZone},
                        {"Set Time Zone to GMT+00:00", PanelAction::SetTimeZoneGmt}};
    } else {
        const PanelSideTexts &texts = PanelTextsOf(side);
        page.buttons = {{texts.reloadButton, texts.reloadAction}};
    }
    return page;
}

std::vector<PanelMenuItem> PanelContextMenu(PanelSide side, bool rowSelected)
{
    // Without a selected row, only creation is offered, plus upload on the server side.
    if (!rowSelected) {
        if (side == PanelSide::Local)
            return {kCreateLocal};
        return {kCreateServer, kUpload};
    }
    // The sync-mode submenu comes first, then Synchronize between two separators, then the side's
    // own file commands.
    std::vector<PanelMenuItem> items = {kSyncModeMenu, kInheritSync, kFullSync,
                                        kMergeSync,    kNoSync,      kSubmenuEnd,
                                        kSeparator,    kSynchronize, kSeparator};
    if (side == PanelSide::Local) {
        items.insert(items.end(), {kCreateLocal, kRenameLocal, kDeleteLocal});
    } else {
        items.insert(items.end(),
                     {kCreateServer, kDownload, kUpload, kRenameServer, kDeleteServer});
    }
    return items;
}

int SyncModeCommandId(SyncMode ownMode)
{
    // A mode whose integer value is 2 gives 32868 + 2 = 32870, the id of kMergeSync.
    return kInheritSync.commandId + static_cast<int>(ownMode);
}

const std::vector<PanelAccelerator> &PanelAccelerators(PanelSide side)
{
    // Function-local statics are built once, on the first call. The returned references therefore
    // stay valid for the rest of the program.
    static const std::vector<PanelAccelerator> local = {
        {PanelKey::CreateDirectory, kCreateLocal.commandId, kCreateLocal.action},
        {PanelKey::Rename, kRenameLocal.commandId, kRenameLocal.action},
        {PanelKey::Delete, kDeleteLocal.commandId, kDeleteLocal.action},
    };
    static const std::vector<PanelAccelerator> server = {
        {PanelKey::CreateDirectory, kCreateServer.commandId, kCreateServer.action},
        {PanelKey::Rename, kRenameServer.commandId, kRenameServer.action},
        {PanelKey::Delete, kDeleteServer.commandId, kDeleteServer.action},
    };
    return side == PanelSide::Local ? local : server;
}

int PanelActionOfCommand(int commandId)
{
    // A linear search over the thirteen commands that returns the first match.
    for (const Item &item : kAllCommands) {
        if (item.commandId == commandId)
            return item.action;
    }
    return PanelAction::None;
}

} // namespace mirsand
