#pragma once

// A host window divided into two panes by a vertical bar the user drags. The bar's place is
// kept as a proportion of the usable width (SplitterLayout), so the panes keep their share when
// the host is resized. A drag moves the panes live, or (liveDrag off) moves only a ghost bar and
// the panes once at the end. Escape puts the bar back where the drag began; Left and Right move
// it by 10 px; a double click centres it.

#include "ui/model/panels/SplitterLayout.h"

#include <QPointer>
#include <QWidget>

namespace mirsand {

class PaneSplitter : public QWidget
{
    Q_OBJECT

public:
    explicit PaneSplitter(QWidget *parent = nullptr);

    // Pane 0 left, pane 1 right; both children of this host.
    void SetPanes(QWidget *left, QWidget *right);
    QWidget *Pane(int pane) const { return m_panes[pane == 0 ? 0 : 1]; }
    SplitterLayout &Layout() { return m_layout; }
    const SplitterLayout &Layout() const { return m_layout; }
    // Place the bar at a position (-1: centred); moves the panes when it changed.
    bool SetSplitterPos(int position);
    void UpdateLayout();
    void UpdatePanes();

    // The pane that gets the focus when the host gets it: 0, 1 or -1 for none. A press
    // anywhere in a pane makes it that pane.
    void SetDefaultActivePane(int pane) { m_defaultActivePane = pane; }
    int DefaultActivePane() const { return m_defaultActivePane; }
    // Live drag (the panes follow the mouse) or a ghost bar (the panes move at the end).
    void SetLiveDrag(bool live) { m_liveDrag = live; }
    bool LiveDrag() const { return m_liveDrag; }
    bool Dragging() const { return m_layout.Dragging(); }
    // The ghost bar while a drag without live moving runs; null otherwise.
    QWidget *GhostBar() const { return m_ghost; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DragTo(int x);
    void EndDrag();
    void ShowGhost();
    void ApplyStyleMetrics();

    SplitterLayout m_layout;
    QPointer<QWidget> m_panes[2]; // not owned: children of this host
    QPointer<QWidget> m_focusBeforeDrag;
    int m_defaultActivePane = -1;
    bool m_liveDrag = true;
    int m_lastDragX = 0;
    QWidget *m_ghost = nullptr; // child of this host
};

} // namespace mirsand
