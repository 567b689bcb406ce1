#pragma once

// The tree of a directory panel: one side (local or server) of the shared row list, painted
// into a back buffer in rows of 19 px with name, size, date and time columns. Both panels'
// trees register with the one RowListController, which scrolls and animates them together by
// moving the pixels of the back buffers. Every command goes out as a router action; a press
// first asks the panel to become the active one.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/panels/ColumnLayout.h"
#include "ui/model/panels/RowListController.h"
#include "ui/panels/PanelPart.h"

#include <QFont>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QScrollBar;

namespace mirsand {

class FileIconProvider;

class PanelTreeView : public QWidget, public PanelPart, public RowView
{
    Q_OBJECT

public:
    // Hidden, without a parent until Create; icons of files from the provider (the program's
    // shared one by default).
    PanelTreeView(std::shared_ptr<CommandRouter> router,
                  std::shared_ptr<RowListController> controller, PanelSide side,
                  FileIconProvider *icons = nullptr);
    ~PanelTreeView() override;

    // Puts the tree, hidden, in its panel and measures the columns.
    void Create(QWidget *parent);

    // Runs a context menu at a global point and returns the chosen item (null: dismissed).
    // The default opens the menu; tests answer it.
    using MenuRunner = std::function<QAction *(QMenu &menu, const QPoint &globalPosition)>;
    void SetMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }

    // Takes the date and time formats of the program settings and the row font's widths;
    // also after every change of the program settings.
    void MeasureColumns();
    const std::vector<LaidOutColumn> &Columns() const { return m_columns; }
    PanelSide Side() const { return m_side; }
    bool IsActive() const { return m_active; }
    bool IsShown() const { return m_shown; }
    QScrollBar *VerticalScrollBar() const { return m_scrollBar; }
    const QPixmap &BackBuffer() const { return m_backBuffer; }
    int ClientWidth() const;

    // PanelPart
    void Show(bool show) override;
    void Move(const QRect &rect) override;
    void SetActive(bool active) override;
    void SetFocus() override;
    bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers) override;
    void ScrollByWheel(int delta) override;

    // RowView
    int PageHeight() const override;
    int ScreenLeft() const override;
    void SetScrollBar(int position, int totalHeight, bool show) override;
    void PaintRows(int firstRow, int y, int top, int bottom) override;
    bool ScrollBy(int y, int dy) override;
    void Update() override;

    // The side's menu at a point of the tree: the full one with a selected row, else the short
    // one. The chosen item's action is posted.
    void ShowContextMenu(const QPoint &position);
    // From the keyboard: at the middle of the selected row, scrolled into view first.
    void ShowContextMenuAtSelection();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateLayout();
    void RepaintPage();
    void RepaintAll();
    void PlaceScrollBar();
    void PaintRow(QPainter &painter, int y, int row);
    void PaintName(QPainter &painter, const RowDisplayInfo &info, const QRect &cell);
    int RowAtY(int y) const;
    // secondOfDoubleClick: the press acts on the row of the click before it (RowListController).
    void PressRow(const QPoint &point, bool secondOfDoubleClick = false);
    void OnScrollBarAction(int action);
    void PostCommand(int commandId);

    std::shared_ptr<CommandRouter> m_router;
    std::shared_ptr<RowListController> m_controller;
    quint64 m_leftPressTime = 0; // of the last left press, for the double click after it
    PanelSide m_side;
    FileIconProvider &m_icons;
    uint32_t m_dateFormat = 0;
    uint32_t m_timeFormat = 0;
    QFont m_rowFont;
    QFont m_errorFont;
    std::vector<ColumnSpec> m_columnSpecs;
    std::vector<LaidOutColumn> m_columns;
    bool m_shown = false;
    bool m_active = false;
    bool m_repaintWhenNotBusy = false;
    QPixmap m_backBuffer;
    QRegion m_unshown;                 // painted or moved in the back buffer, not yet in the window
    QScrollBar *m_scrollBar = nullptr; // child
    MenuRunner m_runMenu;
};

// The tree with the shared pointer its panel keeps (Create gives it its parent).
std::shared_ptr<PanelTreeView> MakePanelTreeView(std::shared_ptr<CommandRouter> router,
                                                 std::shared_ptr<RowListController> controller,
                                                 PanelSide side);

} // namespace mirsand
