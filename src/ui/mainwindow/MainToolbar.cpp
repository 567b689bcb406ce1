/*
 * Builds the main window's toolbar and keeps its buttons' enabled state in step with the command
 * router. Create must run first, because AddButton and UpdateEnabled use the router and toolbar it
 * sets up. Each button stores its action's command id as data. UpdateEnabled maps that id back to
 * an action to ask the router, and a click posts the action through a weak reference to the
 * router.
 */
#include "ui/mainwindow/MainToolbar.h"

#include "ui/commands/CommandRouting.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace mirsand {

MainToolbar::~MainToolbar()
{
    // Create may never have run, so the listener is removed only when a router was kept.
    if (m_router) {
        m_router->RemoveListener(this);
    }
}

void MainToolbar::Create(std::shared_ptr<CommandRouter> router, QMainWindow *parent)
{
    m_router = std::move(router);
    m_router->AddListener(this);
    m_toolBar = new QToolBar(parent);
    m_toolBar->setObjectName("mainToolbar");
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    // Hiding the toggle action, together with the window's disabled context menu, keeps the user
    // from hiding the toolbar.
    m_toolBar->toggleViewAction()->setVisible(false);
    parent->setContextMenuPolicy(Qt::NoContextMenu);
    parent->addToolBar(Qt::TopToolBarArea, m_toolBar);
}

QAction *MainToolbar::AddButton(ActionId action, const QString &picture, bool showText,
                                const QString &text)
{
    QAction *button = m_toolBar->addAction(QIcon(":/pictures/" + picture + ".svg"), text);
    const CommandId command = m_router->CommandOfAction(ActionNumber(action));
    button->setData(QVariant::fromValue(uint(command)));
    button->setToolTip(text);
    button->setEnabled(m_router->IsEnabled(action));
    if (auto *widget = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(button))) {
        widget->setToolButtonStyle(showText ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonIconOnly);
        widget->setObjectName(QString("toolbar-%1").arg(command));
    }
    // The lambda holds only a weak reference, so it does not keep the router alive, and a click
    // after the router is gone does nothing.
    std::weak_ptr<CommandRouter> weak = m_router;
    const int number = ActionNumber(action);
    QObject::connect(button, &QAction::triggered, button, [weak, number] {
        if (const auto router = weak.lock()) {
            router->PostAction(number);
        }
    });
    return button;
}

void MainToolbar::AddSeparator()
{
    m_toolBar->addSeparator();
}

void MainToolbar::AddMainButtons()
{
    for (const ToolbarButton &button : MainToolbarButtons()) {
        if (button.separator) {
            AddSeparator();
        } else {
            AddButton(button.action, QString::fromStdString(button.picture), button.showText,
                      QString::fromStdString(button.text));
        }
    }
}

void MainToolbar::UpdateEnabled()
{
    // Before Create there is no toolbar, and the QPointer turns null once the toolbar is
    // destroyed.
    if (!m_toolBar) {
        return;
    }
    for (QAction *button : m_toolBar->actions()) {
        if (button->isSeparator()) {
            continue;
        }
        const int action = m_router->ActionOfCommand(CommandOfQAction(button));
        // A button whose command maps to no action keeps whatever state it had.
        if (action != kNoAction) {
            button->setEnabled(m_router->IsEnabled(action));
        }
    }
}

} // namespace mirsand
