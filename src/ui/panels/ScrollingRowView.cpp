/*
 * Shows a list of rows through an off-screen pixmap and hands all scroll arithmetic, selection and
 * repaint ranges to m_state, which calls back through the surface methods (ScrollBuffer,
 * RepaintStrip, UpdateNow, ShowScrollBar, SetScrollBar). Input from the scroll bar, wheel, mouse,
 * keys and focus goes to m_state. The state then asks the widget to shift the buffer or repaint
 * strips. RepaintStrip paints rows into the back buffer through the derived view's PaintBackground
 * and PaintRow and schedules an update, and paintEvent only copies the buffer to the screen.
 */
#include "ui/panels/ScrollingRowView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace mirsand {

// m_state is built with this widget as its surface; the scroll bar is made before SetWindowExists
// at the end, since ShowScrollBar and SetScrollBar dereference m_scrollBar.
ScrollingRowView::ScrollingRowView(QWidget *parent, PacingClock &clock)
    : QWidget(parent)
    , m_state(*this, clock)
{
    // paintEvent covers every pixel it is asked for (the buffer plus a white fill outside the
    // client area), so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus by tab and click, so keyPressEvent gets Home, End and the arrows.
    setFocusPolicy(Qt::StrongFocus);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->hide();
    m_scrollBar->setSingleStep(1);
    // Lets eventFilter swallow wheel events aimed at the bar.
    m_scrollBar->installEventFilter(this);
    // Qt emits actionTriggered before it applies the action and then takes sliderPosition as the
    // new value, so writing the state's position back below makes the bar land where the state
    // decided.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            m_state.LineUp();
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            m_state.LineDown();
            break;
        case QAbstractSlider::SliderPageStepSub:
            m_state.PageUp();
            break;
        case QAbstractSlider::SliderPageStepAdd:
            m_state.PageDown();
            break;
        case QAbstractSlider::SliderToMinimum:
            m_state.Top();
            break;
        case QAbstractSlider::SliderToMaximum:
            m_state.Bottom();
            break;
        // During a drag sliderPosition already holds the dragged position, which the state turns
        // into its scroll.
        case QAbstractSlider::SliderMove:
            m_state.Track(m_scrollBar->sliderPosition());
            break;
        default:
            // Other actions leave the slider as Qt moves it.
            return;
        }
        // The state owns the position; the slider shows it.
        m_settingScrollBar = true;
        m_scrollBar->setSliderPosition(m_state.Scroll());
        m_settingScrollBar = false;
    });
    m_state.SetWindowExists(true);
}

// Returns false when the caller must repaint the whole client area; a null buffer or dy of 0 moves
// nothing and reports success.
bool ScrollingRowView::ScrollBuffer(int dy)
{
    if (m_backBuffer.isNull() || dy == 0)
        return true;
    // Rows at fractions of a device pixel cannot move by whole ones without drifting: the
    // caller repaints the client area instead.
    const qreal ratio = m_backBuffer.devicePixelRatio();
    if (!IsWholeRatio(ratio))
        return false;
    // The pixels move inside the client area; the strip they leave is repainted by the caller.
    const int scale = static_cast<int>(ratio);
    // QPixmap::scroll works in device pixels, so both the offset and the rectangle are scaled: at
    // ratio 2 with a 300 by 200 client area, dy 10 moves pixels 20 within a 600 by 400 rectangle.
    m_backBuffer.scroll(0, dy * scale,
                        QRect(0, 0, m_state.ClientWidth() * scale, m_state.ClientHeight() * scale));
    return true;
}

void ScrollingRowView::RepaintStrip(int top, int bottom)
{
    // Runs even for an empty strip, so the buffer exists and fits the client area.
    EnsureBackBuffer();
    if (top >= bottom)
        return;
    {
        // The painter ends at the block's close, before the strip is scheduled for the screen.
        QPainter painter(&m_backBuffer);
        const int scroll = m_state.Scroll();
        painter.translate(0, -scroll);
        painter.setClipRect(QRect(0, top + scroll, m_state.ClientWidth(), bottom - top));
        PaintContent(painter, top + scroll, bottom + scroll);
    }
    update(QRect(0, top, m_state.ClientWidth(), bottom - top));
}

// top and bottom are content y. The first row is top / rowHeight at its own top: row height 20 and
// top 130 give row 6 at y 120, and rows follow while y is below bottom and rows remain.
void ScrollingRowView::PaintContent(QPainter &painter, int top, int bottom)
{
    PaintBackground(painter, top, bottom);
    const int rowHeight = m_state.RowHeight();
    // A zero row height would divide by zero below; only the background is painted.
    if (rowHeight <= 0)
        return;
    for (int row = top / rowHeight, y = row * rowHeight; y < bottom && row < m_state.RowCount();
         ++row, y += rowHeight) {
        // -1 means not yet laid out: the first row painted sets the width and lets the derived
        // view lay out before PaintRow.
        if (m_state.LaidOutWidth() == -1) {
            m_state.SetLaidOutWidth(m_state.ClientWidth());
            OnWidthChanged();
        }
        PaintRow(painter, y, row);
    }
}

void ScrollingRowView::UpdateNow()
{
    update();
    // repaint paints at once instead of waiting for the event loop.
    repaint();
}

