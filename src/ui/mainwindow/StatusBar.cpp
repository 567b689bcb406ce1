/*
 * Paints every status part itself, into rectangles derived from the layout's edges, rather than
 * through child widgets. Records change only through SetPart, which repaints just the changed
 * part's rectangle, and paintEvent draws only the parts that meet the dirty area. The router gives
 * the log link its enabled state and receives the actions of clicked parts. The session part
 * animates on a timer whose interval comes from SessionFrameInterval. Pictures are loaded once per
 * image set and index, at the widget's device pixel ratio.
 */
#include "ui/mainwindow/StatusBar.h"

#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace mirsand {
namespace {

constexpr int kImageSize = 16;
constexpr qreal kStatusPointSize = 8.0;

QString PictureName(StatusImages images, int index)
{
    switch (images) {
    case StatusImages::None:
        break;
    case StatusImages::Security:
        return QString(":/pictures/status-security-%1.svg").arg(index);
    case StatusImages::LogLink:
        return QString(":/pictures/status-log-%1.svg").arg(index);
    case StatusImages::SessionsClosed:
        return ":/pictures/status-sessions-closed.svg";
    case StatusImages::SessionsIdle:
        return QString(":/pictures/status-sessions-idle-%1.svg").arg(index);
    case StatusImages::SessionInUse:
        return QString(":/pictures/status-sessions-busy-%1.svg").arg(index);
    }
    // StatusImages::None, or any unlisted value, gives an empty path, which yields a null pixmap.
    return {};
}

Qt::Alignment ToQtAlignment(StatusAlign align)
{
    switch (align) {
    case StatusAlign::Left:
        return Qt::AlignLeft;
    case StatusAlign::Centre:
        return Qt::AlignHCenter;
    case StatusAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

} // namespace

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName("statusBar");
    setSizeGripEnabled(true);
    // The main window's client area is the darker grey; the bar keeps the window colour.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    // The parts have fixed widths made for a compact status font; a larger application font
    // would cut the zone text ("Fixed: GMT+02:00-00:30") short.
    QFont small = font();
    if (small.pointSizeF() > kStatusPointSize) {
        small.setPointSizeF(kStatusPointSize);
        setFont(small);
    }
    // Edges for width 0 give PartRect and PartAt something to read before Create or the first
    // resize.
    m_edges = mirsand::LayoutParts(0, kBorders);
    connect(&m_timer, &QTimer::timeout, this, &StatusBar::OnTimer);
}

StatusBar::~StatusBar()
{
    if (m_router) {
        m_router->RemoveListener(this);
    }
}

void StatusBar::Create(std::shared_ptr<CommandRouter> router)
{
    m_router = std::move(router);
    // Layout comes before registering, so the log and session parts set next already have their
    // rectangles.
    LayoutParts();
    m_router->AddListener(this);
    UpdateEnabled();
    // Reapplies the current state so that its animation timer starts.
    SetSessionState(m_sessionState);
}

void StatusBar::ShowServerInfo(const ServerTimeInfo *info)
{
    const std::array<StatusPart, 7> parts = ServerInfoParts(info);
    for (int part = 0; part < int(parts.size()); ++part) {
        SetPart(part, parts[part]);
    }
}

void StatusBar::SetSessionState(int state)
{
    m_sessionState = state;
    // The frame restarts at 0 even when the state is unchanged, so a repeated call restarts the
    // animation.
    m_frame = 0;
    SetPart(kSessionPart, SessionPart(state, 0));
    const int interval = SessionFrameInterval(state);
    if (interval > 0) {
        m_timer.start(interval);
    } else {
        m_timer.stop();
    }
}

void StatusBar::OnTimer()
{
    // Stops the timer if the current state no longer animates.
    if (SessionFrameInterval(m_sessionState) == 0) {
        m_timer.stop();
        return;
    }
    m_frame = NextSessionFrame(m_sessionState, m_frame);
    SetPart(kSessionPart, SessionPart(m_sessionState, m_frame));
}

void StatusBar::UpdateEnabled()
{
    // Without a router, as before Create, the log link is shown disabled.
    const bool enabled = m_router && m_router->IsEnabled(ActionId::ShowServerLog);
    SetPart(kLogLinkPart, LogLinkPart(enabled));
}

void StatusBar::SetPart(int part, StatusPart record)
{
    // An equal record causes no repaint, so showing the same server information again is free.
    if (m_parts.at(part) == record) {
        return;
    }
    m_parts[part] = std::move(record);
    update(PartRect(part));
}

QRect StatusBar::PartRect(int part) const
{
    // Part 0 starts at the horizontal border, and each later part starts one spacing past the
    // previous part's edge. The two-point QRect is inclusive, hence the -1 on the right and
    // bottom.
    const int left = part == 0 ? kBorders.horizontal : m_edges.at(part - 1) + kBorders.spacing;
    return QRect(QPoint(left, kBorders.vertical),
                 QPoint(m_edges.at(part) - 1, height() - 1 - kBorders.vertical));
}

int StatusBar::PartAt(const QPoint &point) const
{
    // A point in the spacing between parts belongs to none of them and gives -1.
    for (int part = 0; part < kStatusPartCount; ++part) {
        if (PartRect(part).contains(point)) {
            return part;
        }
    }
    return -1;
}

void StatusBar::LayoutParts()
{
    m_edges = mirsand::LayoutParts(width(), kBorders);
    update();
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    LayoutParts();
}

bool StatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int part = PartAt(help->pos());
        // Passing the part's rectangle makes Qt hide the tooltip once the cursor leaves that part.
        if (part >= 0 && !m_parts[part].tooltip.empty()) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(m_parts[part].tooltip),
                               this, PartRect(part));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QStatusBar::event(event);
}

