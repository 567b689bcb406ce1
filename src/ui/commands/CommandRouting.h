#pragma once

// The Qt side of the command router (ui/model/commands/CommandRouter.h): posted actions travel as
// queued calls through the event loop; menus are built from the command tables with the
// command id as each QAction's data, and their items are enabled from the router's flags.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/commands/CommandTables.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QMenu;
#include <QMenuBar>
class QWidget;

namespace mirsand {

// Posts with queued calls on the UI thread; an action arriving while a modal window is open
// or the program is busy (BusyHold) is dropped.
class QtActionDelivery final : public ActionDelivery
{
public:
    QtActionDelivery();
    ~QtActionDelivery() override;
    void Post(std::function<void()> deliver) override;
    bool DeliveryBlocked() const override;

private:
    std::unique_ptr<QObject> m_context; // the queued calls die with it
};

// A router over the command ids that delivers through the Qt event loop.
std::shared_ptr<CommandRouter> MakeCommandRouter(const std::array<CommandId, kActionCount> &ids);

// The command id a menu item or button carries (0 when none).
CommandId CommandOfQAction(const QAction *action);

// Adds the entries to the menu bar or menu; each item posts the action of its command id to
// the router when chosen (kNoAction posts too, and does nothing).
void BuildMenuBar(QMenuBar *bar, const std::vector<MenuEntry> &entries,
                  const std::shared_ptr<CommandRouter> &router);
void AddMenuEntries(QMenu *menu, const std::vector<MenuEntry> &entries,
                    const std::shared_ptr<CommandRouter> &router);
// The item posting the router's action for command when chosen.
QAction *AddCommandItem(QMenu *menu, const QString &text, CommandId command,
                        const std::shared_ptr<CommandRouter> &router);

// Keys of an accelerator table on a window: each posts the action of its command id. The
// shortcuts are children of window.
void InstallAccelerators(QWidget *window, const std::vector<Accelerator> &table,
                         const std::shared_ptr<CommandRouter> &router);

// The menu (the given one or a submenu at any depth) holding an item with the command id;
// nullptr when none does.
QMenu *FindSubMenuWithCommand(CommandId command, QMenu *menu);
QMenu *FindSubMenuWithCommand(CommandId command, QMenuBar *bar);

// Enables and greys the main menu's items by the router's flags. Items whose command id maps
// to no action (separators, "None") are left as they are.
class MenuStateListener final : public ActionStateListener
{
public:
    MenuStateListener() = default;
    ~MenuStateListener() override;
    MenuStateListener(const MenuStateListener &) = delete;
    MenuStateListener &operator=(const MenuStateListener &) = delete;

    // Stores both, registers with the router and shows the flags once.
    void Attach(std::shared_ptr<CommandRouter> router, QMenuBar *menu);
    // The same for a popup menu (its submenus included).
    void Attach(std::shared_ptr<CommandRouter> router, QMenu *menu);
    // No longer a listener of the router.
    void Detach();
    void UpdateEnabled() override;

private:
    void UpdateMenu(const QList<QAction *> &items);

    std::shared_ptr<CommandRouter> m_router;
    QPointer<QWidget> m_menu; // the menu bar or the popup menu
};

} // namespace mirsand
