/*
 * Tests CommandRouter, which maps action numbers to command ids and back, keeps enabled flags for
 * the actions gathered from its handlers, and delivers posted actions later through an
 * ActionDelivery. HandQueue is the delivery used here: Post only queues, RunAll runs what is
 * queued, and DeliveryBlocked reports a set block or any live BusyHold. RecordingHandler enables
 * each action it owns and records those it executes. CountingListener counts UpdateEnabled calls.
 * The tests follow the order AddHandler, UpdateStates to set flags, PostAction, then RunAll, and
 * at that point the router checks once more whether the action may run.
 */
#include "ui/model/commands/CommandRouter.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/commands/CommandTables.h"
#include "ui/model/panels/PanelTexts.h"

#include <gtest/gtest.h>

#include <set>

namespace mirsand {
namespace {

// Delivery by hand: posted calls wait until the test runs them.
class HandQueue final : public ActionDelivery
{
public:
    // Nothing runs inside Post, so a test can change flags, handlers or the block between posting
    // and delivery.
    void Post(std::function<void()> deliver) override { queued.push_back(std::move(deliver)); }
    // When this is true at delivery time, the queued action is dropped, as the "a modal window
    // opened" case shows.
    bool DeliveryBlocked() const override { return blocked || IsProgramBusy(); }

    void RunAll()
    {
        // The queue is moved out first, so calls posted while these run wait for the next RunAll
        // instead of joining this pass or growing the vector being looped over.
        auto calls = std::move(queued);
        queued.clear();
        for (auto &call : calls) {
            call();
        }
    }

    std::vector<std::function<void()>> queued;
    bool blocked = false;
};

class RecordingHandler : public ActionHandler
{
public:
    explicit RecordingHandler(std::set<int> actions)
        : owned(std::move(actions))
    {}

    // Only sets flags, never clears one, so a flag an earlier pass set can only go away through
    // the router's own clearing.
    void QueryActionState(ActionFlags &flags) override
    {
        ++queries;
        for (int action : owned) {
            flags[action] = 1;
        }
    }

    // Every delivered action reaches every handler, and only owned ones are recorded. onExecute
    // runs for any action, which lets a test add or remove handlers in the middle of a pass.
    void ExecuteAction(int action) override
    {
        if (owned.count(action)) {
            executed.push_back(action);
        }
        if (onExecute) {
            onExecute(action);
        }
    }

