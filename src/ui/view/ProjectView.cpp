/*
 * Builds the project view's window, a splitter holding the local and server panels, and routes
 * keys, wheel turns and panel activation between them. It dispatches the router's actions to
 * command methods, rebuilds the comparison rows, and manages the FTP session pool and the server
 * time record. Pool and record report through ServerNoticeSender objects that queue calls to the
 * UI thread tagged with an opening id. m_livePoolId and m_liveTimeId hold the live ids, and a
 * notice whose id no longer matches, or is 0, is dropped. Create registers with the router and the
 * row model. OnDestroy, called from the window's destructor, saves the split position and
 * unregisters.
 */
#include "ui/view/ProjectView.h"

#include "ui/controls/PanelActivation.h"
#include "ui/controls/QueuedCall.h"
#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/dialogs/progress/WaitDialog.h"
#include "ui/model/dialogs/log/FTPLogStore.h"
#include "ui/model/panels/RowListController.h"
#include "ui/model/view/ProjectActionState.h"
#include "ui/model/view/ProjectViewState.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PaneSplitter.h"
#include "ui/panels/PanelTreeView.h"

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/Project.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"
#include "engine/tasks/PoolOpening.h"
#include "ftp/FTPSessionPool.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace mirsand {

// The view's window: the splitter that holds both panels. It makes a pressed panel the active
// one, sends the wheel to the panel under the cursor and stores the view's values when it goes.
class ProjectViewWindow final : public PaneSplitter
{
public:
    ProjectViewWindow(ProjectView &view, QWidget *parent)
        : PaneSplitter(parent)
        , m_view(view)
    {
        setObjectName("projectView");
    }
    // OnDestroy writes the split proportion while the layout still exists; its m_created guard
    // makes any later call do nothing.
    ~ProjectViewWindow() override { m_view.OnDestroy(); }

protected:
    bool event(QEvent *event) override
    {
        // Panels post this event when pressed; it is consumed so the splitter does not handle it.
        if (event->type() == PanelActivationEvent::EventType()) {
            m_view.OnPanelFocus(static_cast<PanelActivationEvent *>(event)->Source());
            return true;
        }
        return PaneSplitter::event(event);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // The global position lets the view hit-test either panel; accepting keeps the wheel from
        // the parent.
        m_view.OnMouseWheel(event->globalPosition().toPoint(), event->angleDelta().y());
        event->accept();
    }

private:
    ProjectView &m_view;
};

// Hears one pool or one time record on any thread and queues a notice for the UI thread with
// a copy of what the main window shows and the number of the pool it belongs to. Never waits
// for the UI thread.
class ServerNoticeSender final : public PoolStateListener, public ServerTimeInfoListener
{
public:
    ServerNoticeSender(ProjectView &view, QWidget *window, uint64_t poolId,
                       const FTPSessionPool *pool, const ServerTimeInfo *record)
        : m_view(view)
        , m_window(window)
        , m_poolId(poolId)
        , m_pool(pool)
        , m_record(record)
    {}

    void OnPoolStateChanged() override
    {
        if (!m_pool || !m_window)
            return;
        // The state is read on the notifying thread and carried as an int by value. The queued
        // call captures only the view pointer and the id, not the sender.
        const int state = static_cast<int>(m_pool->State());
        ProjectView *view = &m_view;
        const uint64_t id = m_poolId;
        QueueCallTo(m_window, [view, id, state] { view->OnPoolNotice(id, state); });
    }

    void OnServerTimeInfoChanged() override
    {
        if (!m_record || !m_window)
            return;
        // The UI thread gets a snapshot it can keep, not the live record. The copy's listener is
        // cleared so the snapshot does not point at a sender.
        auto copy = std::make_shared<ServerTimeInfo>(*m_record);
        copy->listener = nullptr;
        ProjectView *view = &m_view;
        const uint64_t id = m_poolId;
        QueueCallTo(m_window,
                    [view, id, copy = std::shared_ptr<const ServerTimeInfo>(std::move(copy))] {
                        view->OnServerTimeNotice(id, copy);
                    });
    }

private:
    ProjectView &m_view;
    QWidget *m_window; // the view's window: it outlives every pool and record of the view
    uint64_t m_poolId;
    const FTPSessionPool *m_pool;   // null for a record's sender
    const ServerTimeInfo *m_record; // null for a pool's sender
};

