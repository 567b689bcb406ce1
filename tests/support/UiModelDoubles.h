#pragma once

// Stand-ins for the windowed program's display-free seams, for the tests of its widgets and of
// its model alike: a delivery that holds posted actions until the test delivers them, a handler
// that owns chosen actions, and a pacing clock that never waits.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/panels/RowView.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace mirsand::test {

// Posted actions wait here until the test delivers them.
class HeldDelivery final : public ActionDelivery
{
public:
    void Post(std::function<void()> deliver) override { queued.push_back(std::move(deliver)); }
    bool DeliveryBlocked() const override { return false; }
    void DeliverAll()
    {
        auto now = std::move(queued);
        queued.clear();
        for (auto &deliver : now)
            deliver();
    }
    std::vector<std::function<void()>> queued;
};

// Enables the actions in `owned` and records those of them that run.
class OwnsActions : public ActionHandler
{
public:
    OwnsActions() = default;
    explicit OwnsActions(std::set<int> actions)
        : owned(std::move(actions))
    {}
    void QueryActionState(ActionFlags &flags) override
    {
        for (int action : owned) {
            flags[action] = 1;
        }
    }
    void ExecuteAction(int action) override
    {
        if (owned.count(action)) {
            executed.push_back(action);
        }
    }
    std::set<int> owned;
    std::vector<int> executed;
};

// A pacing clock that never waits.
class NoWaitClock final : public PacingClock
{
public:
    uint32_t Now() override { return 0; }
    void Sleep(uint32_t) override {}
};

} // namespace mirsand::test
