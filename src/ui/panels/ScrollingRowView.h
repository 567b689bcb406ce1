#pragma once

// The base of an owner-drawn, vertically scrolling list of rows of one height with one selected
// row: back buffer, scroll bar, animated scrolling, mouse and key selection and the repainting
// of row ranges (the arithmetic in ScrollingRowState). A derived view lays its rows out for a
// width, paints the background and each row, says which rows can be selected and reacts to
// clicks.

#include "ui/model/panels/ScrollingRowState.h"

#include <QPixmap>
#include <QWidget>

class QScrollBar;

namespace mirsand {

class ScrollingRowView : public QWidget, protected ScrollingRowSurface
{
    Q_OBJECT

public:
    explicit ScrollingRowView(QWidget *parent = nullptr, PacingClock &clock = SystemPacingClock());

    void SetRowMetrics(RowMetrics metrics) { m_state.SetRowMetrics(metrics); }
    void SetRowCount(int count) { m_state.SetRowCount(count); }
    void SelectRow(int row) { m_state.SelectRow(row); }
    int SelectedRow() const { return m_state.SelectedRow(); }
    int Scroll() const { return m_state.Scroll(); }
    void ScrollTo(int target, bool animated) { m_state.ScrollTo(target, animated); }
    // Repaint a range of content pixels that shows.
    void RepaintRows(int top, int bottom) { m_state.RepaintRows(top, bottom); }
    int ClientWidth() const { return m_state.ClientWidth(); }
    int ClientHeight() const { return m_state.ClientHeight(); }
    bool HasFocusLook() const { return m_state.Focused(); }
    QScrollBar *VerticalScrollBar() const { return m_scrollBar; }

protected:
    // What the derived view supplies; painting is in content coordinates.
    void OnWidthChanged() override = 0;
    virtual void PaintBackground(QPainter &painter, int top, int bottom) = 0;
    virtual void PaintRow(QPainter &painter, int y, int row) = 0;
    bool IsRowSelectable(int row) const override = 0;
    virtual void OnRowClick(int row, int x, int yInRow) = 0;
    virtual void OnRowDoubleClick(int row, int x, int yInRow) = 0;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ScrollingRowSurface
    bool ScrollBuffer(int dy) override;
    void RepaintStrip(int top, int bottom) override;
    void UpdateNow() override;
    void ShowScrollBar(bool show) override;
    void SetScrollBar(int maximum, int page, int position) override;

    void PaintContent(QPainter &painter, int top, int bottom);
    void EnsureBackBuffer();
    void ApplyClientSize();

    ScrollingRowState m_state;
    QPixmap m_backBuffer;
    QScrollBar *m_scrollBar = nullptr; // child
    bool m_settingScrollBar = false;
};

} // namespace mirsand
