#pragma once

// Which of the project view's actions are enabled: a pure function of what the view holds
// (project settings, loaded trees, the server time record, the session log) and of the selected
// row. The view gathers the facts on the UI thread; the table itself needs no window.

#include "ui/model/commands/ActionId.h"

namespace mirsand {

class TreeRow;
struct ServerTimeInfo;

// What the table needs to know about the selected row; all false without a row.
struct SelectedRowFacts
{
    bool present = false;
    bool isDirectory = false;
    bool hasVisibleChildren = false;       // TreeRowModel::HasVisibleChildren
    bool hasLocalName = false;             // the node's local name is not empty
    bool hasServerName = false;            // the node's server name is not empty
    bool hasLocalItem = false;             // the node joins a local item
    bool hasServerItem = false;            // the node joins a server item
    bool hasAction = false;                // the node's action is not None
    bool parentHasServerDirectory = false; // a file row's parent directory node has a server item
};

// What the table needs to know about the server time record the view holds.
struct ServerTimeFacts
{
    bool present = false;
    bool secure = false;
    bool authOffered = false; // AUTH TLS or AUTH SSL among the server's features
    bool zoneKnown = false;
    bool zoneAuto = false;
    bool zoneDetectable = false;
};

struct ProjectViewFacts
{
    bool projectModified = false;
    bool localRootSet = false; // the localRoot setting is not empty
    bool hostNameSet = false;  // the hostName setting is not empty
    bool localTreeLoaded = false;
    bool serverTreeLoaded = false;
    bool logHasSession = false; // the session log store holds at least one session
    ServerTimeFacts serverTime;
    SelectedRowFacts row;
};

// Sets the flags of the actions the project view owns (2, 3, 16..26, 34..51) and leaves every
// other flag as it is.
void QueryProjectActionState(const ProjectViewFacts &facts, ActionFlags &flags);

// Whether the project view owns the action.
bool IsProjectViewAction(int action);

// The facts of a row (null: no row selected) and of a server time record (null: none held).
SelectedRowFacts DescribeSelectedRow(const TreeRow *row);
ServerTimeFacts DescribeServerTime(const ServerTimeInfo *info);

} // namespace mirsand
