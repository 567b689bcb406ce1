/*
 * Paints and drives the info bar's text button. The shared background and font are made with the
 * first button. The face and frame colours follow the look that InfoBarButtonInput derives from
 * mouse, key and focus events, and each ButtonReaction says whether to repaint and whether to post
 * the action to the router. Unlike the image button, it takes the focus, answers Space and Enter,
 * and draws a dotted focus frame. Its enabled state comes from the router: the button registers as
 * a listener in Create and unregisters in the destructor.
 */
#include "ui/controls/InfoBarButton.h"

#include "ui/controls/FontSpec.h"
#include "ui/controls/PanelActivation.h"
#include "ui/controls/ProgramWideHolders.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirsand {
namespace {

// Frame and face of each look.
struct FaceColours
{
    QColor border;
    QColor face;
};

FaceColours ColoursOf(InfoBarButtonLook look)
{
    // Normal and any other value fall through to the colours returned after the switch.
    switch (look) {
    case InfoBarButtonLook::Disabled:
        return {QColor(0xCC, 0xCC, 0xCC), QColor(0xF4, 0xF4, 0xF4)};
    case InfoBarButtonLook::Pressed:
        return {QColor(0x00, 0x54, 0x99), QColor(0xCC, 0xE4, 0xF7)};
    case InfoBarButtonLook::Hot:
    case InfoBarButtonLook::Focused: // the focused button looks hot, with its focus frame
        return {QColor(0x00, 0x78, 0xD7), QColor(0xE5, 0xF1, 0xFB)};
    case InfoBarButtonLook::Normal:
        break;
    }
    return {QColor(0xAD, 0xAD, 0xAD), QColor(0xEE, 0xEE, 0xEE)};
}

} // namespace

InfoBarButtonResources::InfoBarButtonResources()
    : background(Qt::white)
    , font(CreateFontFromSpec(kInfoBarButtonFont))
{}

InfoBarButton::InfoBarButton(const QString &text, std::shared_ptr<CommandRouter> router, int action)
    : m_text(text)
    , m_router(std::move(router))
    , m_action(action)
{
    ProgramWide<InfoBarButtonResources>(); // made with the first button
    // StrongFocus lets both Tab and a click give the button the focus, which the key handlers
    // need.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    m_enterTimer.setSingleShot(true);
    // Enter shows the pressed look for kEnterPressedMilliseconds. When the single-shot timer runs
    // out, EnterShown's reaction is applied like any other.
    m_enterTimer.setInterval(InfoBarButtonInput::kEnterPressedMilliseconds);
    connect(&m_enterTimer, &QTimer::timeout, this, [this] { Apply(m_input.EnterShown()); });
}

InfoBarButton::~InfoBarButton()
{
    if (m_registered && m_router)
        m_router->RemoveListener(this);
}

void InfoBarButton::Create(QWidget *parent)
{
    setParent(parent);
    setEnabled(m_router && m_router->IsEnabled(m_action));
    // m_registered keeps a repeated Create from registering the button twice.
    if (m_router && !m_registered) {
        m_router->AddListener(this);
        m_registered = true;
    }
    show();
}

void InfoBarButton::UpdateEnabled()
{
    setEnabled(m_router && m_router->IsEnabled(m_action));
}

void InfoBarButton::Apply(ButtonReaction reaction)
{
    if (reaction.repaint)
        update();
    if (reaction.post && m_router)
        m_router->PostAction(m_action);
}

void InfoBarButton::paintEvent(QPaintEvent *)
{
    const InfoBarButtonResources &resources = ProgramWide<InfoBarButtonResources>();
    QPainter painter(this);
    // The white fill goes under the rounded frame, so the corners outside it show white rather
    // than whatever was painted before.
    painter.fillRect(rect(), resources.background);

    const InfoBarButtonLook look = Look();
    const FaceColours colours = ColoursOf(look);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colours.border, 1));
    painter.setBrush(colours.face);
    // The half-pixel inset keeps the 1-pixel pen inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // Antialiasing is switched off again, so the text and the dotted focus frame are drawn without
    // it.
    painter.setRenderHint(QPainter::Antialiasing, false);

    QRect textRect = rect().adjusted(0, 1, 0, -1);
    // The pressed look moves the text down a pixel.
    if (look == InfoBarButtonLook::Pressed)
        textRect.translate(0, 1);
    painter.setFont(resources.font);
    painter.setPen(look == InfoBarButtonLook::Disabled
                       ? palette().color(QPalette::Disabled, QPalette::WindowText)
                       : palette().color(QPalette::Active, QPalette::ButtonText));
    // Text wider than the widget is cut with an ellipsis at the right, since it is drawn on a
    // single line.
    const QString shown =
        QFontMetrics(resources.font).elidedText(m_text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);

    // The focus frame sits 3 pixels inside the edges; a disabled button never shows one.
    if (hasFocus() && look != InfoBarButtonLook::Disabled) {
        painter.setPen(
            QPen(palette().color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void InfoBarButton::mouseMoveEvent(QMouseEvent *event)
{
    Apply(m_input.MouseMoved(rect().contains(event->position().toPoint())));
}

void InfoBarButton::leaveEvent(QEvent *)
{
    Apply(m_input.MouseLeft());
}

void InfoBarButton::mousePressEvent(QMouseEvent *event)
{
    // The focus is taken for any mouse button, not just the left.
    setFocus(Qt::MouseFocusReason);
    RequestPanelActivation(this);
    if (event->button() == Qt::LeftButton) {
        // A press without a move before it (a click right after the button appeared) is over
        // the button all the same.
        Apply(m_input.MouseMoved(rect().contains(event->position().toPoint())));
        Apply(m_input.LeftPressed());
    }
}

void InfoBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Apply(m_input.LeftReleased());
}

void InfoBarButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        Apply(m_input.SpacePressed());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const ButtonReaction reaction = m_input.EnterPressed();
        // The timer starts only when Enter produced a visible change, that is, when the pressed
        // look is showing.
        if (reaction.repaint)
            m_enterTimer.start();
        Apply(reaction);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void InfoBarButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Qt also sends releases for auto-repeated keys. Ignoring them makes SpaceReleased arrive
        // only when the key really comes up.
        if (!event->isAutoRepeat())
            Apply(m_input.SpaceReleased());
        // A Space release, repeated or not, never reaches the base class.
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void InfoBarButton::focusInEvent(QFocusEvent *event)
{
    // Gaining the focus repaints so the dotted frame appears.
    update();
    QWidget::focusInEvent(event);
}

void InfoBarButton::focusOutEvent(QFocusEvent *event)
{
    // FocusLost lets the input drop any pressed state that a key or the mouse left behind when the
    // focus leaves.
    Apply(m_input.FocusLost());
    update();
    QWidget::focusOutEvent(event);
}

void InfoBarButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace mirsand
