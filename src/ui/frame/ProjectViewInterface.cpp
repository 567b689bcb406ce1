/*
 * Creates the client-area view for an open project: a factory set through SetProjectViewFactory
 * wins, otherwise a BlankProjectView that only holds and saves the project. WriteProjectFile is
 * the shared save step; it reports a failed write in a message box and, on success, marks the
 * project saved at its path and tells the observer.
 */
#include "ui/frame/ProjectViewInterface.h"

#include "ui/Seams.h"
#include "ui/frame/FileDialogs.h"
#include "ui/model/RecentProjects.h"

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/ServerTimeInfo.h"

#include <QPointer>
#include <QWidget>

namespace mirsand {
namespace {

// The client area while a project is open, until the panels' view takes its place: it holds
// the project and saves it; it has no trees and no sessions.
class BlankProjectView final : public ProjectViewInterface
{
public:
    BlankProjectView(ProjectObserver &observer, std::shared_ptr<Project> project)
        : m_observer(observer)
        , m_project(std::move(project))
    {}
    // The QPointer is null if the parent already deleted the widget, and deleting null does
    // nothing.
    ~BlankProjectView() override { delete m_widget.data(); }

    void Create(QWidget *parent) override
    {
        // Widget() returns null until this runs.
        m_widget = new QWidget(parent);
        m_widget->setObjectName("projectView");
        m_widget->show();
    }
    QWidget *Widget() const override { return m_widget; }
    // No key is taken here, so each key goes on to its normal handling.
    bool PreTranslateKey(QKeyEvent *) override { return false; }
    std::shared_ptr<Project> GetProject() const override { return m_project; }
    std::optional<SyncMode> GetSelectedItemMode() const override { return std::nullopt; }
    bool ReloadLocalTree() override { return false; }
    void ReloadServerTree(bool) override {}
    void CloseSessions(bool, bool) override {}
    bool SaveProjectAs() override
    {
        QString path;
        // A cancelled dialog returns false and the project stays unsaved.
        if (!SaveFileDialog(m_widget, "Save Project",
                            {{ProjectFileExtension, ProjectFileFilterName}}, ProjectFileExtension,
                            path)) {
            return false;
        }
        if (!SaveProjectTo(path.toStdString())) {
            return false;
        }
        // Only a path that was written goes into the recent list.
        ProcessRecentProjects().Add(path.toStdString());
        return true;
    }
    bool SaveProjectTo(const std::string &path) override
    {
        return WriteProjectFile(m_widget, *m_project, path, m_observer);
    }
    // 0 means no sessions, the same value the main window uses when there is no view.
    int PoolState() const override { return 0; }
    std::shared_ptr<const ServerTimeInfo> ServerInformation() const override { return nullptr; }
    void MeasureColumns() override {}

private:
    ProjectObserver &m_observer;
    std::shared_ptr<Project> m_project;
    QPointer<QWidget> m_widget;
};

ProjectViewFactory &Factory()
{
    // Empty until SetProjectViewFactory is called; being static, it is one setting for the whole
    // program.
    static ProjectViewFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProjectViewInterface> MakeProjectView(ProjectObserver &observer,
                                                      const std::shared_ptr<CommandRouter> &router,
                                                      std::shared_ptr<Project> project)
{
    // An empty factory means the blank view.
    if (Factory()) {
        return Factory()(observer, router, std::move(project));
    }
    return std::make_unique<BlankProjectView>(observer, std::move(project));
}

void SetProjectViewFactory(ProjectViewFactory factory)
{
    Factory() = std::move(factory);
}

bool WriteProjectFile(QWidget *owner, Project &project, const std::string &path,
                      ProjectObserver &observer)
{
    try {
        SaveProject(project, path);
    } catch (const ProjectSaveMSXMLParserErrorException &) {
        ShowMessageBox(owner, "MSXML Parser Error", "Error", MessageIcon::Error);
        return false;
    } catch (const ProjectSaveException &) {
        ShowMessageBox(owner, QString("File \"%1\" write error").arg(QString::fromStdString(path)),
                       "Error", MessageIcon::Error);
        return false;
    }
    // Reached only after a good save: the flag is cleared, the path kept (Save As moves the
    // project to the new file) and the observer told, which updates the window title.
    project.modified = false;
    project.filePath = path;
    observer.OnProjectChanged();
    return true;
}

} // namespace mirsand