// m_fileRules reads m_project and the panels read m_router and m_rowController; all of these are
// declared earlier in the class and so are built first. The panels have no parent until Create.
ProjectView::ProjectView(ProjectObserver *observer, std::shared_ptr<CommandRouter> router,
                         std::shared_ptr<Project> project)
    : m_observer(observer)
    , m_router(std::move(router))
    , m_project(std::move(project))
    , m_fileRules(std::make_shared<FileRules>(m_project->excludePatterns, m_project->renameRules))
    , m_rowModel(std::make_shared<TreeRowModel>())
    , m_rowController(std::make_shared<RowListController>(m_rowModel))
    , m_logStore(std::make_shared<FTPLogStore>())
    , m_localPanel(new LocalDirectoryPanel(m_router, m_rowController))
    , m_serverPanel(new ServerDirectoryPanel(m_router, m_rowController))
{
    m_stop.Reset();
}

ProjectView::~ProjectView()
{
    // No listener may be called once its pool or record is gone, and the pool's maintenance
    // thread ends with the pool, before the window it reports to.
    if (m_pool) {
        m_pool->SetStateListener(nullptr);
        m_pool.reset();
    }
    if (m_serverTimeInfo) {
        m_serverTimeInfo->listener = nullptr;
        m_serverTimeInfo.reset();
    }
    // With both ids at 0, OnPoolNotice and OnServerTimeNotice reject every notice.
    m_livePoolId = 0;
    m_liveTimeId = 0;
    m_poolNotices.reset();
    m_timeNotices.reset();
    // A QPointer is null when the window was never made, and delete of null does nothing.
    delete m_window.data(); // the panels go with it
    // Panels of a view whose window was never made.
    delete m_localPanel.data();
    delete m_serverPanel.data();
}

void ProjectView::Create(QWidget *parent)
{
    m_window = new ProjectViewWindow(*this, parent);
    SplitterLayout &layout = m_window->Layout();
    layout.SetBarWidth(2);
    layout.SetMinimumPaneSize(100);
    m_window->SetDefaultActivePane(0);

    m_localPanel->Create(m_window);
    m_serverPanel->Create(m_window);

    // The layout value 0 puts the local panel first and makes it active; any other value does this
    // for the server panel.
    const RegistryKey &key = ProgramRegistryKey();
    m_panelLayout = ReadPanelLayout(key);
    m_activePanel = m_panelLayout == 0 ? static_cast<PanelFrame *>(m_localPanel.data())
                                       : static_cast<PanelFrame *>(m_serverPanel.data());
    PlacePanels();

    layout.SetProportion(static_cast<int>(ReadPanelSplitPos(key)));
    // The proportion becomes pixel positions only once the window has width; before that only the
    // proportion is kept.
    if (layout.UsableWidth() > 0)
        layout.PlaceFromProportion();
    m_window->UpdatePanes();

    // Registered after the panels exist; m_created lets OnDestroy undo it exactly once.
    m_router->AddHandler(this);
    m_rowModel->AddSelectionObserver(this);
    m_created = true;

    m_activePanel->SetActive(true);
    m_activePanel->TakeFocus();
    m_window->show();
}

QWidget *ProjectView::Widget() const
{
    return m_window;
}

void ProjectView::PlacePanels()
{
    // 0 places the local panel first; any other value places the server panel first.
    if (m_panelLayout == 0)
        m_window->SetPanes(m_localPanel, m_serverPanel);
    else
        m_window->SetPanes(m_serverPanel, m_localPanel);
    m_window->UpdateLayout();
}

void ProjectView::ActivatePanel(PanelFrame *panel)
{
    if (m_activePanel)
        m_activePanel->SetActive(false);
    m_activePanel = panel;
    panel->SetActive(true);
    panel->TakeFocus();
}

bool ProjectView::PreTranslateKey(QKeyEvent *event)
{
    // Tab and Backtab, whatever is held with them, switch the panels; Qt's focus chain never
    // sees them.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Before Create there is no active panel; the key is still consumed.
        if (m_activePanel) {
            ActivatePanel(m_activePanel == m_localPanel
                              ? static_cast<PanelFrame *>(m_serverPanel.data())
                              : static_cast<PanelFrame *>(m_localPanel.data()));
        }
        return true;
    }
    // Returns true when the active panel consumed the key.
    return m_activePanel && m_activePanel->PreTranslateKey(event->key(), event->modifiers());
}

