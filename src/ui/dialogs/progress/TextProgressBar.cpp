/*
 * Paints one status line: the text, cut off with an ellipsis at the right when too long, over a
 * framed bar at the bottom edge. The bar is split into a filled part and an empty part by position
 * over range. Each setter stores its value and schedules a repaint only when the value differs.
 */
#include "ui/dialogs/progress/TextProgressBar.h"

#include "ui/controls/FontSpec.h"

#include <QPainter>

namespace mirsand {

TextProgressBar::TextProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_font(CreateFontFromSpec(kTextProgressBarFont))
{
    // The control paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Bars start hidden; the dialog shows a row once its state says so.
    hide();
}

void TextProgressBar::SetText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        update();
    }
}

void TextProgressBar::SetColors(const StepColorScheme &scheme)
{
    if (!(scheme == m_colors)) {
        m_colors = scheme;
        update();
    }
}

void TextProgressBar::SetMeasure(uint32_t range, uint32_t position)
{
    if (range != m_range || position != m_position) {
        m_range = range;
        m_position = position;
        update();
    }
}

void TextProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, palette().window());

    painter.setFont(m_font);
    painter.setPen(QColor::fromRgb(m_colors.text));
    const QString shown =
        painter.fontMetrics().elidedText(m_text, Qt::ElideRight, client.width(), 0);
    painter.drawText(client, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);

    // The bar takes the bottom kBarHeight rows, so a widget 22 pixels high gets bar rows 16 to 21.
    const QRect bar(client.left(), client.bottom() + 1 - kBarHeight, client.width(), kBarHeight);
    const int filled = FilledBarWidth(bar.width(), m_position, m_range);
    painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()),
                     QColor::fromRgb(m_colors.filled));
    painter.fillRect(QRect(bar.left() + filled, bar.top(), bar.width() - filled, bar.height()),
                     QColor::fromRgb(m_colors.empty));
    const QColor frame = QColor::fromRgb(m_colors.frame);
    // The one-pixel frame is drawn over the fill on all four edges.
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), frame);
    painter.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), frame);
    painter.fillRect(QRect(bar.right(), bar.top(), 1, bar.height()), frame);
    painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), frame);
}

} // namespace mirsand
