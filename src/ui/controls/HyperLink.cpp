/*
 * Draws a one-line link by hand. It keeps the full text but sizes and paints a version cut to
 * kLongestShownText. Pointer enter and leave events switch the underline, and a left or right
 * press emits clicked.
 */
#include "ui/controls/HyperLink.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirsand {
namespace {

const QColor kLinkColour(0x00, 0x00, 0xFF);
const QColor kDisabledLinkColour(0x69, 0x69, 0x69);

} // namespace

HyperLink::HyperLink(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void HyperLink::SetText(const QString &text)
{
    m_text = text;
    // updateGeometry makes layouts ask sizeHint again for the new text width.
    updateGeometry();
    update();
}

QString HyperLink::ShownText() const
{
    if (m_text.size() <= kLongestShownText)
        return m_text;
    qsizetype length = kLongestShownText;
    // Example: with a surrogate pair at indexes 254 and 255, the cut would keep only its high
    // half, so the text stops at 254 characters instead.
    if (m_text.at(length - 1).isHighSurrogate())
        --length;
    return m_text.left(length);
}

void HyperLink::SetCentered(bool centered)
{
    m_centered = centered;
    update();
}

QFont HyperLink::CurrentFont() const
{
    QFont shown = font();
    shown.setUnderline(m_hovering && isEnabled());
    return shown;
}

QSize HyperLink::sizeHint() const
{
    // The size uses the plain font; underlining changes neither the advance nor the height. The +2
    // leaves a pixel of room in each direction.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(ShownText()) + 2, metrics.height() + 2);
}

void HyperLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(CurrentFont());
    painter.setPen(isEnabled() ? kLinkColour : kDisabledLinkColour);
    const Qt::Alignment alignment =
        Qt::AlignVCenter | (m_centered ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.drawText(rect(), static_cast<int>(alignment) | Qt::TextSingleLine, ShownText());
}

void HyperLink::SetHovering(bool hovering)
{
    // Repeated enter or leave events with no change cause no repaint.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    update();
}

void HyperLink::enterEvent(QEnterEvent *event)
{
    SetHovering(true);
    QWidget::enterEvent(event);
}

void HyperLink::leaveEvent(QEvent *event)
{
    SetHovering(false);
    QWidget::leaveEvent(event);
}

void HyperLink::mousePressEvent(QMouseEvent *event)
{
    // The signal fires on the press, not on the release; the middle and other buttons are ignored.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit clicked();
}

void HyperLink::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace mirsand