void ProjectView::OnPanelFocus(QWidget *panel)
{
    // Any widget other than the server panel maps to the local panel.
    PanelFrame *target = panel == m_serverPanel ? static_cast<PanelFrame *>(m_serverPanel.data())
                                                : static_cast<PanelFrame *>(m_localPanel.data());
    if (target != m_activePanel)
        ActivatePanel(target);
}

void ProjectView::OnMouseWheel(const QPoint &globalPoint, int delta)
{
    for (PanelFrame *panel : {static_cast<PanelFrame *>(m_localPanel.data()),
                              static_cast<PanelFrame *>(m_serverPanel.data())}) {
        if (!panel)
            continue;
        // The panel's screen rectangle is its mapped top-left plus its size; only a panel
        // containing the point and having content scrolls.
        const QRect screen(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        if (screen.contains(globalPoint) && panel->Content())
            panel->ScrollByWheel(delta);
    }
}

void ProjectView::OnDestroy()
{
    // Runs only after Create, and only once.
    if (!m_created)
        return;
    m_created = false;
    if (m_window)
        WritePanelSplitPos(ProgramRegistryKey(),
                           static_cast<uint32_t>(m_window->Layout().Proportion()));
    m_router->RemoveHandler(this);
    m_rowModel->RemoveSelectionObserver(this);
}

std::shared_ptr<TreeRow> ProjectView::GetSelectedItem() const
{
    const int index = m_rowModel->SelectedIndex();
    // A negative index means no selection; an index past the rows gives null too.
    if (index < 0 || index >= m_rowModel->RowCount())
        return nullptr;
    return m_rowModel->RowAt(index);
}

std::optional<SyncMode> ProjectView::GetSelectedItemMode() const
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    // nullopt when nothing is selected or the row has no model node.
    if (!row || !row->GetNode())
        return std::nullopt;
    return row->GetNode()->ownMode;
}

void ProjectView::MeasureColumns()
{
    for (DirectoryPanel *panel : {static_cast<DirectoryPanel *>(m_localPanel.data()),
                                  static_cast<DirectoryPanel *>(m_serverPanel.data())}) {
        // A panel already deleted is skipped.
        if (panel)
            panel->Tree()->MeasureColumns();
    }
}

void ProjectView::QueryActionState(ActionFlags &flags)
{
    // The time record is read from the copy the last notice brought: a task may be making the
    // record itself right now.
    ProjectViewFacts facts;
    // QueryProjectActionState turns these facts into the flags; the selected row is held in a
    // local while it is described.
    facts.projectModified = m_project->modified;
    facts.localRootSet = !m_project->settings.localRoot.empty();
    facts.hostNameSet = !m_project->settings.hostName.empty();
    facts.localTreeLoaded = m_localTree != nullptr;
    facts.serverTreeLoaded = m_serverTree != nullptr;
    facts.logHasSession = m_logStore->HasLines();
    facts.serverTime = DescribeServerTime(m_shownServerTimeInfo.get());
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    facts.row = DescribeSelectedRow(row.get());
    QueryProjectActionState(facts, flags);
}

