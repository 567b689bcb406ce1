#pragma once

// A modal dialog whose controls sit on tab pages. Every control carries its numeric id as its
// object name, so FindControl and the tests reach it by id wherever it sits. Validation that
// refuses a field calls FocusControl, which first brings the field's page to the front.

#include <QDialog>

#include <vector>

class QTabWidget;
class QVBoxLayout;

namespace mirsand {

// The id of the tab control of every tabbed dialog.
inline constexpr int kTabControlId = 1048;

class TabbedDialog : public QDialog
{
    Q_OBJECT

public:
    TabbedDialog(QWidget *owner, int resourceId, const QString &title);

    // Builds the pages (InitPages) and shows page 0 with the tab control focused; once.
    void InitDialog();
    // InitDialog, then the dialog's own loop: QDialog::Accepted on OK, Rejected on Cancel.
    int DoModal();

    // Inserts a tab at the end and returns its page, a child of the tab control.
    QWidget *AddPage(const QString &title, int pageResourceId);
    // Shows page index (when not shown already) and focuses the tab control.
    void SelectPage(int index);
    // Shows the page that holds the control, then focuses the control.
    void FocusControl(QWidget *control);
    // The control with that id in the dialog or on a page; null when there is none.
    QWidget *FindControl(int id) const;

    int ResourceId() const { return m_resourceId; }
    int ShownPage() const { return m_shownPage; }
    QTabWidget *TabControl() const { return m_tabs; }
    QWidget *Page(int index) const;

protected:
    virtual void InitPages() = 0;
    // The layout below the tab control, for the dialog's buttons.
    QVBoxLayout *MainLayout() const { return m_layout; }

private:
    int m_resourceId;
    QTabWidget *m_tabs;
    QVBoxLayout *m_layout;
    int m_shownPage = -1;
    std::vector<QWidget *> m_pages; // owned by the tab control
    bool m_initialised = false;
};

// Gives a widget its numeric id as object name.
void SetControlId(QWidget *control, int id);

} // namespace mirsand
