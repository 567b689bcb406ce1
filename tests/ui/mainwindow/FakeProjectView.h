/*
 * FakeViewFactory registers a factory through SetProjectViewFactory that builds a FakeProjectView
 * around one shared ViewScript. It does this for every project view the main frame asks for. Each
 * view appends a string per call to the script's calls list and reads its answers from the same
 * script. Because the script is held by shared_ptr, it outlives any single view. Tests can
 * therefore read one call history across the destruction of one view and the creation of the next,
 * such as "Destroyed" followed by "Create".
 */
#pragma once

// A project view that records what the main window asks of it, for the main window's tests.
// What it answers (saves, stopped loads, pool state, server information, selection) comes
// from a script the test fills. Saving writes the real project file.

#include "ui/mainwindow/MainFrame.h"
#include "ui/view/ProjectViewInterface.h"

#include "engine/project/Project.h"
#include "engine/server/ServerTimeInfo.h"

#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirsand::test {

struct ViewScript
{
    std::vector<std::string> calls; // every call, in order, across all views made
    // This is returned by ReloadLocalTree.
    bool localLoadStopped = false;
    bool saveSucceeds = true;          // SaveProjectTo
    std::optional<QString> saveAsPath; // SaveProjectAs: none cancels the dialog
    // PoolState returns this value unchanged.
    int poolState = 0;
    std::shared_ptr<ServerTimeInfo> serverInfo;
    // GetSelectedItemMode returns this as is, so no value means no mode is reported.
    std::optional<SyncMode> selectedMode;
    // Every key passed to PreTranslateKey is appended here, in order.
    std::vector<int> keysOffered;
    int viewsMade = 0;
    // This is set only when the observer is a MainFrame, and it is overwritten by each view made.
    bool windowVisibleWhenMade = false;
};

class FakeProjectView final : public ProjectViewInterface
{
public:
    FakeProjectView(ProjectObserver &observer, std::shared_ptr<Project> project,
                    std::shared_ptr<ViewScript> script)
        : m_observer(observer)
        , m_project(std::move(project))
        , m_script(std::move(script))
    {}
    // Recording "Destroyed" lets tests order the view's end against other calls. m_widget is a
    // QPointer, so it reads null if the parent has already deleted the widget, and deleting null
    // does nothing.
    ~FakeProjectView() override
    {
        m_script->calls.push_back("Destroyed");
        delete m_widget.data();
    }

    void Create(QWidget *parent) override
    {
        m_script->calls.push_back("Create");
        m_widget = new QWidget(parent);
        m_widget->setObjectName("fakeProjectView");
    }
    QWidget *Widget() const override { return m_widget; }
    // Every key is recorded and claimed by returning true.
    bool PreTranslateKey(QKeyEvent *event) override
    {
        m_script->keysOffered.push_back(event->key());
        return true;
    }
    std::shared_ptr<Project> GetProject() const override { return m_project; }
    std::optional<SyncMode> GetSelectedItemMode() const override { return m_script->selectedMode; }
    bool ReloadLocalTree() override
    {
        m_script->calls.push_back("ReloadLocalTree");
        return m_script->localLoadStopped;
    }
    void ReloadServerTree(bool localLoadStopped) override
    {
        m_script->calls.push_back(localLoadStopped ? "ReloadServerTree(stopped)"
                                                   : "ReloadServerTree");
    }
    void CloseSessions(bool dropPool, bool dropServerInfo) override
    {
        // For example, dropPool true and dropServerInfo false record "CloseSessions(1,0)".
        m_script->calls.push_back(std::string("CloseSessions(") + (dropPool ? "1," : "0,") +
                                  (dropServerInfo ? "1)" : "0)"));
    }
    bool SaveProjectAs() override
    {
        m_script->calls.push_back("SaveProjectAs");
        if (!m_script->saveAsPath) {
            return false;
        }
        // A scripted path goes through SaveProjectTo, so both calls are recorded, and that save
        // can still fail through saveSucceeds.
        return SaveProjectTo(m_script->saveAsPath->toStdString());
    }
    bool SaveProjectTo(const std::string &path) override
    {
        m_script->calls.push_back("SaveProjectTo " + path);
        // When the script says the save fails, nothing is written and the failure is returned.
        if (!m_script->saveSucceeds) {
            return false;
        }
        // The real file is written with the view's widget as parent, so tests can read back what
        // was saved.
        return WriteProjectFile(m_widget, *m_project, path, m_observer);
    }
    int PoolState() const override { return m_script->poolState; }
    std::shared_ptr<const ServerTimeInfo> ServerInformation() const override
    {
        return m_script->serverInfo;
    }
    void MeasureColumns() override { m_script->calls.push_back("MeasureColumns"); }

private:
    ProjectObserver &m_observer;
    std::shared_ptr<Project> m_project;
    std::shared_ptr<ViewScript> m_script;
    QPointer<QWidget> m_widget;
};

// Puts the fake in place of the program's view for as long as it lives.
class FakeViewFactory
{
public:
    FakeViewFactory()
        : script(std::make_shared<ViewScript>())
    {
        // The lambda captures the script's shared_ptr by value, so the script lives as long as the
        // registration. Every view made shares it with this factory.
        SetProjectViewFactory([s = script](ProjectObserver &observer,
                                           const std::shared_ptr<CommandRouter> &,
                                           std::shared_ptr<Project> project) {
            ++s->viewsMade;
            if (auto *frame = dynamic_cast<MainFrame *>(&observer)) {
                s->windowVisibleWhenMade = frame->isVisible();
            }
            return std::make_unique<FakeProjectView>(observer, std::move(project), s);
        });
    }
    // An empty function is registered when the factory goes out of scope.
    ~FakeViewFactory() { SetProjectViewFactory({}); }
    FakeViewFactory(const FakeViewFactory &) = delete;
    FakeViewFactory &operator=(const FakeViewFactory &) = delete;

    std::shared_ptr<ViewScript> script;
};

} // namespace mirsand::test
