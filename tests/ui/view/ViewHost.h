#pragma once

// The real main window with the real project view, for the view's tests: a project opened as
// the user opens one (the local load, then the server load, each behind its progress dialog),
// and what the panels and the status bar show.

#include "support/qt/QtTestSupport.h"

#include "ui/controls/InfoBarButton.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/StatusBar.h"
#include "ui/model/panels/TreeRowModel.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PanelInfoBar.h"
#include "ui/panels/PanelTreeView.h"
#include "ui/view/ProjectView.h"

#include "engine/project/Project.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace mirsand::test {

struct ViewHost
{
    ViewHost()
        : frame(QString())
    {
        frame.Create();
        frame.resize(1000, 600);
    }

    // Opens the project as the main window does (SetProject) and waits for the window.
    ProjectView &Open(std::shared_ptr<Project> project)
    {
        frame.SetProject(std::move(project));
        frame.activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&frame);
        return *View();
    }

    ProjectView *View() const { return dynamic_cast<ProjectView *>(frame.View()); }

    // Runs an action the way the router delivers it: only when enabled.
    void Run(ActionId action)
    {
        frame.Router()->UpdateStates();
        frame.Router()->Execute(ActionNumber(action));
    }
    bool Enabled(ActionId action)
    {
        frame.Router()->UpdateStates();
        return frame.Router()->IsEnabled(action);
    }

    MainFrame frame;
};

// Runs answer, from the event loop, on the first visible window of type T (that match accepts)
// appearing within the time: a modal dialog the code under test opens and waits in.
template<typename T>
void WhenShown(std::function<void(T *)> answer, std::function<bool(T *)> match = {},
               int milliseconds = 30000)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(milliseconds);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, match, deadline] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *shown = dynamic_cast<T *>(window);
            if (shown && shown->isVisible() && (!match || match(shown))) {
                timer->stop();
                timer->deleteLater();
                answer(shown);
                return;
            }
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// What a panel shows: "tree" or its info bar's "caption | sub-caption | button, button".
inline QString Shown(DirectoryPanel *panel)
{
    if (panel->Content() == panel->Tree())
        return "tree";
    if (panel->Content() != panel->InfoBar())
        return "nothing";
    QStringList buttons;
    for (InfoBarButton *button : panel->InfoBar()->Buttons())
        buttons << button->Text();
    return panel->InfoBar()->CaptionText() + " | " + panel->InfoBar()->SubCaptionText() + " | " +
           buttons.join(", ");
}

// The visible rows as "name" (local side) or "-/server name", in order.
inline QStringList RowNames(const TreeRowModel &model)
{
    QStringList names;
    for (int index = 0; index < model.RowCount(); ++index) {
        const ModelNode &node = *model.RowAt(index)->GetNode();
        names << (node.localName.empty() ? "-/" + QString::fromStdString(node.serverName)
                                         : QString::fromStdString(node.localName));
    }
    return names;
}

} // namespace mirsand::test
