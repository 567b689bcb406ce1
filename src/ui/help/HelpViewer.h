#pragma once

// The help window: our own HTML pages, installed with the program, shown read-only. It follows
// links between the pages of the help folder and loads nothing from anywhere else: a link to
// another address is not followed, and pictures or style sheets outside the folder are not
// fetched.

#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

namespace mirsand {

class HelpBrowser final : public QTextBrowser
{
    Q_OBJECT

public:
    HelpBrowser(const QString &folder, QWidget *parent = nullptr);

    // Whether the address is a file inside the help folder.
    bool IsHelpPage(const QUrl &url) const;

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void OnAnchorClicked(const QUrl &url);

    QString m_folder; // absolute, clean
};

class HelpViewer final : public QDialog
{
    Q_OBJECT

public:
    explicit HelpViewer(const QString &folder);
    HelpBrowser *Browser() const { return m_browser; }

private:
    HelpBrowser *m_browser;
};

// Opens the page in a new help window (not yet shown); null when the page cannot be read.
HelpViewer *OpenHelpViewer(const QString &page);

} // namespace mirsand
