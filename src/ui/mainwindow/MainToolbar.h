#pragma once

// The main window's toolbar: one button per router action, enabled from the router's flags.
// Buttons carry the action's command id as data; a click posts the action.

#include "ui/model/commands/CommandRouter.h"

#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMainWindow;
#include <QToolBar>

namespace mirsand {

class MainToolbar final : public ActionStateListener
{
public:
    MainToolbar() = default;
    ~MainToolbar() override;
    MainToolbar(const MainToolbar &) = delete;
    MainToolbar &operator=(const MainToolbar &) = delete;

    // Registers with the router and puts an empty, fixed toolbar of 24x24 pictures at the top
    // of the window.
    void Create(std::shared_ptr<CommandRouter> router, QMainWindow *parent);
    // picture: one of our pictures (":/pictures/<picture>.svg"), greyed when disabled; the
    // text stands beside it when showText is set, else it is the button's tooltip.
    QAction *AddButton(ActionId action, const QString &picture, bool showText, const QString &text);
    void AddSeparator();
    // The buttons of the command tables' main toolbar, in order.
    void AddMainButtons();

    void UpdateEnabled() override;
    QToolBar *ToolBar() const { return m_toolBar; }

private:
    std::shared_ptr<CommandRouter> m_router;
    QPointer<QToolBar> m_toolBar;
};

} // namespace mirsand
