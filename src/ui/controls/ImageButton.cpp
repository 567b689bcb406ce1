/*
 * Draws the panel caption's reload button from a strip of four pictures, painted once for the
 * whole program. Mouse events go through ImageButtonInput, whose reactions say whether to repaint
 * and whether to post the button's action to the router. The router also decides the enabled
 * state: Create reads its flag and registers the button as a listener, UpdateEnabled reads the
 * flag again on each change, and the destructor unregisters. Look() combines the input state with
 * isEnabled() to choose which picture is shown.
 */
#include "ui/controls/ImageButton.h"

#include "ui/controls/PanelActivation.h"
#include "ui/controls/ProgramWideHolders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mirsand {
namespace {

// A circular arrow (reload) in a 16 x 16 cell whose top left is origin.
void DrawReloadPicture(QPainter &painter, QPointF origin, const QColor &arrow, const QColor &ground,
                       const QColor &frame)
{
    const qreal size = ImageButtonPictures::kSize;
    // A default-constructed QColor is invalid, so the two rest looks get no ground and no frame.
    if (ground.isValid()) {
        painter.setPen(QPen(frame, 1));
        painter.setBrush(ground);
        // The half-pixel inset puts the 1-pixel pen on pixel centres inside the 16 x 16 cell.
        painter.drawRoundedRect(QRectF(origin, QSizeF(size, size)).adjusted(0.5, 0.5, -0.5, -0.5),
                                3, 3);
    }
    // A 9 x 9 square inset by 3.5 puts the circle's centre at (8, 8) in the cell.
    const QRectF circle(origin + QPointF(3.5, 3.5), QSizeF(9, 9));
    // drawArc takes angles in sixteenths of a degree, counted anticlockwise from three o'clock. 60
    // * 16 starts the arc at 60 degrees, and 270 * 16 sweeps it on to 330 degrees.
    painter.setPen(QPen(arrow, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // From the top right, round anticlockwise to the right side.
    painter.drawArc(circle, 60 * 16, 270 * 16);
    // The head at the arc's start, pointing along it.
    QPainterPath head;
    const QPointF tip = origin + QPointF(12.8, 2.2);
    head.moveTo(tip);
    head.lineTo(tip + QPointF(0.6, 4.6));
    head.lineTo(tip + QPointF(-4.2, 2.6));
    head.closeSubpath();
    // The head is a filled triangle with no outline, in the arrow's colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrow);
    painter.drawPath(head);
}

} // namespace

ImageButtonPictures::ImageButtonPictures()
    : strip(4 * kSize, kSize)
{
    // The strip starts transparent, so the caption shows through wherever nothing is drawn.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The button sits on the panel's pure blue caption: white at rest, a dimmer blue-grey
    // while disabled, both clear against the blue.
    const QColor none;
    // Picture n sits at x = n * kSize. The order must match ImageButtonLook, because paintEvent
    // uses the look's value as the index.
    DrawReloadPicture(painter, QPointF(0, 0), QColor(0xFF, 0xFF, 0xFF), none, none);
    DrawReloadPicture(painter, QPointF(kSize, 0), QColor(0x9A, 0x9A, 0xD8), none, none);
    DrawReloadPicture(painter, QPointF(2 * kSize, 0), QColor(0x1E, 0x5A, 0xA0),
                      QColor(0xDC, 0xEB, 0xFC), QColor(0x7E, 0xB4, 0xEA));
    DrawReloadPicture(painter, QPointF(3 * kSize, 0), QColor(0x10, 0x40, 0x7A),
                      QColor(0xB9, 0xD6, 0xF5), QColor(0x3C, 0x7F, 0xB1));
}

ImageButton::ImageButton()
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

ImageButton::~ImageButton()
{
    if (m_registered && m_router)
        m_router->RemoveListener(this);
}

void ImageButton::Create(QWidget *parent, std::shared_ptr<CommandRouter> router, int action,
                         const QString &tooltip)
{
    m_router = std::move(router);
    m_action = action;
    setParent(parent);
    const int size = ImageButtonPictures::kSize;
    // The button is always placed at (2, 2) at the picture's size, whatever the parent's layout.
    setGeometry(2, 2, size, size);
    setToolTip(tooltip);
    // Without a router the button stays disabled.
    setEnabled(m_router && m_router->IsEnabled(m_action));
    // m_registered keeps a second Create from registering the button with the router twice.
    if (m_router && !m_registered) {
        m_router->AddListener(this);
        m_registered = true;
    }
    show();
}

void ImageButton::UpdateEnabled()
{
    setEnabled(m_router && m_router->IsEnabled(m_action));
}

void ImageButton::Apply(ButtonReaction reaction)
{
    if (reaction.repaint)
        update();
    if (reaction.post && m_router)
        m_router->PostAction(m_action);
}

void ImageButton::paintEvent(QPaintEvent *)
{
    const int size = ImageButtonPictures::kSize;
    const int index = static_cast<int>(Look());
    QPainter painter(this);
    // Example: look index 2 copies the 16 x 16 square starting at x = 32 of the shared strip.
    painter.drawPixmap(0, 0, ProgramWide<ImageButtonPictures>().strip, index * size, 0, size, size);
}

void ImageButton::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking sends moves from outside the rectangle too, for instance while a pressed
    // button is dragged off. So the input is told whether the pointer is inside.
    Apply(m_input.MouseMoved(rect().contains(event->position().toPoint())));
}

void ImageButton::leaveEvent(QEvent *)
{
    Apply(m_input.MouseLeft());
}

void ImageButton::mousePressEvent(QMouseEvent *event)
{
    // Panel activation is requested for any mouse button, before the left-button check.
    RequestPanelActivation(this);
    if (event->button() == Qt::LeftButton) {
        // Reporting the position first makes a press with no move before it count as over the
        // button.
        Apply(m_input.MouseMoved(rect().contains(event->position().toPoint())));
        Apply(m_input.LeftPressed());
    }
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Apply(m_input.LeftReleased());
}

void ImageButton::changeEvent(QEvent *event)
{
    // A change from the router's flag repaints, so the disabled picture shows at once.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace mirsand