    std::set<int> owned;
    std::vector<int> executed;
    int queries = 0;
    std::function<void(int)> onExecute;
};

class CountingListener : public ActionStateListener
{
public:
    void UpdateEnabled() override
    {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    int updates = 0;
    std::function<void()> onUpdate;
};

struct RouterTest : ::testing::Test
{
    std::shared_ptr<HandQueue> queue = std::make_shared<HandQueue>();
    // The router is built from the main command id table and delivers through the hand queue.
    std::shared_ptr<CommandRouter> router = MakeCommandRouter(MainCommandIds(), queue);
};

TEST_F(RouterTest, PostedActionRunsOnlyWhenDeliveredAndOnEveryHandler)
{
    // Frame owns NewProject and view owns SaveProject. Each action is sent to both handlers but
    // recorded only by its owner, so executed shows which handler enabled it.
    RecordingHandler frame({0, 15});
    RecordingHandler view({2});
    router->AddHandler(&frame);
    router->AddHandler(&view);
    router->UpdateStates();

    router->PostAction(ActionId::NewProject);
    router->PostAction(ActionId::SaveProject);
    EXPECT_TRUE(frame.executed.empty()) << "posting never runs the action at once";
    queue->RunAll();
    EXPECT_EQ(frame.executed, (std::vector<int>{0}));
    EXPECT_EQ(view.executed, (std::vector<int>{2}));
}

TEST_F(RouterTest, DeliveryDropsWhatMayNotRunNow)
{
    struct Case
    {
        const char *name;
        int action;
        // Runs after posting, before delivery.
        std::function<void(RouterTest &, RecordingHandler &)> between;
    };
    const Case cases[] = {
        {"flag cleared before delivery", 0,
         [](RouterTest &t, RecordingHandler &frame) {
             frame.owned.clear();
             // Flags are recomputed after posting, so delivery sees the cleared flag even though
             // it was set when the action was posted.
             t.router->UpdateStates();
         }},
        {"no action (52)", kNoAction, nullptr},
        {"number below the table", -1, nullptr},
        {"number past the table", 60, nullptr},
        {"a modal window opened", 0,
         [](RouterTest &t, RecordingHandler &) { t.queue->blocked = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        queue->blocked = false;
        // It owns every action, so only the router can keep one from running.
        std::set<int> all;
        for (int action = 0; action < kActionCount; ++action) {
            all.insert(action);
        }
        RecordingHandler frame(all);
        // A fresh handler per case, with every flag set by UpdateStates before the post.
        router->AddHandler(&frame);
        router->UpdateStates();
        router->PostAction(c.action);
        if (c.between) {
            c.between(*this, frame);
        }
        queue->RunAll();
        EXPECT_TRUE(frame.executed.empty());
        // Removed before frame is destroyed at the end of the iteration, so the router keeps no
        // pointer to it.
        router->RemoveHandler(&frame);
    }
}

TEST_F(RouterTest, BusyMarkDropsActionsWhileAnyHoldLives)
{
    RecordingHandler frame({0});
    router->AddHandler(&frame);
    router->UpdateStates();
    {
        BusyHold outer;
        {
            BusyHold inner;
            router->PostAction(ActionId::NewProject);
            // Holds nest: releasing the inner one leaves the program busy, so both posts are
            // dropped, not deferred.
            queue->RunAll();
        }
        EXPECT_TRUE(IsProgramBusy());
        router->PostAction(ActionId::NewProject);
        queue->RunAll();
    }
    EXPECT_FALSE(IsProgramBusy());
    // Actions dropped while busy do not come back when the last hold ends; only a new post runs.
    EXPECT_TRUE(frame.executed.empty());
    router->PostAction(ActionId::NewProject);
    queue->RunAll();
    EXPECT_EQ(frame.executed, (std::vector<int>{0}));
}

TEST_F(RouterTest, ActionPostedToARouterThatIsGoneIsDropped)
{
    RecordingHandler frame({0});
    router->AddHandler(&frame);
    router->UpdateStates();
    router->PostAction(ActionId::NewProject);
    // The queued call outlives its router and runs after the router is destroyed, yet executes
    // nothing on the handler.
    router.reset();
    queue->RunAll();
    EXPECT_TRUE(frame.executed.empty());
}

TEST_F(RouterTest, HandlersRemovedDuringAPassAreNotCalledAndAddedOnesWait)
{
    RecordingHandler first({0});
    RecordingHandler second({0});
    RecordingHandler third({0});
    RecordingHandler late({0});
    // The first closes a window whose object is the second handler, and opens one (late).
    first.onExecute = [&](int) {
        // Called while the first pass is delivering: second is removed before its turn, and late
        // is added and must wait for the next post.
        router->RemoveHandler(&second);
        router->AddHandler(&late);
    };
    router->AddHandler(&first);
    router->AddHandler(&second);
    router->AddHandler(&third);
    router->UpdateStates();
    router->PostAction(ActionId::NewProject);
    queue->RunAll();
    EXPECT_EQ(first.executed.size(), 1u);
    EXPECT_TRUE(second.executed.empty());
    EXPECT_EQ(third.executed.size(), 1u);
    EXPECT_TRUE(late.executed.empty());

    router->PostAction(ActionId::NewProject);
    queue->RunAll();
    // The next post reaches late, now a registered handler.
    EXPECT_EQ(late.executed.size(), 1u);
}

TEST_F(RouterTest, UpdateStatesClearsAsksEveryHandlerThenTellsEveryListener)
{
    RecordingHandler frame({0, 1});
    RecordingHandler view({2});
    CountingListener menu;
    CountingListener toolbar;
    router->AddHandler(&frame);
    router->AddHandler(&view);
    router->AddListener(&menu);
    router->AddListener(&toolbar);
    // The menu listener goes away while being told (its window closed): the toolbar is still
    // told, the menu not again.
    menu.onUpdate = [&] { router->RemoveListener(&menu); };
    // UpdateStates clears all flags, asks frame and view, then tells menu and toolbar. Menu
    // removes itself while it is being told, and toolbar is still reached.
    router->UpdateStates();
    EXPECT_TRUE(router->IsEnabled(ActionId::NewProject));
    EXPECT_TRUE(router->IsEnabled(ActionId::SaveProject));
    // No handler owns Exit, so its flag stays clear after the reset.
    EXPECT_FALSE(router->IsEnabled(ActionId::Exit));
    EXPECT_EQ(menu.updates, 1);
    EXPECT_EQ(toolbar.updates, 1);

    router->RemoveHandler(&view); // the project closed
    router->UpdateStates();
    // With view gone, nobody sets SaveProject again, so clearing before asking turns it off.
    EXPECT_FALSE(router->IsEnabled(ActionId::SaveProject));
    EXPECT_TRUE(router->IsEnabled(ActionId::OpenProject));
    EXPECT_EQ(menu.updates, 1);
    EXPECT_EQ(toolbar.updates, 2);
    // One query for each UpdateStates call.
    EXPECT_EQ(frame.queries, 2);
}

TEST_F(RouterTest, RemovalTakesOutTheFirstEqualEntryOnly)
{
    RecordingHandler frame({0});
    router->AddHandler(&frame);
    router->AddHandler(&frame);
    router->RemoveHandler(&frame);
    // A handler added twice and removed once still runs the action once, so removal took out
    // exactly one entry.
    router->UpdateStates();
    router->PostAction(ActionId::NewProject);
    queue->RunAll();
    EXPECT_EQ(frame.executed.size(), 1u);
}

TEST_F(RouterTest, CommandIdsMapBothWays)
{
    const auto &ids = MainCommandIds();
    std::set<CommandId> seen;
    for (int action = 0; action < kActionCount; ++action) {
        SCOPED_TRACE(action);
        // CommandOfAction returns the table entry. Non-zero ids must be unique so that
        // ActionOfCommand can map each one back to its action.
        EXPECT_EQ(router->CommandOfAction(action), ids[action]);
        if (ids[action] != 0) {
            EXPECT_TRUE(seen.insert(ids[action]).second) << "ids are unique";
            EXPECT_EQ(router->ActionOfCommand(ids[action]), action);
        }
    }
    // Zero, kNoRecentCommand and an id missing from the table all map to kNoAction, and so does
    // the reverse lookup of kNoAction.
    EXPECT_EQ(router->ActionOfCommand(0), kNoAction);
    EXPECT_EQ(router->ActionOfCommand(kNoRecentCommand), kNoAction);
    EXPECT_EQ(router->ActionOfCommand(12345), kNoAction);
    EXPECT_EQ(router->CommandOfAction(kNoAction), 0u);
    EXPECT_EQ(router->ActionOfCommand(32819), ActionNumber(ActionId::NewProject));
    EXPECT_EQ(router->ActionOfCommand(32885), ActionNumber(ActionId::CheckForUpdates));
    EXPECT_EQ(router->ActionOfCommand(32895), ActionNumber(ActionId::OpenRecent9));
}

void CollectCommands(const std::vector<MenuEntry> &entries, std::vector<CommandId> &out)
{
    // Walks the menu tree depth first and collects the command of each Item entry. Children of
    // every entry are visited, whatever its kind.
    for (const MenuEntry &entry : entries) {
        if (entry.kind == MenuEntry::Kind::Item) {
            out.push_back(entry.command);
        }
        CollectCommands(entry.entries, out);
    }
}

TEST_F(RouterTest, EveryMenuItemKeyAndButtonReachesAnAction)
{
    std::vector<CommandId> menuCommands;
    CollectCommands(MainMenu(), menuCommands);
    // Every action with a command id has its item, but the recent entries 1..9, which the
    // list makes.
    for (int action = 0; action < kActionCount; ++action) {
        const CommandId id = MainCommandIds()[action];
        // Skips actions with no command id, and recent entries after OpenRecent0 up to
        // OpenRecent9, which the list adds at run time.
        if (id == 0 || (action > ActionNumber(ActionId::OpenRecent0) &&
                        action <= ActionNumber(ActionId::OpenRecent9))) {
            continue;
        }
        EXPECT_NE(std::count(menuCommands.begin(), menuCommands.end(), id), 0) << id;
    }
    // The reverse check: every command in the menu, and every main-window key, must map to some
    // action.
    for (const CommandId id : menuCommands) {
        EXPECT_NE(router->ActionOfCommand(id), kNoAction) << id;
    }
    for (const Accelerator &key : MainWindowAccelerators()) {
        EXPECT_NE(router->ActionOfCommand(key.command), kNoAction) << key.keys;
    }
    // The panel trees' keys post the action the router gives their command.
    for (const PanelSide side : {PanelSide::Local, PanelSide::Server}) {
        for (const PanelAccelerator &key : PanelAccelerators(side)) {
            // Panel keys carry their own action, which must equal the router's action for their
            // command.
            EXPECT_EQ(router->ActionOfCommand(static_cast<CommandId>(key.commandId)), key.action)
                << key.commandId;
        }
    }
    for (const ToolbarButton &button : MainToolbarButtons()) {
        // Separators carry no action, so only real buttons are checked for a command id.
        if (!button.separator) {
            EXPECT_NE(router->CommandOfAction(ActionNumber(button.action)), 0u) << button.text;
        }
    }
    ASSERT_EQ(MainMenu().size(), 6u);
    EXPECT_EQ(MainMenu()[0].text, "&File");
    EXPECT_EQ(MainMenu()[5].text, "&Help");
}

} // namespace
} // namespace mirsand
