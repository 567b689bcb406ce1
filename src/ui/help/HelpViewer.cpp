/*
 * Keeps the help browser inside one folder: every resource load and every link is resolved against
 * the current page and refused unless it names a file in that folder. OpenHelpViewer checks that
 * the start page can be read before it builds a window.
 */
#include "ui/help/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

namespace mirsand {

HelpBrowser::HelpBrowser(const QString &folder, QWidget *parent)
    : QTextBrowser(parent)
    , m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    setObjectName("helpBrowser");
    setReadOnly(true);
    setOpenLinks(false); // every link goes through OnAnchorClicked
    setOpenExternalLinks(false);
    setSearchPaths({m_folder});
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::OnAnchorClicked);
}

bool HelpBrowser::IsHelpPage(const QUrl &url) const
{
    if (!url.isLocalFile()) {
        return false;
    }
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The "/" keeps a sibling such as help2 from matching help, cleanPath removes ".." steps, and
    // isFile refuses folders and missing files.
    return path.startsWith(m_folder + "/") && QFileInfo(path).isFile();
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl resolved = source().resolved(name);
    if (!IsHelpPage(resolved)) {
        // An empty value leaves the picture or style sheet out.
        return {};
    }
    return QTextBrowser::loadResource(type, resolved);
}

void HelpBrowser::OnAnchorClicked(const QUrl &url)
{
    // A bare fragment such as "#top" scrolls within the current page.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
        return;
    }
    const QUrl resolved = source().resolved(url);
    // Links that fail the check are dropped without a message.
    if (IsHelpPage(resolved)) {
        setSource(resolved);
    }
}

HelpViewer::HelpViewer(const QString &folder)
    : m_browser(new HelpBrowser(folder, this))
{
    setObjectName("helpViewer");
    setWindowTitle("Corvame Mirsand Help");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 520);
}

HelpViewer *OpenHelpViewer(const QString &page)
{
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    file.close();
    const QFileInfo info(page);
    auto *viewer = new HelpViewer(info.absolutePath());
    // Closing only hides the window; the caller owns it, and MainFrame deletes it in its
    // destructor.
    viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    viewer->Browser()->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return viewer;
}

} // namespace mirsand
