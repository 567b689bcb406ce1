/*
 * Builds each directory panel from a shared frame whose content switches between an info bar for
 * messages and a tree view. The side chosen at construction picks the object name, the reload
 * action and tooltip, and the texts of the titles and message pages. The local and server
 * subclasses only map their calls onto the shared ShowNothingDefined and SetTitleText. Create
 * builds the frame and places both parts in it; the Show calls then choose which part is the
 * content.
 */
#include "ui/panels/DirectoryPanels.h"

#include "ui/model/panels/PanelTexts.h"
#include "ui/panels/PanelInfoBar.h"
#include "ui/panels/PanelTreeView.h"

namespace mirsand {

namespace {

QString ToQString(const std::string &text)
{
    // Passing the length keeps the whole string, embedded null bytes included.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

DirectoryPanel::DirectoryPanel(std::shared_ptr<CommandRouter> router,
                               std::shared_ptr<RowListController> controller, PanelSide side)
    : m_side(side)
    , m_router(router)
    , m_infoBar(MakePanelInfoBar(router))
    , m_tree(MakePanelTreeView(router, std::move(controller), side))
{
    setObjectName(side == PanelSide::Local ? QStringLiteral("localPanel")
                                           : QStringLiteral("serverPanel"));
}

DirectoryPanel::~DirectoryPanel()
{
    // The parts go before the frame's children are destroyed.
    SetContent(nullptr);
    m_tree.reset();
    m_infoBar.reset();
}

void DirectoryPanel::Create(QWidget *parent)
{
    const PanelSideTexts &texts = PanelTextsOf(m_side);
    // The frame is created with the side's reload action and tooltip before the two parts, which
    // take this panel as their parent.
    PanelFrame::Create(parent, m_router, texts.reloadAction,
                       QString::fromUtf8(texts.reloadTooltip));
    m_infoBar->Create(this);
    m_tree->Create(this);
}

void DirectoryPanel::ShowTree()
{
    SetContent(m_tree);
}

void DirectoryPanel::ShowMessage(const std::string &caption, const std::string &subCaption,
                                 bool zoneUndetermined)
{
    // LoadFailedPage picks the side's buttons; zoneUndetermined selects the time-zone variant of
    // the page.
    const InfoBarPage page = LoadFailedPage(m_side, caption, subCaption, zoneUndetermined);
    m_infoBar->SetCaption(ToQString(page.caption), ToQString(page.subCaption));
    for (const InfoBarButtonSpec &button : page.buttons)
        m_infoBar->AddButton(ToQString(button.text), button.action);
    // The content is switched only after the page's caption and buttons are filled in.
    SetContent(m_infoBar);
}

void DirectoryPanel::ShowNothingDefined()
{
    const InfoBarPage page = NothingDefinedPage(m_side);
    m_infoBar->SetCaption(ToQString(page.caption), ToQString(page.subCaption));
    for (const InfoBarButtonSpec &button : page.buttons)
        m_infoBar->AddButton(ToQString(button.text), button.action);
    SetContent(m_infoBar);
}

void DirectoryPanel::SetTitleText(const std::string &title)
{
    Caption()->SetTitle(ToQString(title));
}

bool DirectoryPanel::PreTranslateKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Any of Shift, Ctrl or Alt, as in Ctrl+F5, sends the key on to the frame instead of posting
    // the reload; the posted F5 is reported as handled.
    if (key == Qt::Key_F5 &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        m_router->PostAction(PanelTextsOf(m_side).reloadAction);
        return true;
    }
    return PanelFrame::PreTranslateKey(key, modifiers);
}

LocalDirectoryPanel::LocalDirectoryPanel(std::shared_ptr<CommandRouter> router,
                                         std::shared_ptr<RowListController> controller)
    : DirectoryPanel(std::move(router), std::move(controller), PanelSide::Local)
{}

// LocalPanelTitle chooses the text, including the case of an empty root.
void LocalDirectoryPanel::SetTitle(const std::string &localRoot)
{
    SetTitleText(LocalPanelTitle(localRoot));
}

void LocalDirectoryPanel::ShowNoDirectory()
{
    // ShowNothingDefined picks the local texts through m_side.
    ShowNothingDefined();
}

ServerDirectoryPanel::ServerDirectoryPanel(std::shared_ptr<CommandRouter> router,
                                           std::shared_ptr<RowListController> controller)
    : DirectoryPanel(std::move(router), std::move(controller), PanelSide::Server)
{}

void ServerDirectoryPanel::SetTitle(const std::string &host, const std::string &serverRoot)
{
    // ServerPanelTitle chooses the text, including the case of an empty host.
    SetTitleText(ServerPanelTitle(host, serverRoot));
}

void ServerDirectoryPanel::ShowNoServer()
{
    ShowNothingDefined();
}

} // namespace mirsand
