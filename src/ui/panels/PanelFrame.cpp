/*
 * Draws a panel's caption bar and frames its single content part, keeping the caption across the
 * top and the content below it sized to the frame. Create parents the caption, and through it the
 * reload button, into the frame and then runs Layout; resizeEvent reruns Layout on every size
 * change. SetContent, SetActive, TakeFocus, the key and the wheel calls all pass on to the current
 * content, doing nothing or falling back to the frame when there is none. Presses on the caption
 * and PanelActivationEvents reaching the caption or the frame are handed to RequestPanelActivation
 * and treated as handled.
 */
#include "ui/panels/PanelFrame.h"

#include "ui/controls/FontSpec.h"
#include "ui/controls/ImageButton.h"
#include "ui/controls/PanelActivation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace mirsand {

namespace {

const QColor kCaptionBackground(0x00, 0x00, 0xFF);
const QColor kActiveTitle(0xFF, 0xFF, 0xFF);
const QColor kInactiveTitle(0xDD, 0xDD, 0xDD);

} // namespace

// PanelCaption

PanelCaption::PanelCaption()
    : m_button(new ImageButton)
    , m_titleFont(CreateFontFromSpec(kPanelCaptionFont))
{
    setObjectName(QStringLiteral("panelCaption"));
    // The caption paints every pixel of itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelCaption::Create(QWidget *frame, std::shared_ptr<CommandRouter> router, int action,
                          const QString &tooltip)
{
    setParent(frame);
    m_button->Create(this, std::move(router), action, tooltip);
    show();
}

void PanelCaption::SetTitle(const QString &title)
{
    m_title = title;
    update();
}

void PanelCaption::SetActive(bool active)
{
    m_active = active;
    update();
}

void PanelCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kCaptionBackground);
    painter.setFont(m_titleFont);
    painter.setPen(m_active ? kActiveTitle : kInactiveTitle);
    // The title box leaves 24 px free at the left, where the reload button sits, and 8 px at the
    // right; the title is centred in it and cut with an ellipsis at the box width.
    const QRect text = rect().adjusted(24, 0, -8, 0);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
}

void PanelCaption::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted so it goes no further up the widget chain; a panel activation is
    // requested in its place.
    RequestPanelActivation(this);
    event->accept();
}

bool PanelCaption::event(QEvent *event)
{
    // The reload button was pressed: the panel is activated first.
    if (event->type() == PanelActivationEvent::EventType()) {
        RequestPanelActivation(this);
        return true;
    }
    return QWidget::event(event);
}

// PanelFrame

PanelFrame::PanelFrame()
    : m_caption(new PanelCaption)
{
    setObjectName(QStringLiteral("panelFrame"));
    // White behind everything, seen only where no part covers the frame.
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::ClickFocus);
}

PanelFrame::~PanelFrame()
{
    // The content goes while the frame is still a whole widget.
    m_content.reset();
}

void PanelFrame::Create(QWidget *parent, std::shared_ptr<CommandRouter> router, int reloadAction,
                        const QString &reloadTooltip)
{
    setParent(parent);
    m_caption->Create(this, std::move(router), reloadAction, reloadTooltip);
    Layout();
    show();
}

void PanelFrame::Layout()
{
    const QRect client = contentsRect();
    // The caption ends just above y = kPanelCaptionHeight in frame coordinates, whatever the edge
    // width: a 100-px-high frame with a 1-px edge has a client top of 1 and bottom of 98, so the
    // caption covers rows 1 to 19 (height 19) and the content rows 20 to 98 (height 79).
    m_caption->setGeometry(client.left(), client.top(), client.width(),
                           kPanelCaptionHeight - client.top());
    // The bottom is never above row 19, so on a frame too short for any content (client bottom 8,
    // say) the content gets the empty rectangle from row 20 to 19 rather than a negative height.
    if (m_content)
        m_content->Move(
            QRect(QPoint(client.left(), kPanelCaptionHeight),
                  QPoint(client.right(), std::max(client.bottom(), kPanelCaptionHeight - 1))));
}

void PanelFrame::SetContent(std::shared_ptr<PanelPart> part)
{
    if (part == m_content)
        return;
    // The old part is taken out first so Layout places only the new one; the new part is moved
    // before Show(true) so it appears at its place. An early return covers both a repeated part
    // and two nulls.
    const std::shared_ptr<PanelPart> old = std::move(m_content);
    m_content = std::move(part);
    Layout();
    if (old)
        old->Show(false);
    if (m_content) {
        m_content->SetActive(m_active);
        m_content->Show(true);
        if (m_active)
            m_content->SetFocus();
    }
}

bool PanelFrame::PreTranslateKey(int key, Qt::KeyboardModifiers modifiers)
{
    return m_content && m_content->PreTranslateKey(key, modifiers);
}

void PanelFrame::SetActive(bool active)
{
    m_active = active;
    m_caption->SetActive(active);
    if (m_content)
        m_content->SetActive(active);
}

void PanelFrame::TakeFocus()
{
    if (m_content)
        m_content->SetFocus();
    else
        setFocus(Qt::OtherFocusReason);
}

void PanelFrame::ScrollByWheel(int delta)
{
    if (m_content)
        m_content->ScrollByWheel(delta);
}

void PanelFrame::resizeEvent(QResizeEvent *)
{
    Layout();
}

bool PanelFrame::event(QEvent *event)
{
    // A press on any part: the frame's parent makes this panel the active one.
    if (event->type() == PanelActivationEvent::EventType()) {
        RequestPanelActivation(this);
        return true;
    }
    return QFrame::event(event);
}

// The focus given to the frame (a click on its caption, the host passing it on) goes on to
// the content, where the keys of the panel are handled.
void PanelFrame::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    if (m_content)
        m_content->SetFocus();
}

void PanelFrame::keyPressEvent(QKeyEvent *event)
{
    // A key the content leaves is ignored, so Qt offers it to the parent widget; a consumed key
    // stays accepted.
    if (!PreTranslateKey(event->key(), event->modifiers()))
        event->ignore();
}

} // namespace mirsand
