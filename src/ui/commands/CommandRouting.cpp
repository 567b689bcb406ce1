/*
 * Connects the command router to Qt. QtActionDelivery runs each posted delivery later as a queued
 * call on a private QObject and turns anything it throws into an error box. The menu and shortcut
 * builders store each item's command id as uint data; when an item is chosen they ask the router
 * for that id's action and post it. MenuStateListener walks the same items whenever the router's
 * flags change and sets their enabled state from them. Items and shortcuts hold the router only
 * weakly; the listener holds it strongly until Detach.
 */
#include "ui/commands/CommandRouting.h"

#include "base/ProgramException.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ui/app/Seams.h"
#include "ui/model/commands/BusyMark.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace mirsand {

QtActionDelivery::QtActionDelivery()
    : m_context(std::make_unique<QObject>())
{}

QtActionDelivery::~QtActionDelivery() = default;

void QtActionDelivery::Post(std::function<void()> deliver)
{
    // Qt::QueuedConnection makes the lambda run on a later pass of the context object's event
    // loop, never inside Post itself, even when Post is called on that thread.
    QMetaObject::invokeMethod(
        m_context.get(),
        [deliver = std::move(deliver)] {
            // An exception must never unwind through Qt's event loop: what a command lets
            // through is said in a box and the program goes on.
            QString text;
            try {
                deliver();
                return;
            } catch (const TaskFTPException &failure) {
                // The exception carries a task error code, and the error table turns it into the
                // text of the box.
                text = QString::fromStdString(LookupTaskError(failure.code));
            } catch (const ProgramException &) {
                // The program's other families are shown by the handlers meant for them: one
                // that got this far is an internal error, its text no words for this box.
                text = QString::fromStdString(LookupTaskError(kTaskErrorInternal));
            } catch (const std::exception &failure) {
                // The standard library's what() text is taken as UTF-8.
                text = QString::fromUtf8(failure.what());
            } catch (...) {
                // A thrown non-exception type has no text of its own, so it gets the
                // internal-error text.
                text = QString::fromStdString(LookupTaskError(kTaskErrorInternal));
            }
            // The box has no parent, so it shows even when the delivery's window is gone.
            ShowMessageBox(nullptr, text, "Error", MessageIcon::Error);
        },
        Qt::QueuedConnection);
}

bool QtActionDelivery::DeliveryBlocked() const
{
    // A command run from inside a modal window's loop would act on trees and settings that the
    // window (or the worker behind it) is using.
    return QApplication::activeModalWidget() != nullptr || IsProgramBusy();
}

std::shared_ptr<CommandRouter> MakeCommandRouter(const std::array<CommandId, kActionCount> &ids)
{
    return MakeCommandRouter(ids, std::make_shared<QtActionDelivery>());
}

CommandId CommandOfQAction(const QAction *action)
{
    // A QVariant that is empty or not a number fails toUInt and sets ok to false. So a separator
    // or plain action reads as command 0.
    bool ok = false;
    const uint value = action->data().toUInt(&ok);
    return ok ? value : 0;
}

QAction *AddCommandItem(QMenu *menu, const QString &text, CommandId command,
                        const std::shared_ptr<CommandRouter> &router)
{
    QAction *item = menu->addAction(text);
    item->setData(QVariant::fromValue(uint(command)));
    // The weak pointer keeps menu items from holding the router alive. Once the router is
    // destroyed, choosing the item does nothing.
    std::weak_ptr<CommandRouter> weak = router;
    // The item is also the connection's context, so the connection ends when the item is deleted.
    QObject::connect(item, &QAction::triggered, item, [weak, command] {
        if (const auto locked = weak.lock()) {
            locked->PostAction(locked->ActionOfCommand(command));
        }
    });
    return item;
}

void AddMenuEntries(QMenu *menu, const std::vector<MenuEntry> &entries,
                    const std::shared_ptr<CommandRouter> &router)
{
    for (const MenuEntry &entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Item:
            AddCommandItem(menu, QString::fromStdString(entry.text), entry.command, router);
            break;
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::SubMenu:
            // The submenu made by addMenu belongs to this menu, and its entries are added at any
            // depth by recursion.
            AddMenuEntries(menu->addMenu(QString::fromStdString(entry.text)), entry.entries,
                           router);
            break;
        }
    }
}

