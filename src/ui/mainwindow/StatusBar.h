#pragma once

// The main window's status bar: ten parts painted by one widget from the records of
// ui/model/mainwindow/StatusParts.h. Tooltips are answered by part rectangle; a click on the
// security, time-zone hint or log part posts its action to the router (which runs it only
// while enabled); the session indicator animates on a timer and repaints its part alone.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/mainwindow/StatusParts.h"

#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include <array>
#include <map>
#include <memory>

namespace mirsand {

class StatusBar final : public QStatusBar, public ActionStateListener
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    // Keeps the router, registers as its listener, shows the log link and session state 0.
    void Create(std::shared_ptr<CommandRouter> router);

    // Parts 0 to 6 for the server information, or empty without it.
    void ShowServerInfo(const ServerTimeInfo *info);
    // Shows the session state (0, 1 or 2) from its first frame and (re)starts the animation.
    void SetSessionState(int state);
    int SessionState() const { return m_sessionState; }
    int SessionFrame() const { return m_frame; }
    bool IsAnimating() const { return m_timer.isActive(); }

    void UpdateEnabled() override;

    const StatusPart &Part(int part) const { return m_parts.at(part); }
    QRect PartRect(int part) const;
    // The part under a point of the widget; -1 for none.
    int PartAt(const QPoint &point) const;

    // The borders the layout leaves around and between the parts.
    static constexpr StatusBorders kBorders{0, 2, 2};

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetPart(int part, StatusPart record);
    void LayoutParts();
    void DrawPart(QPainter &painter, int part);
    void OnPartClick(int part);
    void OnTimer();
    const QPixmap &Image(StatusImages images, int index);

    std::shared_ptr<CommandRouter> m_router;
    std::array<StatusPart, kStatusPartCount> m_parts;
    std::vector<int> m_edges;
    int m_sessionState = 0;
    int m_frame = 0;
    int m_pressedPart = -1;
    QTimer m_timer;
    std::map<std::pair<StatusImages, int>, QPixmap> m_images;
};

} // namespace mirsand
