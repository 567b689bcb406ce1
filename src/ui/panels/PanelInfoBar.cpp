/*
 * Shows a panel's message page: a word-wrapped caption, sub-caption lines and a column of
 * InfoBarButtons that post router actions. SetCaption replaces the texts and deletes the old
 * buttons, AddButton appends one, and each of them ends in Layout, which asks LayoutInfoBar for
 * the rectangles and places the buttons. m_focused is the index of the button that holds the
 * focus; SetCaption resets it, the first AddButton sets it, and MoveFocus, SetFocus and a button
 * press move or use it. Keys reach the page through the frame's PreTranslateKey, so the panel's
 * own keys come before Up and Down.
 */
#include "ui/panels/PanelInfoBar.h"

#include "ui/controls/FontSpec.h"
#include "ui/controls/InfoBarButton.h"
#include "ui/controls/PanelActivation.h"
#include "ui/model/panels/PanelColours.h"
#include "ui/model/panels/PanelGeometry.h"
#include "ui/panels/PanelFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirsand {

namespace {

QColor FromColorRef(ColorRef color)
{
    // ColorRef keeps red in the low byte, green in the next and blue in the third: 0x00332211
    // gives red 0x11, green 0x22, blue 0x33.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

PanelInfoBar::PanelInfoBar(std::shared_ptr<CommandRouter> router)
    : m_router(std::move(router))
    , m_captionFont(CreateFontFromSpec(kPanelInfoBarCaptionFont))
    , m_subCaptionFont(CreateFontFromSpec(kPanelInfoBarSubCaptionFont))
{
    setObjectName(QStringLiteral("panelInfoBar"));
    setAttribute(Qt::WA_OpaquePaintEvent); // paintEvent fills the whole page
    setFocusPolicy(Qt::ClickFocus);
    // The page starts hidden; it becomes visible only when the frame makes it the content and
    // calls Show(true).
    hide();
}

PanelInfoBar::~PanelInfoBar() = default;

std::shared_ptr<PanelInfoBar> MakePanelInfoBar(std::shared_ptr<CommandRouter> router)
{
    // MakeSharedChild lets the panel share the page while its parent widget may destroy it first,
    // without a second delete.
    return MakeSharedChild(new PanelInfoBar(std::move(router)));
}

void PanelInfoBar::Create(QWidget *parent)
{
    setParent(parent);
    hide();
}

std::vector<InfoBarButton *> PanelInfoBar::Buttons() const
{
    std::vector<InfoBarButton *> buttons;
    // A button already destroyed leaves a null entry here, since the QPointer has cleared itself.
    for (const auto &button : m_buttons)
        buttons.push_back(button.data());
    return buttons;
}

void PanelInfoBar::SetCaption(const QString &caption, const QString &subCaption)
{
    m_caption = caption;
    m_subCaption = subCaption;
    // Each "\n" part (a path, then the cause of a failure) is a line of its own.
    m_subCaptionLines = subCaption.isEmpty() ? QStringList() : subCaption.split(QLatin1Char('\n'));
    // Resetting the focused index makes the first AddButton of the new message the focused button;
    // deleting through data() is a no-op for a button already gone.
    m_focused = -1;
    for (const auto &button : m_buttons)
        delete button.data();
    m_buttons.clear();
    Layout();
}

void PanelInfoBar::AddButton(const QString &text, int action)
{
    auto *button = new InfoBarButton(text, m_router, action);
    button->Create(this); // enabled by the router's flag, one of its listeners
    button->show();
    m_buttons.emplace_back(button);
    Layout();
    // Layout has already given the new button its rectangle; focus goes to it only when it is the
    // first and the page is active.
    if (m_focused == -1) {
        m_focused = static_cast<int>(m_buttons.size()) - 1;
        if (m_active)
            button->setFocus(Qt::OtherFocusReason);
    }
}

void PanelInfoBar::Layout()
{
    // The caption height is that of the caption word-wrapped to the width InfoBarCaptionWidth
    // gives; an empty caption reserves no height at all.
    const int captionHeight = m_caption.isEmpty()
                                  ? 0
                                  : QFontMetrics(m_captionFont)
                                        .boundingRect(QRect(0, 0, InfoBarCaptionWidth(width()), 0),
                                                      Qt::TextWordWrap, m_caption)
                                        .height();
    const InfoBarLayout layout =
        LayoutInfoBar(width(), height(), captionHeight, static_cast<int>(m_subCaptionLines.size()),
                      static_cast<int>(m_buttons.size()));
    m_captionRect = ToQRect(layout.caption);
    m_subCaptionRect = ToQRect(layout.subCaption);
    m_subCaptionLineRects.clear();
    for (const PanelRect &line : layout.subCaptionLines)
        m_subCaptionLineRects.push_back(ToQRect(line));
    // The button rectangles follow m_buttons by index, as LayoutInfoBar got the same count;
    // destroyed buttons are skipped.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i])
            m_buttons[i]->setGeometry(ToQRect(layout.buttons[i]));
    }
    update();
}

void PanelInfoBar::MoveFocus(int delta)
{
    const int next = MoveInfoBarFocus(m_focused, delta, static_cast<int>(m_buttons.size()));
    // A negative result from MoveInfoBarFocus leaves the focused index and the keyboard focus
    // where they are.
    if (next < 0)
        return;
    m_focused = next;
    if (InfoBarButton *button = m_buttons[static_cast<size_t>(m_focused)])
        button->setFocus(Qt::TabFocusReason);
}

// PanelPart

void PanelInfoBar::Show(bool show)
{
    setVisible(show);
}

void PanelInfoBar::Move(const QRect &rect)
{
    setGeometry(rect);
}

void PanelInfoBar::SetActive(bool active)
{
    m_active = active;
}

void PanelInfoBar::SetFocus()
{
    // The focused button when it still exists, otherwise the page itself, so keys still reach
    // keyPressEvent.
    if (m_focused >= 0 && m_buttons[static_cast<size_t>(m_focused)])
        m_buttons[static_cast<size_t>(m_focused)]->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool PanelInfoBar::PreTranslateKey(int key, Qt::KeyboardModifiers)
{
    if (!m_active)
        return false;
    // Up and Down are consumed while the page is active even when MoveFocus finds nowhere to go.
    if (key == Qt::Key_Up) {
        MoveFocus(-1);
        return true;
    }
    if (key == Qt::Key_Down) {
        MoveFocus(1);
        return true;
    }
    return false;
}

// The page has nothing to scroll, so the wheel is dropped.
void PanelInfoBar::ScrollByWheel(int) {}

// Painting and input

void PanelInfoBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kInfoBarBackground));
    if (!m_caption.isEmpty()) {
        painter.setFont(m_captionFont);
        painter.setPen(FromColorRef(kInfoBarCaptionText));
        painter.drawText(m_captionRect,
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                         m_caption);
    }
    painter.setFont(m_subCaptionFont);
    painter.setPen(FromColorRef(kInfoBarSubCaptionText));
    const QFontMetrics metrics(m_subCaptionFont);
    // Layout made one line rectangle per sub-caption line, so index i pairs a line with its
    // rectangle; each line is cut with an ellipsis at its width.
    for (size_t i = 0; i < m_subCaptionLineRects.size(); ++i) {
        const QRect &line = m_subCaptionLineRects[i];
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(m_subCaptionLines[static_cast<qsizetype>(i)],
                                            Qt::ElideRight, line.width()));
    }
}

