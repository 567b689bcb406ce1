/*
 * Keeps the shown page in m_shownPage, which only SelectPage changes. The tab control's signals
 * are blocked whenever the code itself switches tabs, so only a user's switch reaches the
 * currentChanged handler. InitDialog runs InitPages once and then shows page 0, and DoModal wraps
 * that and exec in a FocusReturn for the owner. Controls are looked up by the object name that
 * SetControlId gives them.
 */
#include "ui/dialogs/common/TabbedDialog.h"

#include "ui/controls/FocusReturn.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mirsand {

void SetControlId(QWidget *control, int id)
{
    control->setObjectName(QString::number(id));
}

TabbedDialog::TabbedDialog(QWidget *owner, int resourceId, const QString &title)
    : QDialog(owner)
    , m_resourceId(resourceId)
    , m_tabs(new QTabWidget(this))
    , m_layout(new QVBoxLayout(this))
{
    setWindowTitle(title);
    SetControlId(m_tabs, kTabControlId);
    m_layout->addWidget(m_tabs);
    // The tab control's own page switching goes through SelectPage like every other.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Index -1 means no tab is current, and the shown index needs no work.
        if (index >= 0 && index != m_shownPage)
            SelectPage(index);
    });
}

void TabbedDialog::InitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    InitPages();
    if (!m_pages.empty()) {
        // Reset so that SelectPage(0) is not skipped as already shown, and so that it focuses the
        // tab bar.
        m_shownPage = -1;
        SelectPage(0);
    }
}

int TabbedDialog::DoModal()
{
    const FocusReturn focusReturn(parentWidget());
    InitDialog();
    return exec();
}

QWidget *TabbedDialog::AddPage(const QString &title, int pageResourceId)
{
    auto *page = new QWidget;
    SetControlId(page, pageResourceId);
    m_pages.push_back(page);
    // addTab on an empty tab widget makes the tab current and emits currentChanged(0). Blocking it
    // keeps m_shownPage at -1 until InitDialog.
    const QSignalBlocker quiet(m_tabs); // the first tab must not count as shown yet
    m_tabs->addTab(page, title);
    return page;
}

QWidget *TabbedDialog::Page(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

void TabbedDialog::SelectPage(int index)
{
    // Out-of-range indexes and the page already shown are ignored, so focus is not moved either.
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size() || index == m_shownPage)
        return;
    m_shownPage = index;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
}

void TabbedDialog::FocusControl(QWidget *control)
{
    if (!control)
        return;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->isAncestorOf(control)) {
            SelectPage(static_cast<int>(i));
            break;
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

QWidget *TabbedDialog::FindControl(int id) const
{
    const QString name = QString::number(id);
    // The dialog's own controls first (those not on a page), then the pages in order.
    const auto all = findChildren<QWidget *>(name);
    for (QWidget *widget : all) {
        // findChildren searches recursively, so controls on pages are in the list too. They are
        // skipped here so that a dialog-level control with the same id wins.
        const bool onPage = std::any_of(m_pages.begin(), m_pages.end(),
                                        [&](QWidget *page) { return page->isAncestorOf(widget); });
        if (!onPage)
            return widget;
    }
    for (QWidget *page : m_pages) {
        // Pages are searched in tab order, and the first page holding the id wins.
        if (QWidget *found = page->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

} // namespace mirsand