void BuildMenuBar(QMenuBar *bar, const std::vector<MenuEntry> &entries,
                  const std::shared_ptr<CommandRouter> &router)
{
    for (const MenuEntry &entry : entries) {
        // Separators are skipped on the bar. An Item becomes a bar action carrying its id as data,
        // so FindSubMenuWithCommand and MenuStateListener see it.
        if (entry.kind == MenuEntry::Kind::SubMenu) {
            AddMenuEntries(bar->addMenu(QString::fromStdString(entry.text)), entry.entries, router);
        } else if (entry.kind == MenuEntry::Kind::Item) {
            QAction *item = bar->addAction(QString::fromStdString(entry.text));
            item->setData(QVariant::fromValue(uint(entry.command)));
        }
    }
}

void InstallAccelerators(QWidget *window, const std::vector<Accelerator> &table,
                         const std::shared_ptr<CommandRouter> &router)
{
    std::weak_ptr<CommandRouter> weak = router;
    for (const Accelerator &accelerator : table) {
        auto *shortcut = new QShortcut(
            QKeySequence(QString::fromStdString(accelerator.keys), QKeySequence::PortableText),
            window);
        // WindowShortcut makes the keys work only while this window, or a widget inside it, is the
        // active window.
        shortcut->setContext(Qt::WindowShortcut);
        const CommandId command = accelerator.command;
        // The window is the context, so the connection and the shortcut both end with the window.
        QObject::connect(shortcut, &QShortcut::activated, window, [weak, command] {
            if (const auto locked = weak.lock()) {
                locked->PostAction(locked->ActionOfCommand(command));
            }
        });
    }
}

namespace {

// The search is depth-first in item order, and the first match wins. self is the menu whose
// actions are being scanned, and it is returned for a direct match.
QMenu *FindIn(CommandId command, const QList<QAction *> &items, QMenu *self)
{
    for (QAction *item : items) {
        if (QMenu *sub = item->menu()) {
            if (QMenu *found = FindIn(command, sub->actions(), sub)) {
                return found;
            }
        } else if (!item->isSeparator() && CommandOfQAction(item) == command) {
            return self;
        }
    }
    return nullptr;
}

} // namespace

QMenu *FindSubMenuWithCommand(CommandId command, QMenu *menu)
{
    return menu ? FindIn(command, menu->actions(), menu) : nullptr;
}

QMenu *FindSubMenuWithCommand(CommandId command, QMenuBar *bar)
{
    // A match among the bar's own items returns self, which is nullptr here. So only matches
    // inside the bar's submenus are reported.
    return bar ? FindIn(command, bar->actions(), nullptr) : nullptr;
}

MenuStateListener::~MenuStateListener()
{
    // Unregistering here keeps the router from calling a destroyed listener.
    if (m_router) {
        m_router->RemoveListener(this);
    }
}

void MenuStateListener::Attach(std::shared_ptr<CommandRouter> router, QMenuBar *menu)
{
    // Detaching first drops the registration with any earlier router, so re-attaching never
    // registers the listener twice.
    Detach();
    m_router = std::move(router);
    m_menu = menu;
    m_router->AddListener(this);
    UpdateEnabled();
}

void MenuStateListener::Attach(std::shared_ptr<CommandRouter> router, QMenu *menu)
{
    Detach();
    m_router = std::move(router);
    m_menu = menu;
    m_router->AddListener(this);
    UpdateEnabled();
}

void MenuStateListener::Detach()
{
    if (m_router) {
        m_router->RemoveListener(this);
    }
    m_router.reset();
    m_menu = nullptr;
}

void MenuStateListener::UpdateEnabled()
{
    // The QPointer turns null once the menu widget is destroyed; then the update does nothing.
    if (m_menu) {
        UpdateMenu(m_menu->actions());
    }
}

void MenuStateListener::UpdateMenu(const QList<QAction *> &items)
{
    for (QAction *item : items) {
        if (QMenu *sub = item->menu()) {
            UpdateMenu(sub->actions());
            continue;
        }
        if (item->isSeparator()) {
            continue;
        }
        // m_menu is non-null only between Attach and Detach, and m_router is set then too, so the
        // router is there whenever this line is reached.
        const int action = m_router->ActionOfCommand(CommandOfQAction(item));
        if (action != kNoAction) {
            item->setEnabled(m_router->IsEnabled(action));
        }
    }
}

} // namespace mirsand