void StatusBar::paintEvent(QPaintEvent *event)
{
    // The base class paints the background and the size grip first, and the parts are drawn over
    // them.
    QStatusBar::paintEvent(event);
    QPainter painter(this);
    for (int part = 0; part < kStatusPartCount; ++part) {
        if (event->rect().intersects(PartRect(part))) {
            DrawPart(painter, part);
        }
    }
}

void StatusBar::DrawPart(QPainter &painter, int part)
{
    const StatusPart &record = m_parts[part];
    // Trimming the spacing on the right keeps text and pictures off the next part.
    const QRect rect = PartRect(part).adjusted(0, 0, -kBorders.spacing, 0);
    switch (record.kind) {
    case StatusPart::Kind::Empty:
        break;
    case StatusPart::Kind::Text: {
        painter.setPen(QColor::fromRgb(record.colour));
        const QString text = painter.fontMetrics().elidedText(QString::fromStdString(record.text),
                                                              Qt::ElideRight, rect.width());
        painter.drawText(rect, ToQtAlignment(record.align) | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        break;
    }
    // Centred, e.g. in a 30-pixel-wide rectangle the 16-pixel picture starts at left + (30 - 16) /
    // 2 = left + 7.
    case StatusPart::Kind::Icon: {
        const QPixmap &image = Image(record.images, record.image);
        const QPoint topLeft(rect.left() + (rect.width() - kImageSize) / 2,
                             rect.top() + (rect.height() - kImageSize) / 2);
        painter.drawPixmap(topLeft, image);
        break;
    }
    }
}

const QPixmap &StatusBar::Image(StatusImages images, int index)
{
    const auto key = std::make_pair(images, index);
    auto found = m_images.find(key);
    // The returned reference stays valid, because std::map nodes do not move on later inserts.
    if (found == m_images.end()) {
        found = m_images
                    .emplace(key, QIcon(PictureName(images, index))
                                      .pixmap(QSize(kImageSize, kImageSize), devicePixelRatioF()))
                    .first;
    }
    return found->second;
}

void StatusBar::mousePressEvent(QMouseEvent *event)
{
    // Only a left press is remembered; any other button clears the pressed part.
    m_pressedPart = event->button() == Qt::LeftButton ? PartAt(event->position().toPoint()) : -1;
    QStatusBar::mousePressEvent(event);
}

void StatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    const int part = event->button() == Qt::LeftButton ? PartAt(event->position().toPoint()) : -1;
    // A click needs both press and release on the same part, so dragging off the part cancels it.
    if (part >= 0 && part == m_pressedPart) {
        OnPartClick(part);
    }
    m_pressedPart = -1;
    QStatusBar::mouseReleaseEvent(event);
}

void StatusBar::OnPartClick(int part)
{
    // Parts without a click action give no action, and nothing is posted before Create.
    if (const auto action = PartClickAction(part); action && m_router) {
        m_router->PostAction(*action);
    }
}

} // namespace mirsand
