#pragma once

// The command router: every source of a command posts its action number here; the action runs
// later, from the event loop, on every registered ActionHandler, and only when its enable flag
// is set at that moment. The router also keeps the 52 enable flags that the handlers compute
// and tells every ActionStateListener (menu, toolbar, status bar, buttons) to show them.
// UI thread only. One router per main window, shared by everything that posts actions.

#include "ui/model/commands/ActionId.h"
#include "ui/model/commands/CommandTables.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mirsand {

class ActionHandler
{
public:
    virtual ~ActionHandler() = default;
    // Sets the flags of the actions this handler owns; leaves the others alone.
    virtual void QueryActionState(ActionFlags &flags) = 0;
    // Runs the action when this handler owns it; ignores it otherwise.
    virtual void ExecuteAction(int action) = 0;
};

class ActionStateListener
{
public:
    virtual ~ActionStateListener() = default;
    // Shows the router's current flags.
    virtual void UpdateEnabled() = 0;
};

// How posted actions reach the router: Post queues a call for the event loop (never runs it
// at once); DeliveryBlocked says whether an action arriving now must be dropped (a modal window
// is open, or the program is busy: a command run then would touch what a worker is writing).
class ActionDelivery
{
public:
    virtual ~ActionDelivery() = default;
    virtual void Post(std::function<void()> deliver) = 0;
    virtual bool DeliveryBlocked() const = 0;
};

// Made with MakeCommandRouter: a posted action reaches only a router that is still held.
class CommandRouter : public std::enable_shared_from_this<CommandRouter>
{
public:
    CommandRouter(const std::array<CommandId, kActionCount> &commandIds,
                  std::shared_ptr<ActionDelivery> delivery);
    virtual ~CommandRouter() = default;

    // Queues the action for the event loop; it runs through Execute when it arrives. Posting
    // kNoAction (or any number outside 0..51) does nothing when it arrives.
    void PostAction(int action);
    void PostAction(ActionId action) { PostAction(ActionNumber(action)); }

    // Runs a delivered action on every handler, unless it is kNoAction, its flag is 0 or the
    // delivery is blocked now.
    virtual void Execute(int action);

    int ActionOfCommand(CommandId command) const; // kNoAction when not in the table
    CommandId CommandOfAction(int action) const;  // 0 when the action has none
    bool IsEnabled(int action) const;
    bool IsEnabled(ActionId action) const { return IsEnabled(ActionNumber(action)); }

    void AddHandler(ActionHandler *handler);
    void RemoveHandler(ActionHandler *handler);
    void AddListener(ActionStateListener *listener);
    void RemoveListener(ActionStateListener *listener);

    // Every handler sets its flags (on top of the current ones).
    void RefreshStates();
    // Every listener shows the flags.
    void NotifyListeners();
    // All flags to 0, RefreshStates, NotifyListeners: after every change that can change an
    // enable rule.
    void UpdateStates();

private:
    std::array<CommandId, kActionCount> m_commandIds;
    std::map<CommandId, int> m_actionOfCommand;
    std::vector<ActionHandler *> m_handlers;        // not owned, in registration order
    std::vector<ActionStateListener *> m_listeners; // not owned, in registration order
    ActionFlags m_flags{};
    std::shared_ptr<ActionDelivery> m_delivery;
};

// A router over the command-id table, delivering through delivery. (The windowed program's
// MakeCommandRouter without a delivery uses the Qt event loop.)
std::shared_ptr<CommandRouter> MakeCommandRouter(const std::array<CommandId, kActionCount> &ids,
                                                 std::shared_ptr<ActionDelivery> delivery);

} // namespace mirsand