void PanelInfoBar::resizeEvent(QResizeEvent *)
{
    Layout();
}

void PanelInfoBar::mousePressEvent(QMouseEvent *event)
{
    RequestPanelActivation(this);
    event->accept();
}

void PanelInfoBar::keyPressEvent(QKeyEvent *event)
{
    // Keys the buttons leave (all but Space and Enter) go to the panel: its F5, then Up and
    // Down here.
    auto *frame = qobject_cast<PanelFrame *>(parentWidget());
    // Through the frame the key meets the virtual PreTranslateKey of the panel first, which then
    // offers it to the content, this page; without a frame parent the page checks it alone.
    // Unconsumed keys go on to the parent widget.
    if (!(frame ? frame->PreTranslateKey(event->key(), event->modifiers())
                : PreTranslateKey(event->key(), event->modifiers())))
        event->ignore();
}

bool PanelInfoBar::event(QEvent *event)
{
    if (event->type() == PanelActivationEvent::EventType()) {
        OnButtonActivated(static_cast<PanelActivationEvent *>(event)->Source());
        return true;
    }
    return QWidget::event(event);
}

// A button was pressed: it becomes the focused one, then the panel is activated.
void PanelInfoBar::OnButtonActivated(QWidget *button)
{
    // A source that matches no button leaves the focused index as it was; the panel is activated
    // either way.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].data() == button)
            m_focused = static_cast<int>(i);
    }
    RequestPanelActivation(this);
}

} // namespace mirsand
