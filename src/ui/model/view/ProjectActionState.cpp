/*
 * Works out which project view actions are enabled from plain fact records. DescribeSelectedRow
 * and DescribeServerTime turn a tree row and a server time record into booleans, which the caller
 * places in a ProjectViewFacts. QueryProjectActionState then writes one flag per owned action from
 * those facts. IsProjectViewAction tests an action number against the two single actions and two
 * ranges that make up the view's set. No function keeps state; each reads only its arguments.
 */
#include "ui/model/view/ProjectActionState.h"

#include "engine/server/ServerTimeInfo.h"
#include "ui/model/panels/TreeRowModel.h"
#include "ui/model/panels/TreeRows.h"

namespace mirsand {

namespace {

// Writes 1 or 0 at the index given by the action's number; the number must lie within flags.
void Set(ActionFlags &flags, ActionId action, bool enabled)
{
    flags[static_cast<size_t>(ActionNumber(action))] = enabled ? 1 : 0;
}

} // namespace

bool IsProjectViewAction(int action)
{
    // Both ranges are inclusive and rest on the numeric order of ActionId: any action numbered
    // between their ends counts as the view's.
    return action == ActionNumber(ActionId::SaveProject) ||
           action == ActionNumber(ActionId::SaveProjectAs) ||
           (action >= ActionNumber(ActionId::SelectLocalDirectory) &&
            action <= ActionNumber(ActionId::ShowServerLog)) ||
           (action >= ActionNumber(ActionId::UseAutoEncryption) &&
            action <= ActionNumber(ActionId::DeleteServerItem));
}

void QueryProjectActionState(const ProjectViewFacts &facts, ActionFlags &flags)
{
    const SelectedRowFacts &row = facts.row;
    const ServerTimeFacts &time = facts.serverTime;

    // Save needs unsaved changes, while Save As is offered in every state.
    Set(flags, ActionId::SaveProject, facts.projectModified);
    Set(flags, ActionId::SaveProjectAs, true);
    // None of these depends on any fact.
    for (ActionId always :
         {ActionId::SelectLocalDirectory, ActionId::SelectServer, ActionId::EditFileRules,
          ActionId::RootFullSync, ActionId::RootMergeSync, ActionId::RootNoSync,
          ActionId::SwapPanels, ActionId::DefineTimeZone, ActionId::SetTimeZoneGmt}) {
        Set(flags, always, true);
    }
    Set(flags, ActionId::ReloadLocalTree, facts.localRootSet);
    Set(flags, ActionId::ReloadServerTree, facts.hostNameSet);
    // Uploading all changes needs both trees loaded; if either is missing, it is disabled.
    Set(flags, ActionId::UploadChanges, facts.localTreeLoaded && facts.serverTreeLoaded);
    Set(flags, ActionId::ShowServerLog, facts.logHasSession);

    // Offered only once a pool has connected: plain although the server takes AUTH, or a fixed
    // zone on a server whose zone could be found by itself.
    Set(flags, ActionId::UseAutoEncryption, time.present && !time.secure && time.authOffered);
    Set(flags, ActionId::UseAutoTimeZone,
        time.present && time.zoneKnown && !time.zoneAuto && time.zoneDetectable);

    // Without a selected row every row fact is false, so each action that needs row.present is
    // disabled here.
    Set(flags, ActionId::ToggleServerDirectory, row.present && row.hasVisibleChildren);
    // All four item sync choices share one condition: the node must have a local name.
    const bool itemSync = row.present && row.hasLocalName;
    for (ActionId sync : {ActionId::ItemInheritSync, ActionId::ItemFullSync,
                          ActionId::ItemMergeSync, ActionId::ItemNoSync}) {
        Set(flags, sync, itemSync);
    }
    // Needs both trees, a selected row and an action other than None on its node.
    Set(flags, ActionId::SynchronizeSelectedItem,
        facts.localTreeLoaded && facts.serverTreeLoaded && row.present && row.hasAction);
    // With no row selected only the loaded local tree matters; with a row, the row's node must
    // have a local name.
    Set(flags, ActionId::CreateLocalDirectory,
        facts.localTreeLoaded && (!row.present || row.hasLocalName));
    const bool localItem = row.present && row.hasLocalItem;
    Set(flags, ActionId::RenameLocalItem, localItem);
    Set(flags, ActionId::DeleteLocalItem, localItem);
    Set(flags, ActionId::CreateServerDirectory,
        facts.serverTreeLoaded && (!row.present || row.hasServerName));
    const bool serverItem = row.present && row.hasServerItem;
    Set(flags, ActionId::DownloadFromServer, serverItem);
    // Example: a selected file whose parent directory node has no server item gives false, so
    // Upload to Server is off. A directory row instead needs its own server item. With no row, the
    // first term alone makes it true.
    const bool uploadTarget = !row.present || (row.isDirectory && row.hasServerItem) ||
                              (!row.isDirectory && row.parentHasServerDirectory);
    Set(flags, ActionId::UploadToServer, facts.serverTreeLoaded && uploadTarget);
    Set(flags, ActionId::RenameServerItem, serverItem);
    Set(flags, ActionId::DeleteServerItem, serverItem);
}

SelectedRowFacts DescribeSelectedRow(const TreeRow *row)
{
    SelectedRowFacts facts;
    // A null row leaves every fact at its default false.
    if (!row)
        return facts;
    const ModelNode &node = *row->GetNode();
    facts.present = true;
    facts.isDirectory = row->IsDirectory();
    facts.hasVisibleChildren = TreeRowModel::HasVisibleChildren(*row);
    facts.hasLocalName = !node.localName.empty();
    facts.hasServerName = !node.serverName.empty();
    facts.hasLocalItem = node.LocalItem() != nullptr;
    facts.hasServerItem = node.ServerItem() != nullptr;
    facts.hasAction = node.action != ModelAction::None;
    // Only file rows look at their parent. For directories the flag stays false, and
    // QueryProjectActionState reads it only for files.
    if (!facts.isDirectory) {
        const DirectoryRow *parent = row->ParentPointer();
        // A file row without a parent directory row counts as having no server directory.
        facts.parentHasServerDirectory = parent && parent->GetNode()->ServerItem() != nullptr;
    }
    return facts;
}

ServerTimeFacts DescribeServerTime(const ServerTimeInfo *info)
{
    ServerTimeFacts facts;
    // No record leaves present false, which disables both server-time actions.
    if (!info)
        return facts;
    facts.present = true;
    facts.secure = info->secure;
    facts.authOffered = info->serverInfo.features.auth;
    facts.zoneKnown = info->zoneKnown;
    facts.zoneAuto = info->zoneAuto;
    facts.zoneDetectable = info->zoneDetectable;
    return facts;
}

} // namespace mirsand
