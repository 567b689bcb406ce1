#pragma once

// "Uploading Changes": the planned changes listed for review before an upload runs. Upload
// confirms the plan with the items the user left checked; Cancel, Escape and the close box drop
// the run (the flags changed so far stay in the plan, which the caller does not use). Modal over
// its owner; it comes back at its last size ("win-upload-tree").

#include "engine/compare/UploadPlan.h"

#include <QDialog>

#include <memory>
#include <string>

class QFrame;
class QPushButton;

namespace mirsand {

class UploadTreeView;

class UploadChangesWindow : public QDialog
{
    Q_OBJECT

public:
    UploadChangesWindow(QWidget *owner, std::string serverRoot,
                        std::shared_ptr<DirectoryPlanItem> planRoot);

    UploadTreeView *View() const { return m_view; }
    // The sunken edge round the list.
    QFrame *ListEdge() const { return m_edge; }
    QPushButton *UploadButton() const { return m_upload; }
    QPushButton *CancelButton() const { return m_cancel; }

    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_edge = nullptr;         // child
    UploadTreeView *m_view = nullptr; // child of m_edge
    QPushButton *m_upload = nullptr;  // child
    QPushButton *m_cancel = nullptr;  // child
};

// Shows the review and returns true when the user chose Upload.
bool RunUploadChangesWindow(QWidget *owner, const std::string &serverRoot,
                            const std::shared_ptr<DirectoryPlanItem> &planRoot);

} // namespace mirsand