void ProjectView::ExecuteAction(int action)
{
    // Ids meant for other handlers are left alone; an id without a case below does nothing.
    if (!IsProjectViewAction(action))
        return;
    switch (static_cast<ActionId>(action)) {
    case ActionId::SaveProject:
        SaveProject();
        break;
    case ActionId::SaveProjectAs:
        SaveProjectAs();
        break;
    case ActionId::SelectLocalDirectory:
        SelectLocalDirectory();
        break;
    case ActionId::SelectServer:
        SelectServer();
        break;
    case ActionId::EditFileRules:
        EditFileRules();
        break;
    case ActionId::RootFullSync:
        SetDirectorySyncMode(m_syncRoot, SyncMode::Full);
        break;
    case ActionId::RootMergeSync:
        SetDirectorySyncMode(m_syncRoot, SyncMode::Merge);
        break;
    case ActionId::RootNoSync:
        SetDirectorySyncMode(m_syncRoot, SyncMode::NoSync);
        break;
    case ActionId::ReloadLocalTree:
        ReloadLocalTree();
        break;
    case ActionId::ReloadServerTree:
        ReloadServerTree(false);
        break;
    case ActionId::SwapPanels:
        SwapPanels();
        break;
    case ActionId::ShowServerLog:
        ShowServerLog();
        break;
    case ActionId::UseAutoEncryption:
        UseAutoEncryption();
        break;
    case ActionId::DefineTimeZone:
        DefineTimeZone();
        break;
    case ActionId::SetTimeZoneGmt:
        SetTimeZoneGmt();
        break;
    case ActionId::UseAutoTimeZone:
        UseAutoTimeZone();
        break;
    case ActionId::ToggleServerDirectory:
        LoadServerDirectory();
        break;
    case ActionId::ItemInheritSync:
        SetSelectedItemSyncMode(SyncMode::Inherit);
        break;
    case ActionId::ItemFullSync:
        SetSelectedItemSyncMode(SyncMode::Full);
        break;
    case ActionId::ItemMergeSync:
        SetSelectedItemSyncMode(SyncMode::Merge);
        break;
    case ActionId::ItemNoSync:
        SetSelectedItemSyncMode(SyncMode::NoSync);
        break;
    // ---- Upload, synchronisation and manual item commands (24, 43..51) -------------------
    case ActionId::UploadChanges:
        UploadChanges();
        break;
    case ActionId::SynchronizeSelectedItem:
        SynchronizeSelectedItem();
        break;
    case ActionId::CreateLocalDirectory:
        CreateLocalDirectory();
        break;
    case ActionId::RenameLocalItem:
        RenameLocalItem();
        break;
    case ActionId::DeleteLocalItem:
        DeleteLocalItem();
        break;
    case ActionId::CreateServerDirectory:
        CreateServerDirectory();
        break;
    case ActionId::DownloadFromServer:
        DownloadFromServer();
        break;
    case ActionId::UploadToServer:
        UploadToServer();
        break;
    case ActionId::RenameServerItem:
        RenameServerItem();
        break;
    case ActionId::DeleteServerItem:
        DeleteServerItem();
        break;
    // ---- end of the upload and item commands ---------------------------------------------
    default:
        break;
    }
}

void ProjectView::OnSelectionChanged()
{
    // The main window's check marks first, then the router's states.
    m_observer->OnSelectionChanged();
    m_router->UpdateStates();
}

bool ProjectView::ExactTimes() const
{
    // false without a time record.
    return m_serverTimeInfo && m_serverTimeInfo->copyFileTimes;
}

void ProjectView::RebuildSyncModel()
{
    ShowComparison(BuildComparison(m_localTree, m_serverTree));
}

ProjectView::BuiltComparison
ProjectView::BuildComparison(const std::shared_ptr<LocalDirectoryNode> &localTree,
                             const std::shared_ptr<ServerDirectoryNode> &serverTree) const
{
    BuiltComparison built;
    // m_projectFileInTree belongs to the local tree being loaded or shown.
    built.root = BuildSyncModel(ExactTimes(), m_project->syncProperties, *m_fileRules, localTree,
                                serverTree, m_projectFileInTree);
    built.rows = m_rowModel->Reload(built.root);
    return built;
}

void ProjectView::ShowComparison(BuiltComparison comparison)
{
    m_syncRoot = std::move(comparison.root);
    // The new root replaces the old one; merging rather than replacing the rows keeps expanded
    // directories expanded.
    m_rowModel->MergeChildren(comparison.rows);
    m_router->UpdateStates();
}

