// The project view's two upload commands: Upload Changes (everything pending) and Synchronize
// Selected Item (the selected directory or file). Both read the local tree again, build a plan
// from the new comparison tree, let the user review it and run the upload job behind the
// progress dialog.

#include "ui/view/ProjectView.h"

#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/Project.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/TaskException.h"
#include "engine/upload/UploadJob.h"
#include "engine/upload/UploadTasks.h"
#include "ui/app/Seams.h"
#include "ui/dialogs/upload/UploadChangesWindow.h"
#include "ui/model/view/ItemCommands.h"

namespace mirsand {

bool ProjectView::ReadLocalTreeForUpload()
{
    // The local tree was read when the project was loaded, and files appear on the local disk
    // since (an editor, a build, another run): a plan made from the old tree would delete them
    // from the server. A failed or stopped read shows its message in the local panel.
    return !ReloadLocalTree() && m_localTree && m_serverTree;
}

void ProjectView::UploadChanges()
{
    if (!ReadLocalTreeForUpload())
        return;
    // Empty when nothing below the root has an action.
    RunUpload(m_syncRoot ? BuildUploadPlan(m_syncRoot) : nullptr);
}

void ProjectView::SynchronizeSelectedItem()
{
    if (!GetSelectedItem() || !ReadLocalTreeForUpload())
        return;
    // The rows were merged, so the selection is on the item's new row; an item gone from both
    // sides took its row, and the selection, with it.
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row) {
        RunUpload(nullptr);
        return;
    }
    // Each plan starts with the directories above the item that the server lacks.
    if (row->IsDirectory()) {
        RunUpload(BuildUploadPlanForDirectory(
            std::static_pointer_cast<DirectoryModelNode>(row->GetNode())));
    } else {
        RunUpload(BuildUploadPlanForFile(std::static_pointer_cast<FileModelNode>(row->GetNode())));
    }
}

void ProjectView::RunUpload(const std::shared_ptr<PlanItem> &plan)
{
    namespace T = ItemCommandText;
    const std::shared_ptr<DirectoryPlanItem> root =
        std::dynamic_pointer_cast<DirectoryPlanItem>(plan);
    if (!root) {
        ShowMessageBox(Widget(), T::kNoChanges, T::kInformationCaption, MessageIcon::Information);
        return;
    }
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    const std::string localRoot = m_project->settings.localRoot;
    // Until Upload is pressed nothing on the server or in the view changes.
    if (!RunUploadChangesWindow(Widget(), serverRoot, root))
        return;
    const int32_t clockDifference = m_serverTimeInfo ? m_serverTimeInfo->clockDifference : 0;
    std::unique_ptr<UploadJob> job;
    size_t kept = 0;
    try {
        RunTask(T::kUploadingFiles, ConnectionRowCount(),
                [this, root, serverRoot, localRoot, &job, &kept](ProgressObserver *observer) {
                    EnsureSessionPool(observer);
                    // The windowed job lists every finished directory again, so the rebuilt
                    // comparison shows the server as it now is.
                    job = std::make_unique<UploadJob>(m_pool, m_serverTimeInfo, serverRoot,
                                                      localRoot, root, observer, true);
                    job->Run();
                    kept = job->KeptDeletions();
                });
    } catch (const TaskFTPException &failure) {
        // Also Cancel (task error 0): what the server holds now is not known, so it is listed
        // again from scratch.
        ShowTaskErrorBox(failure);
        ReloadServerTree(false);
        return;
    } catch (const TaskLocalMessageException &failure) {
        ShowTaskErrorBox(failure);
        ReloadServerTree(false);
        return;
    }
    const ServerClockFinding clock = m_serverTimeInfo
                                         ? FindServerClockChange(*m_serverTimeInfo, clockDifference,
                                                                 m_project->settings.timeCorrection)
                                         : ServerClockFinding{};
    const bool clockChanged = clock.minutes != 0;
    if (kept != 0) {
        // Items appeared on the local disk while the plan was reviewed or carried out: the
        // job left them on the server and took nothing into its server tree, so both trees are
        // read again.
        std::vector<std::string> paths;
        for (const std::shared_ptr<PlanItem> &item : CollectKeptDeletions(*root))
            paths.push_back(ServerPathOfPlanItem(serverRoot, *item));
        ShowMessageBox(Widget(), QString::fromStdString(KeptDeletionsBoxText(paths)),
                       T::kWarningCaption, MessageIcon::Warning);
    }
    if (clockChanged) {
        // Every server time was read off by the difference: the whole tree is read again with
        // it, and shows what the comparison missed (a same-size edit that looked older).
        ShowMessageBox(Widget(),
                       QString::fromStdString(
                           FormatString(T::kServerClockOff, clock.minutes, clock.correction)),
                       T::kWarningCaption, MessageIcon::Warning);
    }
    if (kept != 0 || clockChanged) {
        ReloadServerTree(kept != 0 && ReloadLocalTree());
        return;
    }
    // The shown server tree takes the fresh listings only now, on this thread.
    job->AdoptServerTree();
    RebuildSyncModel();
}

} // namespace mirsand
