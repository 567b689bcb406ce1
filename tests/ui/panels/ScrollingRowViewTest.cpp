/*
 * Qt tests that drive a ScrollingRowView subclass with wheel, mouse and key input, then check its
 * scroll offset, selected row and recorded callbacks. NumberedRows paints 19-pixel numbered rows
 * and makes the rows in its headers set unselectable. It also records clicks, double clicks and
 * width changes so the slots can assert on them. Wheel sends one synthetic vertical wheel event at
 * a fixed point. Each slot starts from ResetUiTestState, and the fractional-ratio test hands
 * itself to RunTestFunctionScaled with 1.25 when the current ratio is whole.
 */
#include "support/qt/QtTestSupport.h"

#include "support/UiModelDoubles.h"

#include "ui/panels/ScrollingRowView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <set>

namespace mirsand::test {

namespace {

// Every view built here passes this one clock to the base constructor.
NoWaitClock noWait;

// Rows "Row n"; the rows in `headers` cannot be selected.
class NumberedRows : public ScrollingRowView
{
public:
    explicit NumberedRows(int rows)
        : ScrollingRowView(nullptr, noWait)
    {
        SetRowCount(rows);
        // Rows are 19 pixels high, matching PaintRow, and the second value adds 9 pixels to the
        // content height: 30 rows span 30*19+9 = 579 pixels, which the End-key check relies on.
        SetRowMetrics({19, 9});
    }

    std::set<int> headers;
    std::vector<int> clicks;
    std::vector<int> doubleClicks;
    // Counts OnWidthChanged calls; the scroll-bar test only requires at least one.
    int layouts = 0;

protected:
    void OnWidthChanged() override { ++layouts; }
    void PaintBackground(QPainter &painter, int top, int bottom) override
    {
        painter.fillRect(QRect(0, top, ClientWidth(), bottom - top), Qt::white);
    }
    void PaintRow(QPainter &painter, int y, int row) override
    {
        // The selection fill changes colour with HasFocusLook, so focus state shows up in grabbed
        // images.
        if (row == SelectedRow())
            painter.fillRect(QRect(0, y, ClientWidth(), 19),
                             HasFocusLook() ? QColor(0x55, 0x77, 0xFF) : QColor(0xAA, 0xBB, 0xFF));
        painter.setPen(headers.count(row) ? Qt::darkGray : Qt::black);
        painter.drawText(QRect(4, y, ClientWidth() - 8, 19), Qt::AlignVCenter,
                         QString("Row %1").arg(row));
    }
    // Header rows refuse selection, so both clicks and arrow keys skip them.
    bool IsRowSelectable(int row) const override { return !headers.count(row); }
    void OnRowClick(int row, int, int) override { clicks.push_back(row); }
    void OnRowDoubleClick(int row, int, int) override { doubleClicks.push_back(row); }
};

void Wheel(QWidget *widget, int delta)
{
    const QPointF point(20, 20);
    // A delta of 120 is one notch, and negative values scroll down. The point (20,20) lies inside
    // the client area, which is where the wheel is handled.
    QWheelEvent event(point, widget->mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class ScrollingRowViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    // At a pixel ratio that is not whole (1.25) the rows lie at fractions of a device pixel:
    // after animated scrolling the list shows exactly what a full repaint shows.
    void scrolledRowsAtAFractionalRatioEqualAFullRepaint()
    {
        if (IsWholeRatio(qApp->devicePixelRatio())) {
            QVERIFY(RunTestFunctionScaled(
                "ScrollingRowViewTest", "scrolledRowsAtAFractionalRatioEqualAFullRepaint", "1.25"));
            return;
        }
        NumberedRows view(200);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.devicePixelRatioF(), 1.25);
        // Eight notches move 8*19 = 152 pixels, then the animated ScrollTo adds 95 more, so rows
        // land at fractional device-pixel positions.
        for (int notch = 0; notch < 8; ++notch)
            Wheel(&view, -120);
        view.ScrollTo(view.Scroll() + 95, true);
        QVERIFY(view.Scroll() > 0);
        QCoreApplication::processEvents();
        const QImage scrolled = view.grab().toImage();
        // Covers all 200*19 = 3800 pixels of rows, so the second grab is a full repaint to compare
        // against the scrolled image.
        view.RepaintRows(0, 200 * 19);
        QCOMPARE(view.grab().toImage(), scrolled);
    }

    void scrollBarOnlyForALongListAndAWheelNotchIsARow()
    {
        NumberedRows shortList(3);
        shortList.resize(200, 95);
        shortList.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortList));
        QVERIFY(!shortList.VerticalScrollBar()->isVisible());

        NumberedRows rows(30);
        rows.resize(200, 95);
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        QVERIFY(rows.VerticalScrollBar()->isVisible());
        Wheel(&rows, -120);
        QCOMPARE(rows.Scroll(), 19);
        // Two notches up from 19 would reach -19, and the result is 0.
        Wheel(&rows, 240);
        QCOMPARE(rows.Scroll(), 0);
        // Over the scroll bar, outside the client area, the wheel scrolls nothing.
        Wheel(rows.VerticalScrollBar(), -120);
        QCOMPARE(rows.Scroll(), 0);
        QVERIFY(rows.layouts >= 1);
    }

    void clicksAndKeysSelectOnlySelectableRows()
    {
        NumberedRows rows(30);
        rows.headers = {0, 5};
        rows.resize(200, 95);
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        // y=25 lies in row 1, which spans 19 to 37.
        QTest::mouseClick(&rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 25)); // row 1
        QCOMPARE(rows.SelectedRow(), 1);
        QCOMPARE(rows.clicks, std::vector<int>{1});
        QTest::mouseClick(&rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5)); // a header
        QCOMPARE(rows.SelectedRow(), -1);
        QTest::keyClick(&rows, Qt::Key_Down); // no selection: the first selectable
        QCOMPARE(rows.SelectedRow(), 1);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&rows, Qt::Key_Down);
        QCOMPARE(rows.SelectedRow(), 6); // 2, 3, 4, then past the header at 5
        QVERIFY(SaveGrab(&rows, "scrolling-row-view"));
        QTest::keyClick(&rows, Qt::Key_End);
        QCOMPARE(rows.SelectedRow(), 29);
        // The last row's bottom meets the view's bottom: 579 - 95 = 484.
        QCOMPARE(rows.Scroll(), 30 * 19 + 9 - 95);
        QTest::keyClick(&rows, Qt::Key_Home);
        // Row 0 is a header, so Home lands on row 1.
        QCOMPARE(rows.SelectedRow(), 1);
        QCOMPARE(rows.Scroll(), 0);
    }

    void clickBelowTheLastRowClearsTheSelection()
    {
        NumberedRows rows(2);
        rows.resize(200, 95);
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        QTest::mouseClick(&rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QCOMPARE(rows.SelectedRow(), 0);
        // y=80 is below both rows, whose content ends at 2*19+9 = 47.
        QTest::mouseClick(&rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 80));
        QCOMPARE(rows.SelectedRow(), -1);
        QTest::mouseDClick(&rows, Qt::LeftButton, Qt::NoModifier, QPoint(10, 25));
        QCOMPARE(rows.doubleClicks, std::vector<int>{1});
    }
};

} // namespace mirsand::test

using mirsand::test::ScrollingRowViewTest;
MIRSAND_QT_TEST(ScrollingRowViewTest);

#include "ScrollingRowViewTest.moc"
