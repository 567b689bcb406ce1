#pragma once

// The two directory panels of the project view: the local one (side 0) and the server one
// (side 1). Each shows its title in the caption, has a reload button and F5, and shows either
// its side of the shared row list (its PanelTreeView) or a message page with buttons. Both
// trees work on the one RowListController of the project view. The panels only display: what
// a button or key does is the router's action.

#include "ui/model/panels/RowListController.h"
#include "ui/panels/PanelFrame.h"

#include <memory>
#include <string>

namespace mirsand {

class PanelInfoBar;
class PanelTreeView;

class DirectoryPanel : public PanelFrame
{
    Q_OBJECT

public:
    DirectoryPanel(std::shared_ptr<CommandRouter> router,
                   std::shared_ptr<RowListController> controller, PanelSide side);
    ~DirectoryPanel() override;

    // The frame, the hidden message page and the hidden tree in the parent; no content yet.
    void Create(QWidget *parent);

    // The tree as the content; it joins the controller's views and paints the current rows.
    void ShowTree();
    // A failed load: its text, its detail and the side's buttons.
    void ShowMessage(const std::string &caption, const std::string &subCaption,
                     bool zoneUndetermined = false);

    // F5 without Shift, Ctrl or Alt posts the side's reload; other keys go to the content.
    bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers) override;

    PanelSide Side() const { return m_side; }
    const std::shared_ptr<PanelTreeView> &Tree() const { return m_tree; }
    const std::shared_ptr<PanelInfoBar> &InfoBar() const { return m_infoBar; }

protected:
    // Nothing to load on this side: its caption and its select button.
    void ShowNothingDefined();
    void SetTitleText(const std::string &title);

private:
    PanelSide m_side;
    std::shared_ptr<CommandRouter> m_router;
    std::shared_ptr<PanelInfoBar> m_infoBar;
    std::shared_ptr<PanelTreeView> m_tree;
};

class LocalDirectoryPanel final : public DirectoryPanel
{
    Q_OBJECT

public:
    LocalDirectoryPanel(std::shared_ptr<CommandRouter> router,
                        std::shared_ptr<RowListController> controller);

    // The local root path, or "Local Directory" without one.
    void SetTitle(const std::string &localRoot);
    // "Local directory path is not defined" with "Select Local Directory".
    void ShowNoDirectory();
};

class ServerDirectoryPanel final : public DirectoryPanel
{
    Q_OBJECT

public:
    ServerDirectoryPanel(std::shared_ptr<CommandRouter> router,
                         std::shared_ptr<RowListController> controller);

    // "ftp://" + host + root path, or "FTP Server Directory" without a host.
    void SetTitle(const std::string &host, const std::string &serverRoot);
    // "FTP server is not defined" with "Select FTP Server".
    void ShowNoServer();
};

} // namespace mirsand
