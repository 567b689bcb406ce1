/*
 * Tests the status bar on its own, against a fresh command router. `init` builds the router from
 * the main command ids, adds an `OwnsActions` handler, and creates an 800x24 `StatusBar` bound to
 * that router. The tests click part rectangles, change which actions the handler owns, feed server
 * information and session states, and compare `Part(i)` with the values built by the model
 * functions. Tooltips are read by sending a `QHelpEvent`, and `PaintRecorder` collects paint
 * regions to show that a change repaints only its own part.
 */
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "support/UiModelDoubles.h"

#include "ui/commands/CommandRouting.h"
#include "ui/mainwindow/StatusBar.h"
#include "ui/model/mainwindow/StatusParts.h"

#include "engine/server/ServerTimeInfo.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QTest>
#include <QToolTip>

#include <array>
#include <functional>

namespace mirsand::test {
namespace {

// Asks the bar for the tooltip at the point; the tooltip shown, or empty when the bar
// declined.
QString TooltipAt(StatusBar &bar, const QPoint &point)
{
    // Clears any earlier tooltip, so the text read below can only come from this event.
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, point, bar.mapToGlobal(point));
    QApplication::sendEvent(&bar, &event);
    // A declined event gives an empty string whatever tooltip may still be showing.
    if (!event.isAccepted()) {
        return QString();
    }
    return QToolTip::text();
}

// Builds server information from the flags in parameter order. The system string is fixed and the
// zone is always marked detectable.
std::shared_ptr<ServerTimeInfo> Info(bool secure, bool auth, bool zoneKnown, bool zoneAuto,
                                     int zone, int correction, bool mlst, uint32_t facts, bool mdtm,
                                     bool utf8)
{
    auto info = MakeServerTimeInfo();
    info->serverInfo.system = "UNIX Type: L8";
    info->secure = secure;
    info->serverInfo.features.auth = auth;
    info->zoneKnown = zoneKnown;
    info->zoneAuto = zoneAuto;
    info->zoneDetectable = true;
    info->zoneOffset = zone;
    info->timeCorrection = correction;
    info->serverInfo.features.mlst = mlst;
    info->serverInfo.features.mlstFacts = facts;
    info->serverInfo.features.mdtm = mdtm;
    info->serverInfo.features.utf8 = utf8;
    return info;
}

// The regions of the paint events a widget receives.
class PaintRecorder final : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }

    // Returns false, so the paint still reaches the widget; the filter only watches.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions are added together, so several paint events build up into one union.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

    QRegion painted;
};

} // namespace

class StatusBarTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ResetUiTestState();
        // A new router for each test, so no states or handlers carry over from the last one.
        m_router = MakeCommandRouter(MainCommandIds());
        m_handler = std::make_unique<OwnsActions>();
        m_router->AddHandler(m_handler.get());
        m_bar = std::make_unique<StatusBar>();
        m_bar->resize(800, 24);
        m_bar->Create(m_router);
        m_bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    }

    void cleanup()
    {
        // The bar goes first, then the handler leaves the router; the router itself is replaced in
        // the next `init`.
        m_bar.reset();
        m_router->RemoveHandler(m_handler.get());
    }

    void buttonPartsPostTheirActionsOnlyWhileEnabled()
    {
        // With nothing owned, every click posts an action but none runs.
        for (int part = 0; part < kStatusPartCount; ++part) {
            QTest::mouseClick(m_bar.get(), Qt::LeftButton, {}, m_bar->PartRect(part).center());
        }
        QVERIFY(FlushPostedEvents());
        QVERIFY(m_handler->executed.empty()); // posted, but nothing enabled

        m_handler->owned = {26, 34, 37};
        m_router->UpdateStates();
        for (int part = 0; part < kStatusPartCount; ++part) {
            QTest::mouseClick(m_bar.get(), Qt::LeftButton, {}, m_bar->PartRect(part).center());
        }
        // Owning 26, 34 and 37 makes those parts clickable. The clicks run in part order, so the
        // parts posting 34 and 37 lie left of the one posting 26.
        QTRY_COMPARE(m_handler->executed, (std::vector<int>{34, 37, 26}));
    }

    void partsFollowTheWidthAfterAResize_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1200") << 1200;
        QTest::newRow("800") << 800;
        QTest::newRow("500") << 500;
    }
    void partsFollowTheWidthAfterAResize()
    {
        QFETCH(int, width);
        m_bar->resize(width, 24);
        QCOMPARE(m_bar->width(), width);
        const StatusBorders borders = StatusBar::kBorders;
        // Part 0 starts at `borders.horizontal`, and each later part starts `spacing` past the
        // previous edge. Every part ends one pixel before its own edge, since an edge is the first
        // pixel outside the part.
        const std::vector<int> edges = LayoutParts(width, borders);
        for (int part = 0; part < kStatusPartCount; ++part) {
            const QRect rect = m_bar->PartRect(part);
            QCOMPARE(rect.left(),
                     part == 0 ? borders.horizontal : edges[size_t(part) - 1] + borders.spacing);
            QCOMPARE(rect.right(), edges[size_t(part)] - 1);
        }
    }

    void logLinkFollowsItsAction()
    {
        QCOMPARE(m_bar->Part(kLogLinkPart), LogLinkPart(false));
        // The log link part follows whether action 26 is enabled.
        m_handler->owned = {26};
        m_router->UpdateStates();
        QCOMPARE(m_bar->Part(kLogLinkPart), LogLinkPart(true));
        QVERIFY(SaveGrab(m_bar.get(), "status-log-link-active"));
    }

    void tooltipsByPartAndNoneOnAnEmptyPart()
    {
        // No server information: parts 0 to 6 are empty and say nothing.
        for (int part = 0; part <= kUtf8Part; ++part) {
            QCOMPARE(TooltipAt(*m_bar, m_bar->PartRect(part).center()), QString());
        }
        QCOMPARE(TooltipAt(*m_bar, m_bar->PartRect(kSessionPart).center()),
                 QString("All FTP sessions are closed"));

        // Unsecure, with an automatic zone: the security tooltip says unsecure and the zone hint
        // part stays empty.
        const auto info = Info(false, false, true, true, 60, 0, true, 7, true, true);
        m_bar->ShowServerInfo(info.get());
        QCOMPARE(TooltipAt(*m_bar, m_bar->PartRect(kZonePart).center()),
                 QString("FTP server time zone and time correction"));
        QCOMPARE(TooltipAt(*m_bar, m_bar->PartRect(kSecurityPart).center()),
                 QString("Unsecure connection is used"));
        // Automatic zone: the hint part is empty and has no tooltip.
        QCOMPARE(TooltipAt(*m_bar, m_bar->PartRect(kZoneHintPart).center()), QString());
        // Between two parts, nothing.
        const QPoint gap(m_bar->PartRect(kZonePart).right() + 1, m_bar->height() / 2);
        QCOMPARE(m_bar->PartAt(gap), -1);
        QCOMPARE(TooltipAt(*m_bar, gap), QString());
    }

    void sessionIndicatorAnimatesAndStopsAtOnce()
    {
        m_bar->SetSessionState(2);
        QVERIFY(m_bar->IsAnimating());
        QCOMPARE(m_bar->Part(kSessionPart), SessionPart(2, 0));
        // Each frame step has a 1000 ms limit; the frame goes 0, 1 and back to 0.
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->SessionFrame(), 1, 1000);
        QCOMPARE(m_bar->Part(kSessionPart), SessionPart(2, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->SessionFrame(), 0, 1000); // two frames, then again
        // Going to state 0 stops the timer and shows frame 0 at once.
        m_bar->SetSessionState(0);
        QVERIFY(!m_bar->IsAnimating());
        QCOMPARE(m_bar->Part(kSessionPart), SessionPart(0, 0));
        // Only the animation's timer moves the frames: one as long, started now, fires after
        // any frame that was still due.
        QVERIFY(RunTimersStartedBefore(SessionFrameInterval(2)));
        QCOMPARE(m_bar->Part(kSessionPart), SessionPart(0, 0));
    }

    // A change of one part repaints that part's rectangle and nothing else of the bar: the
    // zone text, the log link, a frame of the busy animation.
    void aChangedPartRepaintsOnlyItsRectangle()
    {
        // The two infos differ only in the zone, 60 against 120, so switching between them changes
        // the zone part alone.
        const auto fixedZone = Info(true, true, true, false, 60, 0, true, 7, true, true);
        const auto otherZone = Info(true, true, true, false, 120, 0, true, 7, true, true);
        m_bar->ShowServerInfo(fixedZone.get());
        const std::function<void()> nothing = [] {};
        const struct
        {
            const char *what;
            int part;
            std::function<void()> before; // not recorded
            std::function<void()> change;
        } changes[] = {
            {"zone text", kZonePart, nothing, [&] { m_bar->ShowServerInfo(otherZone.get()); }},
            {"log link", kLogLinkPart, nothing,
             [&] {
                 m_handler->owned = {26};
                 m_router->UpdateStates();
             }},
            // The only part that changes on its own: the other cases run without the timer.
            {"animation frame", kSessionPart, [&] { m_bar->SetSessionState(2); },
             [&] {
                 const int frame = m_bar->SessionFrame();
                 QVERIFY(QTest::qWaitFor([&] { return m_bar->SessionFrame() != frame; }, 2000));
             }},
        };
        // For each case: run `before`, flush pending paints, snapshot every part, attach a fresh
        // recorder, then make the change. Exactly the named part must differ, some paint must
        // arrive, and that paint must lie within the named part's rectangle.
        for (const auto &change : changes) {
            change.before();
            // Whatever was pending is painted first; the change is then the only news.
            QCoreApplication::processEvents();
            std::array<StatusPart, kStatusPartCount> parts;
            for (int part = 0; part < kStatusPartCount; ++part)
                parts[size_t(part)] = m_bar->Part(part);
            // Created after the flush, so paints that were already pending are not counted.
            PaintRecorder recorder(m_bar.get());
            change.change();
            for (int part = 0; part < kStatusPartCount; ++part)
                QVERIFY2((m_bar->Part(part) == parts[size_t(part)]) == (part != change.part),
                         change.what);
            QVERIFY2(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 2000),
                     change.what);
            // The bounding rectangle of everything painted must fit inside the part, which also
            // covers paints made up of several regions.
            QVERIFY2(
                QRegion(m_bar->PartRect(change.part)).contains(recorder.painted.boundingRect()),
                change.what);
        }
        // Stops the animation started by the last case, so its timer does not keep running.
        m_bar->SetSessionState(0);
    }

    void everyStateAsSeen()
    {
        struct Shown
        {
            const char *name;
            std::shared_ptr<ServerTimeInfo> info;
        };
        const Shown states[] = {
            {"secure-auto-zone", Info(true, true, true, true, 60, 0, true, 7, true, true)},
            {"secure-possible-fixed-zone-correction",
             Info(false, true, true, false, 120, -30, true, 3, false, false)},
            {"unsecure-zone-unknown",
             Info(false, false, false, false, 0, 0, false, 0, true, false)},
        };
        for (const Shown &state : states) {
            // Each server state is shown in turn and grabbed; then `nullptr` shows the bar with no
            // server.
            m_bar->ShowServerInfo(state.info.get());
            QVERIFY(SaveGrab(m_bar.get(), QString("status-") + state.name));
        }
        m_bar->ShowServerInfo(nullptr);
        QVERIFY(SaveGrab(m_bar.get(), "status-no-server"));

        for (int state = 0; state < 3; ++state) {
            m_bar->SetSessionState(state);
            // The number of frames comes from the state's images. Each frame is waited for in
            // turn, as the animation timer reaches it, and then grabbed; a state with one frame is
            // grabbed at frame 0.
            const int frames = StatusImageCount(SessionPart(state, 0).images);
            for (int frame = 0; frame < frames; ++frame) {
                QTRY_COMPARE_WITH_TIMEOUT(m_bar->SessionFrame(), frame, 2000);
                QVERIFY(SaveGrab(m_bar.get(),
                                 QString("status-session-%1-frame-%2").arg(state).arg(frame)));
            }
        }
        // Leaves the bar in state 0 with no animation running.
        m_bar->SetSessionState(0);
    }

private:
    // Shared with the bar, which is given it in `Create`.
    std::shared_ptr<CommandRouter> m_router;
    // The handler whose `owned` list decides which actions are enabled, and whose `executed` list
    // records the actions that ran.
    std::unique_ptr<OwnsActions> m_handler;
    std::unique_ptr<StatusBar> m_bar;
};

} // namespace mirsand::test

using mirsand::test::StatusBarTest;
MIRSAND_QT_TEST(StatusBarTest);

#include "StatusBarTest.moc"
