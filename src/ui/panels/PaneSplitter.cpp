#include "ui/panels/PaneSplitter.h"

#include "ui/panels/PanelPart.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace mirsand {

namespace {

// The ghost bar: a checkerboard over whatever lies below, as the bar will stand when the drag
// is accepted.
class GhostBarWidget : public QWidget
{
public:
    explicit GhostBarWidget(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("splitterGhostBar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

} // namespace

PaneSplitter::PaneSplitter(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // A click must not move the focus to the host before the press is handled: a press on the
    // bar first remembers where the focus was, then takes it for the drag.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // Presses anywhere inside a pane (on its tree, its caption, a button) choose the pane that
    // gets the focus with the host; the panes' children take their presses themselves.
    qApp->installEventFilter(this);
}

void PaneSplitter::SetPanes(QWidget *left, QWidget *right)
{
    m_panes[0] = left;
    m_panes[1] = right;
    UpdatePanes();
}

bool PaneSplitter::SetSplitterPos(int position)
{
    const bool changed = m_layout.SetSplitterPos(position);
    if (changed)
        UpdatePanes();
    return changed;
}

void PaneSplitter::UpdateLayout()
{
    m_layout.UpdateLayout({0, 0, width(), height()});
    UpdatePanes();
}

void PaneSplitter::UpdatePanes()
{
    if (!m_layout.IsPlaced())
        return;
    update(ToQRect(m_layout.BarRect()));
    for (int pane = 0; pane < 2; ++pane) {
        if (m_panes[pane])
            m_panes[pane]->setGeometry(ToQRect(m_layout.PaneRect(pane)));
    }
}

void PaneSplitter::paintEvent(QPaintEvent *)
{
    if (!m_layout.IsPlaced()) {
        m_layout.SetSplitterPos(-1);
        UpdatePanes();
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(ToQRect(m_layout.BarRect()), palette().button());
}

void PaneSplitter::resizeEvent(QResizeEvent *)
{
    if (!isMinimized())
        UpdateLayout();
}

void PaneSplitter::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || m_layout.Dragging() ||
        !m_layout.IsOverBar(point.x(), point.y())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The drag begins before the host takes the focus, so the focus stays with the host (the
    // keys of the drag come here) instead of going on to a pane.
    m_focusBeforeDrag = QApplication::focusWidget();
    m_layout.BeginDrag(point.x());
    m_lastDragX = point.x();
    setFocus(Qt::MouseFocusReason);
    setCursor(Qt::SizeHorCursor);
    if (!m_liveDrag)
        ShowGhost();
}

void PaneSplitter::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_layout.Dragging()) {
        DragTo(point.x());
        return;
    }
    if (m_layout.IsOverBar(point.x(), point.y()))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void PaneSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_layout.Dragging() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_layout.AcceptDrag();
    EndDrag();
}

void PaneSplitter::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        SetSplitterPos(-1);
}

void PaneSplitter::keyPressEvent(QKeyEvent *event)
{
    if (!m_layout.Dragging()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_layout.AcceptDrag();
        EndDrag();
        break;
    case Qt::Key_Escape:
        EndDrag();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The pointer moves with the bar, as if the user had moved the mouse by the difference:
        // the next movement of the mouse goes on from there instead of snapping the bar back.
        const int target = m_layout.KeyTarget(event->key() == Qt::Key_Left ? -10 : 10);
        const int dx = target - m_layout.Position();
        QCursor::setPos(QCursor::pos() + QPoint(dx, 0));
        DragTo(m_lastDragX + dx);
        break;
    }
    default:
        break;
    }
}

void PaneSplitter::DragTo(int x)
{
    m_lastDragX = x;
    if (!m_layout.DragTo(x))
        return;
    if (m_liveDrag)
        UpdatePanes();
    else
        ShowGhost();
}

void PaneSplitter::EndDrag()
{
    const bool movePanes = m_layout.EndDrag(m_liveDrag);
    if (m_ghost) {
        delete m_ghost;
        m_ghost = nullptr;
    }
    if (movePanes)
        UpdatePanes();
    unsetCursor();
    if (m_focusBeforeDrag && m_focusBeforeDrag != this)
        m_focusBeforeDrag->setFocus(Qt::OtherFocusReason);
    m_focusBeforeDrag = nullptr;
}

void PaneSplitter::ShowGhost()
{
    if (!m_ghost)
        m_ghost = new GhostBarWidget(this);
    m_ghost->setGeometry(ToQRect(m_layout.BarRect()));
    m_ghost->raise();
    m_ghost->show();
}

void PaneSplitter::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_layout.Dragging())
        return;
    if (m_defaultActivePane == 0 || m_defaultActivePane == 1) {
        if (QWidget *pane = m_panes[m_defaultActivePane])
            pane->setFocus(event->reason());
    }
}

// A press inside a pane, on the pane or anything in it, makes it the one that gets the focus
// with the host.
bool PaneSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            for (int pane = 0; pane < 2; ++pane) {
                if (m_panes[pane] &&
                    (widget == m_panes[pane] || m_panes[pane]->isAncestorOf(widget)))
                    m_defaultActivePane = pane;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaneSplitter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        ApplyStyleMetrics();
}

// After a theme change the bar and the smallest pane follow the style: its splitter width and
// twice its frame width.
void PaneSplitter::ApplyStyleMetrics()
{
    m_layout.SetBarWidth(style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this));
    m_layout.SetMinimumPaneSize(2 *
                                style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
    UpdatePanes();
}

} // namespace mirsand