void ScrollingRowView::ShowScrollBar(bool show)
{
    m_scrollBar->setVisible(show);
    // Showing or hiding the bar changes the client width by the bar's width.
    ApplyClientSize();
}

void ScrollingRowView::SetScrollBar(int maximum, int page, int position)
{
    m_settingScrollBar = true;
    // maximum 999 and page 300 give the range 0..700; a page larger than maximum + 1 gives 0..0.
    m_scrollBar->setRange(0, std::max(maximum - page + 1, 0));
    m_scrollBar->setPageStep(page);
    m_scrollBar->setValue(position);
    m_settingScrollBar = false;
}

// Sizes are compared in logical pixels (device width over the ratio). The buffer is rebuilt when
// it is null, a side changes or the ratio changes. The new one starts white and gets the old
// contents at the origin, so rows already drawn stay valid.
void ScrollingRowView::EnsureBackBuffer()
{
    const qreal ratio = devicePixelRatioF();
    const int currentWidth =
        m_backBuffer.isNull() ? 0 : qRound(m_backBuffer.width() / m_backBuffer.devicePixelRatio());
    const int currentHeight =
        m_backBuffer.isNull() ? 0 : qRound(m_backBuffer.height() / m_backBuffer.devicePixelRatio());
    const int width = BackBufferSide(currentWidth, m_state.ClientWidth());
    const int height = BackBufferSide(currentHeight, m_state.ClientHeight());
    if (!m_backBuffer.isNull() && width == currentWidth && height == currentHeight &&
        m_backBuffer.devicePixelRatio() == ratio)
        return;
    // Device size is the logical size times the ratio, rounded: 301 at 1.25 gives 376.
    QPixmap buffer(qRound(width * ratio), qRound(height * ratio));
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(Qt::white);
    if (!m_backBuffer.isNull()) {
        QPainter painter(&buffer);
        painter.drawPixmap(0, 0, m_backBuffer);
    }
    m_backBuffer = buffer;
}

// The client area is the widget less the scroll bar while it shows.
void ScrollingRowView::ApplyClientSize()
{
    // The bar is placed even when hidden, then with zero width at the right edge.
    const int barWidth = m_scrollBar->isVisible() ? m_scrollBar->sizeHint().width() : 0;
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    const int clientWidth = std::max(width() - barWidth, 0);
    // An unchanged client size does not reach the state. Otherwise the buffer is ensured for the
    // size the state still holds, and then the state learns the new one.
    if (clientWidth == m_state.ClientWidth() && height() == m_state.ClientHeight())
        return;
    EnsureBackBuffer();
    m_state.Resize(clientWidth, height());
}

void ScrollingRowView::resizeEvent(QResizeEvent *)
{
    ApplyClientSize();
}

void ScrollingRowView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect client(0, 0, m_state.ClientWidth(), m_state.ClientHeight());
    // The source rectangle is in pixmap pixels, hence scaled by the ratio.
    if (!m_backBuffer.isNull())
        painter.drawPixmap(client, m_backBuffer,
                           QRectF(0, 0, client.width() * m_backBuffer.devicePixelRatio(),
                                  client.height() * m_backBuffer.devicePixelRatio()));
    // What lies outside the client area, such as the strip under a hidden bar, is filled white, as
    // the opaque-paint attribute requires.
    const QRegion outside = QRegion(event->rect()).subtracted(client);
    for (const QRect &rect : outside)
        painter.fillRect(rect, Qt::white);
}

void ScrollingRowView::wheelEvent(QWheelEvent *event)
{
    // Qt delivers the wheel to the widget under the cursor; over the scroll bar the bar takes it.
    m_state.Wheel(event->angleDelta().y());
    event->accept();
}

void ScrollingRowView::mousePressEvent(QMouseEvent *event)
{
    // Focus is taken for any button, even one ignored below.
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    // Right and middle presses still go to PressAt; only the left button leads to OnRowClick.
    if (!left && event->button() != Qt::RightButton && event->button() != Qt::MiddleButton)
        return;
    const int row = m_state.PressAt(point.y());
    if (left && row >= 0)
        OnRowClick(row, point.x(), point.y() + m_state.Scroll() - row * m_state.RowHeight());
}

void ScrollingRowView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const int row = m_state.DoubleClickAt(point.y());
    if (row >= 0)
        OnRowDoubleClick(row, point.x(), point.y() + m_state.Scroll() - row * m_state.RowHeight());
}

void ScrollingRowView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        m_state.SelectFirstSelectable();
        break;
    case Qt::Key_End:
        m_state.SelectLastSelectable();
        break;
    case Qt::Key_Up:
        m_state.SelectPreviousSelectable();
        break;
    case Qt::Key_Down:
        m_state.SelectNextSelectable();
        break;
    // Accepted so the arrows do not travel to the parent.
    case Qt::Key_Left:
    case Qt::Key_Right:
        break; // taken, and nothing happens
    default:
        // The base class ignores the key so it reaches the parent; return skips the accept below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A wheel turned over the scroll bar (outside the client area) scrolls nothing.
bool ScrollingRowView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event before the bar sees it.
    if (watched == m_scrollBar && event->type() == QEvent::Wheel)
        return true;
    return QWidget::eventFilter(watched, event);
}

void ScrollingRowView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_state.SetFocused(true);
}

void ScrollingRowView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_state.SetFocused(false);
}

} // namespace mirsand
