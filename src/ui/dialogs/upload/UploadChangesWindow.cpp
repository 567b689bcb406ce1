/*
 * Builds the modal review window around an UploadTreeView and lays out its list and buttons by
 * hand on each resize. RunUploadChangesWindow restores the saved size, runs the window and reports
 * whether Upload was pressed, while done saves the size on every way out.
 */
#include "ui/dialogs/upload/UploadChangesWindow.h"

#include "engine/settings/RegistryKey.h"
#include "ui/app/WindowPlacement.h"
#include "ui/controls/FocusReturn.h"
#include "ui/controls/FontSpec.h"
#include "ui/dialogs/upload/UploadTreeView.h"
#include "ui/model/commands/BusyMark.h"

#include <QFrame>
#include <QPushButton>

#include <algorithm>

namespace mirsand {
namespace {

constexpr std::string_view kUploadPlacementKey = "win-upload-tree";
// Only width and height are stored, and the restore also centres the window, so it always opens
// centred at its last size.
constexpr uint32_t kUploadRestoreMask = kPlaceWidth | kPlaceHeight | kPlaceCentre;
constexpr uint32_t kUploadSaveMask = kPlaceWidth | kPlaceHeight;

constexpr int kMargin = 10;
constexpr int kBottomBand = 46;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;

} // namespace

UploadChangesWindow::UploadChangesWindow(QWidget *owner, std::string serverRoot,
                                         std::shared_ptr<DirectoryPlanItem> planRoot)
    : QDialog(owner ? owner->window() : nullptr, Qt::Window | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint)
{
    setObjectName("UploadChangesWindow");
    setWindowTitle("Uploading Changes");
    setModal(true);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The starting size, used when no saved placement replaces it in RunUploadChangesWindow.
    resize(400, 600);

    // The list sits in a sunken 1-px edge.
    m_edge = new QFrame(this);
    m_edge->setObjectName("UploadListEdge");
    m_edge->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_edge->setLineWidth(1);
    m_view = new UploadTreeView(std::move(serverRoot), std::move(planRoot), m_edge);
    const QFont buttonFont = CreateFontFromSpec(kUploadChangesWindowFont);
    m_upload = new QPushButton("Upload", this);
    m_upload->setObjectName("Upload");
    m_upload->setFont(buttonFont);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("Cancel");
    m_cancel->setFont(buttonFont);
    connect(m_upload, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_view, m_upload);
    setTabOrder(m_upload, m_cancel);
}

void UploadChangesWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const QRect client = rect();
    m_edge->setGeometry(kMargin, kMargin, std::max(0, client.width() - 2 * kMargin),
                        std::max(0, client.height() - kMargin - kBottomBand));
    // contentsRect is in the edge's own coordinates, which are the view's parent coordinates, so
    // the list fills the area inside the 1-px line.
    m_view->setGeometry(m_edge->contentsRect());
    const int top = m_edge->geometry().bottom() + 1 + kMargin;
    // Example for a 400 x 600 client: the edge is 380 x 544 at (10, 10) with bottom 553, so the
    // buttons sit at y 564 and the 210-px pair starts at (10 + 390 - 210) / 2 = 95, centred on x
    // 200 with 10 px left below.
    const int left = (kMargin + (client.width() - kMargin) - (2 * kButtonWidth + 10)) / 2;
    m_upload->setGeometry(left, top, kButtonWidth, kButtonHeight);
    m_cancel->setGeometry(left + kButtonWidth + 10, top, kButtonWidth, kButtonHeight);
}

void UploadChangesWindow::done(int result)
{
    // accept, reject and the close box all end here, so the size is saved however the window
    // closes.
    SaveWindowPlacement(ProgramRegistryKey().SubKey(kUploadPlacementKey), kUploadSaveMask, this);
    QDialog::done(result);
}

bool RunUploadChangesWindow(QWidget *owner, const std::string &serverRoot,
                            const std::shared_ptr<DirectoryPlanItem> &planRoot)
{
    // Held for the whole modal run and released when the function returns, as is focusReturn.
    BusyHold busy;
    const FocusReturn focusReturn(owner);
    UploadChangesWindow window(owner, serverRoot, planRoot);
    RestoreWindowPlacement(ProgramRegistryKey().SubKey(kUploadPlacementKey), kUploadRestoreMask,
                           &window);
    // Focus starts in the list, so Space and Enter toggle its selected row.
    window.View()->setFocus();
    return window.exec() == QDialog::Accepted;
}

} // namespace mirsand