// Runs on a task's worker. The pool and record live in locals until both open steps succeed, so a
// throw from OpenSessionPool or CheckServerTime leaves the members untouched.
void ProjectView::EnsureSessionPool(ProgressObserver *observer)
{
    if (m_pool)
        return;
    // Until both are stored nothing hears the new pool: a failure leaves no trace but the log.
    std::shared_ptr<FTPSessionPool> pool = FTPSessionPool::Create(&m_stop, m_logStore);
    OpenSessionPool(*pool, m_project->settings, CurrentProgramSettings(), observer);
    std::shared_ptr<ServerTimeInfo> record = CheckServerTime(*pool, m_project->settings);

    // Each opening gets the next id; both senders share it, and 0 is what the notice handlers
    // treat as no opening.
    const uint64_t id = ++m_lastPoolId;
    auto poolNotices =
        std::make_shared<ServerNoticeSender>(*this, m_window, id, pool.get(), nullptr);
    auto timeNotices =
        std::make_shared<ServerNoticeSender>(*this, m_window, id, nullptr, record.get());
    // A record kept from an earlier pool is replaced: its listener goes first.
    if (m_serverTimeInfo)
        m_serverTimeInfo->listener = nullptr;

    m_pool = pool;
    m_poolNotices = poolNotices;
    m_livePoolId = id;
    // The listener is set only after the members hold the pool; the direct call then queues the
    // current state even if it never changes.
    pool->SetStateListener(poolNotices.get());
    poolNotices->OnPoolStateChanged();

    m_serverTimeInfo = record;
    m_timeNotices = timeNotices;
    m_liveTimeId = id;
    // The same order for the record: stored and live first, then listened to, then reported once.
    record->listener = timeNotices.get();
    timeNotices->OnServerTimeInfoChanged();
}

void ProjectView::OnPoolNotice(uint64_t poolId, int state)
{
    // The live id is read with load() because EnsureSessionPool may write it from a task's worker.
    if (poolId == 0 || poolId != m_livePoolId.load())
        return;
    m_shownPoolState = state;
    m_observer->OnSessionsChanged();
}

void ProjectView::OnServerTimeNotice(uint64_t poolId, std::shared_ptr<const ServerTimeInfo> copy)
{
    if (poolId == 0 || poolId != m_liveTimeId.load())
        return;
    m_shownServerTimeInfo = std::move(copy);
    m_observer->OnServerInfoChanged();
    m_router->UpdateStates();
}

void ProjectView::CloseSessions(bool dropPool, bool dropServerTimeInfo)
{
    // Local copies keep the pool and its sender alive to the end of this method, whatever the task
    // does to the members.
    std::shared_ptr<FTPSessionPool> pool = m_pool;
    std::shared_ptr<ServerNoticeSender> notices = m_poolNotices;
    if (pool || dropPool) {
        // Runs behind the wait dialog whenever a pool exists or dropPool asks; a missing pool
        // makes the task return at once.
        RunShortTask(kWaitClosingSessions, [this, &pool, dropPool] {
            if (!pool)
                return;
            pool->CloseAll();
            if (dropPool) {
                // Released here: the pool's destructor joins its maintenance thread.
                pool->SetStateListener(nullptr);
                // Both the member and the local are released inside the task, so when they held
                // the last references the pool is destroyed behind the wait dialog.
                m_pool.reset();
                pool.reset();
            }
        });
    }
    if (dropPool) {
        // After the task the id goes to 0, so notices still queued from this pool are dropped; the
        // observer hears only of a real change of the shown state.
        m_livePoolId = 0;
        m_poolNotices.reset();
        notices.reset();
        if (m_shownPoolState != 0) {
            m_shownPoolState = 0;
            m_observer->OnSessionsChanged();
        }
    }
    if (dropServerTimeInfo) {
        m_liveTimeId = 0;
        if (m_serverTimeInfo) {
            // The listener is detached before the record is released; the shown copy is cleared
            // and the observer and router are told in every case.
            m_serverTimeInfo->listener = nullptr;
            m_serverTimeInfo.reset();
        }
        m_timeNotices.reset();
        m_shownServerTimeInfo.reset();
        m_observer->OnServerInfoChanged();
        m_router->UpdateStates();
    }
}

void ProjectView::RunTask(const QString &title, size_t rowCount,
                          const std::function<void(ProgressObserver *observer)> &task)
{
    // A stop left from an earlier task must not cancel this one; the dialog watches m_stop and
    // serves as the task's observer.
    m_stop.Reset();
    TaskProgressDialog dialog(title, rowCount, &m_stop);
    dialog.Run(m_window, [&dialog, &task] { task(&dialog); });
}

void ProjectView::RunShortTask(const QString &text, const std::function<void()> &task)
{
    RunWithWaitDialog(m_window, text, false, task);
}

size_t ProjectView::ConnectionRowCount() const
{
    // A connection count of 0 still gives 1 row.
    return std::max<size_t>(1, m_project->settings.connectionCount);
}

} // namespace mirsand
