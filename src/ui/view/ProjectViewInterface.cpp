/*
 * Builds project views through a factory that can be swapped, and holds the save step that every
 * view shares. MakeProjectView uses the factory when one is set and otherwise makes a ProjectView;
 * SetProjectViewFactory replaces it. WriteProjectFile turns each save exception into an error box,
 * and it updates the project and tells the observer only after SaveProject returns.
 */
#include "ui/view/ProjectViewInterface.h"

#include "ui/app/Seams.h"
#include "ui/dialogs/common/FileDialogs.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/view/ProjectView.h"

#include "base/TextHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/ServerTimeInfo.h"

#include <QPointer>
#include <QWidget>

namespace mirsand {
namespace {

ProjectViewFactory &Factory()
{
    // A function-local static is built on first use, so the factory exists before any call,
    // whatever order other files' statics are made in.
    static ProjectViewFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProjectViewInterface> MakeProjectView(ProjectObserver &observer,
                                                      const std::shared_ptr<CommandRouter> &router,
                                                      std::shared_ptr<Project> project)
{
    // An empty std::function tests false, so an unset or cleared factory falls through to the
    // program's own ProjectView.
    if (Factory()) {
        return Factory()(observer, router, std::move(project));
    }
    return std::make_unique<ProjectView>(&observer, router, std::move(project));
}

void SetProjectViewFactory(ProjectViewFactory factory)
{
    Factory() = std::move(factory);
}

bool WriteProjectFile(QWidget *owner, Project &project, const std::string &path,
                      ProjectObserver &observer)
{
    // Exception types that none of these handlers catch leave the function without touching the
    // project or the observer.
    try {
        SaveProject(project, path);
    } catch (const ProjectSaveMSXMLParserErrorException &) {
        ShowMessageBox(owner, "MSXML Parser Error", "Error", MessageIcon::Error);
        return false;
    } catch (const ProjectSaveFileWriteErrorException &failure) {
        ShowMessageBox(owner, QString("File \"%1\" write error").arg(QString::fromStdString(path)),
                       "Error", MessageIcon::Error, MessageButtons::Ok,
                       failure.error != 0 ? QString::fromStdString(SystemErrorText(failure.error))
                                          : QString());
        return false;
    } catch (const ProjectSaveException &) {
        ShowMessageBox(owner, QString("File \"%1\" write error").arg(QString::fromStdString(path)),
                       "Error", MessageIcon::Error);
        return false;
    }
    // Reached only when SaveProject returned without throwing, so a failed save keeps the old path
    // and modified flag.
    project.modified = false;
    project.filePath = path;
    observer.OnProjectChanged();
    return true;
}

} // namespace mirsand
