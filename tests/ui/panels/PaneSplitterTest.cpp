/*
 * Drives the pane splitter with mouse and key events sent straight to it, then checks the pane
 * geometry that results. Each test builds a SplitterHost: two labels in a 1000×200 splitter with a
 * 2 px bar, 100 px minimum panes and a proportion of 5000. In a live drag the panes follow every
 * move; with live drag off, only a ghost bar moves until the release. Escape undoes a drag, and a
 * double click centres the bar.
 */
#include "support/qt/QtTestSupport.h"

#include "ui/panels/PaneSplitter.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace mirsand::test {

namespace {

// Mouse events sent straight to the host, with the button state of a drag.
void SendMouse(QWidget *widget, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    // Only x varies; y = 10 lies inside the 200 px height.
    const QPoint point(x, 10);
    // The event's own button is none for a move and left otherwise, while `buttons` holds the held
    // state. A move with LeftButton therefore reads as a drag, and a release passes NoButton.
    QMouseEvent event(type, point, widget->mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // sendEvent delivers the event at once, so the geometry can be checked on the next line.
    QApplication::sendEvent(widget, &event);
}

struct SplitterHost
{
    SplitterHost()
    {
        left = new QLabel("Local", &splitter);
        right = new QLabel("Server", &splitter);
        for (QLabel *pane : {left, right}) {
            pane->setAutoFillBackground(true);
            pane->setAlignment(Qt::AlignCenter);
        }
        left->setStyleSheet("background: #dde8ff");
        right->setStyleSheet("background: #e8ffdd");
        splitter.Layout().SetBarWidth(2);
        splitter.Layout().SetMinimumPaneSize(100);
        // With 1000 px and a 2 px bar, 5000 gives the left pane (1000 − 2) / 2 = 499 px and starts
        // the right pane at 501.
        splitter.Layout().SetProportion(5000);
        splitter.SetPanes(left, right);
        splitter.resize(1000, 200);
        splitter.show();
    }

    PaneSplitter splitter;
    QLabel *left = nullptr;
    QLabel *right = nullptr;
};

} // namespace

class PaneSplitterTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void panesFollowTheProportion()
    {
        SplitterHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.splitter));
        QCOMPARE(host.left->geometry(), QRect(0, 0, 499, 200));
        QCOMPARE(host.right->geometry(), QRect(501, 0, 499, 200));
        // The proportion is kept across the resize, so the left pane becomes (2000 − 2) / 2 = 999.
        host.splitter.resize(2000, 200);
        QCOMPARE(host.splitter.Layout().Proportion(), 5000);
        QCOMPARE(host.left->width(), 999);
    }

    void liveDragMovesThePanesAndEscapeRestores()
    {
        SplitterHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.splitter));
        SendMouse(&host.splitter, QEvent::MouseButtonPress, 500, Qt::LeftButton);
        QVERIFY(host.splitter.Dragging());
        // The press at 500 was 1 px into the bar, which starts at 499, so a move to 601 puts the
        // bar at 600.
        SendMouse(&host.splitter, QEvent::MouseMove, 601, Qt::LeftButton);
        QCOMPARE(host.left->width(), 600); // live: the panes follow
        // Each arrow key during a drag moves the bar 10 px: 600 → 610.
        QTest::keyClick(&host.splitter, Qt::Key_Right);
        QCOMPARE(host.left->width(), 610);
        QTest::keyClick(&host.splitter, Qt::Key_Escape);
        QVERIFY(!host.splitter.Dragging());
        QCOMPARE(host.left->width(), 499);
        QCOMPARE(host.splitter.Layout().Proportion(), 5000);

        SendMouse(&host.splitter, QEvent::MouseButtonPress, 500, Qt::LeftButton);
        SendMouse(&host.splitter, QEvent::MouseMove, 301, Qt::LeftButton);
        SendMouse(&host.splitter, QEvent::MouseButtonRelease, 301, Qt::NoButton);
        QCOMPARE(host.left->width(), 300);
        // The bar now spans 300–301, so this click lands on it.
        QTest::mouseDClick(&host.splitter, Qt::LeftButton, Qt::NoModifier, QPoint(301, 10));
        QCOMPARE(host.left->width(), 499); // centred
    }

    void ghostDragMovesThePanesOnceAtTheEnd()
    {
        SplitterHost host;
        host.splitter.SetLiveDrag(false);
        QVERIFY(QTest::qWaitForWindowExposed(&host.splitter));
        SendMouse(&host.splitter, QEvent::MouseButtonPress, 500, Qt::LeftButton);
        SendMouse(&host.splitter, QEvent::MouseMove, 701, Qt::LeftButton);
        QCOMPARE(host.left->width(), 499); // the panes stay
        QVERIFY(host.splitter.GhostBar());
        QCOMPARE(host.splitter.GhostBar()->geometry(), QRect(700, 0, 2, 200));
        QVERIFY(SaveGrab(&host.splitter, "splitter-ghost-bar"));
        SendMouse(&host.splitter, QEvent::MouseButtonRelease, 701, Qt::NoButton);
        QVERIFY(!host.splitter.GhostBar());
        QCOMPARE(host.left->width(), 700);
        // The right pane starts after the bar at 700 + 2 = 702, leaving 1000 − 702 = 298 px.
        QCOMPARE(host.right->geometry(), QRect(702, 0, 298, 200));
    }

    void dragKeepsTheMinimumPanes()
    {
        SplitterHost host;
        QVERIFY(QTest::qWaitForWindowExposed(&host.splitter));
        // This press hits the bar's first pixel, so the pointer offset is 0.
        SendMouse(&host.splitter, QEvent::MouseButtonPress, 499, Qt::LeftButton);
        SendMouse(&host.splitter, QEvent::MouseMove, 0, Qt::LeftButton);
        QCOMPARE(host.left->width(), 100);
        SendMouse(&host.splitter, QEvent::MouseMove, 999, Qt::LeftButton);
        // The right pane keeps its 100 px minimum, so the left pane can reach at most 1000 − 2 −
        // 100 = 898.
        QCOMPARE(host.left->width(), 898);
        SendMouse(&host.splitter, QEvent::MouseButtonRelease, 999, Qt::NoButton);
    }
};

} // namespace mirsand::test

using mirsand::test::PaneSplitterTest;
MIRSAND_QT_TEST(PaneSplitterTest);

#include "PaneSplitterTest.moc"
