#include "ui/model/commands/CommandRouter.h"

#include <algorithm>

namespace mirsand {
namespace {

// Calls call on each entry of a copy of the list that is still in the live list when its turn
// comes: an entry may remove itself or another during the pass (a command that closes a
// window), and one added during the pass waits for the next.
template<typename T, typename Call>
void ForEachLive(const std::vector<T *> &live, Call call)
{
    const std::vector<T *> copy = live;
    for (T *entry : copy) {
        if (std::find(live.begin(), live.end(), entry) != live.end()) {
            call(entry);
        }
    }
}

template<typename T>
void RemoveFirst(std::vector<T *> &list, T *entry)
{
    const auto found = std::find(list.begin(), list.end(), entry);
    if (found != list.end()) {
        list.erase(found);
    }
}

} // namespace

CommandRouter::CommandRouter(const std::array<CommandId, kActionCount> &commandIds,
                             std::shared_ptr<ActionDelivery> delivery)
    : m_commandIds(commandIds)
    , m_delivery(std::move(delivery))
{
    for (int action = 0; action < kActionCount; ++action) {
        if (m_commandIds[action] != 0) {
            m_actionOfCommand.emplace(m_commandIds[action], action);
        }
    }
}

void CommandRouter::PostAction(int action)
{
    // The queued call holds the router only weakly: a window closed meanwhile takes its
    // router with it, and the action is dropped.
    m_delivery->Post([weak = weak_from_this(), action] {
        if (const auto router = weak.lock()) {
            router->Execute(action);
        }
    });
}

void CommandRouter::Execute(int action)
{
    if (action < 0 || action >= kActionCount || !m_flags[action] || m_delivery->DeliveryBlocked()) {
        return;
    }
    ForEachLive(m_handlers, [action](ActionHandler *handler) { handler->ExecuteAction(action); });
}

int CommandRouter::ActionOfCommand(CommandId command) const
{
    const auto found = m_actionOfCommand.find(command);
    return found == m_actionOfCommand.end() ? kNoAction : found->second;
}

CommandId CommandRouter::CommandOfAction(int action) const
{
    return action >= 0 && action < kActionCount ? m_commandIds[action] : 0;
}

bool CommandRouter::IsEnabled(int action) const
{
    return action >= 0 && action < kActionCount && m_flags[action] != 0;
}

void CommandRouter::AddHandler(ActionHandler *handler)
{
    m_handlers.push_back(handler);
}

void CommandRouter::RemoveHandler(ActionHandler *handler)
{
    RemoveFirst(m_handlers, handler);
}

void CommandRouter::AddListener(ActionStateListener *listener)
{
    m_listeners.push_back(listener);
}

void CommandRouter::RemoveListener(ActionStateListener *listener)
{
    RemoveFirst(m_listeners, listener);
}

void CommandRouter::RefreshStates()
{
    ForEachLive(m_handlers, [this](ActionHandler *handler) { handler->QueryActionState(m_flags); });
}

void CommandRouter::NotifyListeners()
{
    ForEachLive(m_listeners, [](ActionStateListener *listener) { listener->UpdateEnabled(); });
}

void CommandRouter::UpdateStates()
{
    m_flags.fill(0);
    RefreshStates();
    NotifyListeners();
}

std::shared_ptr<CommandRouter> MakeCommandRouter(const std::array<CommandId, kActionCount> &ids,
                                                 std::shared_ptr<ActionDelivery> delivery)
{
    return std::make_shared<CommandRouter>(ids, std::move(delivery));
}

} // namespace mirsand
