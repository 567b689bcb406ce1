// The two panel trees over one model and controller, driven with real input events: shared
// selection and scrolling, the highlight of the active panel, the scroll bar of the rightmost
// tree, the wheel, the expander, the keys of each side, the context menus and the columns.

#include "support/qt/QtTestSupport.h"

#include "PanelTestHost.h"
#include "engine/common/KeywordTables.h"
#include "engine/settings/ProgramSettings.h"
#include "ui/controls/FontSpec.h"
#include "ui/model/commands/BusyMark.h"
#include "ui/model/panels/PanelTexts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace mirsand::test {

namespace {

void Wheel(QWidget *widget, int delta)
{
    const QPointF point(20, 20);
    QWheelEvent event(point, widget->mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

QColor PixelAt(QWidget *widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

int RowCenter(int row)
{
    return row * kRowHeight + kRowHeight / 2;
}

// The last visible row with that local (else server) name (a file after a directory of the
// same name); -1 when none.
int RowNamed(const TreeRowModel &model, const std::string &name)
{
    int found = -1;
    for (int i = 0; i < model.RowCount(); ++i) {
        const ModelNode &node = *model.RowAt(i)->GetNode();
        if ((node.localName.empty() ? node.serverName : node.localName) == name)
            found = i;
    }
    return found;
}

// Whether a pixel of exactly that colour lies in the row between x0 and x1.
bool RowHasColour(const QImage &image, int row, int x0, int x1, QColor colour)
{
    for (int y = row * kRowHeight; y < row * kRowHeight + kRowHeight - 1; ++y)
        for (int x = x0; x < std::min(x1, image.width()); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Every kind of row: colours by action and presence, sync modes own and inherited, an
// excluded file, rename-rule errors, a renamed and a shadowed file, server-only items, server
// directories that cannot be entered or are not listed yet, a link conflict, a name that is not
// UTF-8 and one with a line break.
TreeBuilder EveryKindOfRow()
{
    TreeBuilder tree;
    tree.renameRules = {
        {"*.e1", ""}, {"*.e3", ".."}, {"*.e4", "sub"}, {"*.dup", "same.dup"}, {"*.htm", "*.html"}};
    tree.excludePatterns = {"*.tmp"};
    tree.LocalFile("same.txt", 5, Seconds(1));
    tree.ServerFile("same.txt", 5, Seconds(1));
    tree.LocalFile("changed.txt", 6, Seconds(90000));
    tree.ServerFile("changed.txt", 5, Seconds(1));
    tree.LocalFile("new.txt", 7, Seconds(2));
    tree.ServerFile("old.txt", 8, Seconds(3));
    tree.LocalFile("skip.tmp");
    tree.LocalFile("x.htm");
    tree.LocalFile("x.html");
    tree.ServerFile("x.htm");
    tree.LocalFile("big.iso", 123456789012ull, Seconds(1700000000));
    tree.LocalFile("name-\xff\xfe.txt");
    tree.LocalFile("line\nbreak.txt");
    tree.LocalFile("link.txt");
    tree.ServerLink("link.txt");
    tree.LocalFile("rules/bad.e1");
    tree.LocalFile("rules/bad.e3");
    tree.LocalFile("rules/bad.e4");
    tree.LocalDirectory("rules/sub");
    tree.ServerDirectory("rules/sub");
    tree.LocalFile("rules/a.dup");
    tree.LocalFile("rules/b.dup");
    tree.ServerDirectory("rules");
    tree.LocalFile("merge/inside.txt");
    tree.syncProperties.SetDirectoryMode("merge", SyncMode::Merge);
    tree.LocalFile("nosync/kept.txt");
    tree.syncProperties.SetDirectoryMode("nosync", SyncMode::NoSync);
    tree.LocalDirectory("outer/locked");
    auto locked = tree.ServerDirectory("outer/locked");
    locked->notAccessible = true;
    locked->listed = false;
    tree.LocalDirectory("later");
    tree.ServerDirectory("later")->listed = false;
    return tree;
}

// The regions of the paint events a widget receives.
class PaintRecorder final : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }

    // The painted pixels inside a rectangle, counted once per paint event.
    long long AreaIn(const QRect &rect) const
    {
        long long area = 0;
        for (const QRegion &region : regions)
            for (const QRect &part : region.intersected(rect))
                area += static_cast<long long>(part.width()) * part.height();
        return area;
    }

    std::vector<QRegion> regions;
};

// What the window shows of a part of a widget (its backing store) next to what the widget
// paints there now: equal unless pixels were left stale or moved wrongly. (Painting the widget
// again sends it a paint event.)
bool WindowShowsWhatTheWidgetPaints(QWidget *widget, QRect part = QRect())
{
    if (part.isNull())
        part = widget->rect();
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, part.topLeft());
    const QImage shown =
        window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), part.width(), part.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage painted = widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == painted;
}

void ExpandAll(TreeRowModel &model)
{
    for (int i = 0; i < model.RowCount(); ++i) {
        const auto &row = model.RowAt(i);
        if (row->IsDirectory() && !static_cast<const DirectoryRow &>(*row).expanded &&
            TreeRowModel::HasVisibleChildren(*row))
            model.ToggleExpand(i);
    }
}

} // namespace

class PanelTreeViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void paintsEveryKindOfRowInItsColour()
    {
        TreeBuilder tree = EveryKindOfRow();
        PanelHost host(tree, 1100, 640);
        ExpandAll(*host.model);
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.model->SetSelected(RowNamed(*host.model, "same.txt"));
        host.controller->RepaintViews();
        const QImage local = host.local->Tree()->grab().toImage();
        const QImage server = host.server->Tree()->grab().toImage();
        const int textFrom = 16 + 12 + 18; // after the expander, the sync icon and the icon
        const struct
        {
            const char *name;
            bool serverSide;
            QColor colour;
        } cases[] = {
            {"changed.txt", true, QColor(0x00, 0x00, 0xFF)}, // upload: blue
            {"new.txt", true, QColor(0x00, 0x99, 0x00)},     // create: green
            {"old.txt", true, QColor(0xBB, 0x00, 0x00)},     // delete: dark red
            {"old.txt", false, QColor(0x77, 0x77, 0x77)},    // missing here: grey
            {"new.txt", false, QColor(0x00, 0x00, 0x00)},    // present: black
            {"link.txt", true, QColor(0xBB, 0x00, 0x00)},    // conflict: an error row
            {"bad.e1", true, QColor(0xBB, 0x00, 0x00)},      // rule error
        };
        for (const auto &c : cases) {
            const int row = RowNamed(*host.model, c.name);
            QVERIFY2(row >= 0, c.name);
            QVERIFY2(RowHasColour(c.serverSide ? server : local,
                                  row - host.controller->Scroll() / kRowHeight, textFrom, 330,
                                  c.colour),
                     c.name);
        }
        // The server-only name of a renamed file is blank in the local tree, the shadowed local
        // file in the server tree; both keep their row and its line.
        auto rowIsBlank = [](const QImage &image, int row) {
            for (int y = row * kRowHeight; y < row * kRowHeight + kRowHeight - 1; ++y)
                for (int x = 0; x < image.width() - 20; ++x)
                    if (image.pixelColor(x, y) != QColor(Qt::white))
                        return false;
            return image.pixelColor(5, row * kRowHeight + kRowHeight - 1) ==
                   QColor(0xEE, 0xEE, 0xEE);
        };
        const int serverOnly = RowNamed(*host.model, "x.htm");
        const int shadowed = RowNamed(*host.model, "x.html");
        QVERIFY(rowIsBlank(local, serverOnly));
        QVERIFY(!rowIsBlank(server, serverOnly));
        QVERIFY(rowIsBlank(server, shadowed));
        QVERIFY(!rowIsBlank(local, shadowed));
        QVERIFY(SaveGrab(&host.window, "panels-every-kind-of-row"));
    }

    void theFourContextMenus()
    {
        PanelHost host(2);
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        int shown = 0;
        for (DirectoryPanel *panel : {static_cast<DirectoryPanel *>(host.local),
                                      static_cast<DirectoryPanel *>(host.server)}) {
            panel->Tree()->SetMenuRunner([&](QMenu &menu, const QPoint &) {
                menu.adjustSize();
                const QString name = QString("panel-menu-%1-%2")
                                         .arg(panel == host.local ? "local" : "server")
                                         .arg(host.model->SelectedIndex() < 0 ? "short" : "full");
                if (SaveGrab(&menu, name))
                    ++shown;
                return nullptr;
            });
            QTest::mouseClick(panel->Tree().get(), Qt::RightButton, Qt::NoModifier,
                              QPoint(100, RowCenter(1)));
            QTest::mouseClick(panel->Tree().get(), Qt::RightButton, Qt::NoModifier,
                              QPoint(100, 300));
        }
        QCOMPARE(shown, 4);
    }

    void bothTreesShowOneSelectionDarkerInTheActivePanel()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        PanelTreeView *server = host.server->Tree().get();
        // A press in the server tree selects there and makes the server panel the active one.
        QTest::mouseClick(server, Qt::LeftButton, Qt::NoModifier, QPoint(200, RowCenter(2)));
        QCOMPARE(host.model->SelectedIndex(), 2);
        QVERIFY(host.server->IsActive());
        QVERIFY(!host.local->IsActive());
        // Sampled at the right end of the name cell, where no text reaches.
        const int x = local->Columns()[0].width - 3;
        QCOMPARE(PixelAt(server, x, RowCenter(2)), QColor(0x55, 0x77, 0xFF));
        QCOMPARE(PixelAt(local, x, RowCenter(2)), QColor(0xAA, 0xBB, 0xFF));
        QCOMPARE(PixelAt(local, x, RowCenter(3)), QColor(Qt::white));
        // Keys move the one selection in both.
        QTest::keyClick(server, Qt::Key_Down);
        QCOMPARE(host.model->SelectedIndex(), 3);
        QCOMPARE(PixelAt(server, x, RowCenter(3)), QColor(0x55, 0x77, 0xFF));
        QCOMPARE(PixelAt(local, x, RowCenter(3)), QColor(0xAA, 0xBB, 0xFF));
        QCOMPARE(PixelAt(local, x, RowCenter(2)), QColor(Qt::white));
        QVERIFY(SaveGrab(&host.window, "panels-server-active"));
    }

    // While a task window holds the busy mark a worker is changing the trees: a resize then
    // paints white and reads no row; the rows come back when the mark is released.
    void aResizeUnderARunningTaskReadsNoRows()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *server = host.server->Tree().get();
        QTest::mouseClick(server, Qt::LeftButton, Qt::NoModifier, QPoint(200, RowCenter(2)));
        const int x = server->Columns()[0].width - 3;
        const QColor selected(0x55, 0x77, 0xFF);
        QCOMPARE(PixelAt(server, x, RowCenter(2)), selected);
        {
            BusyHold busy;
            host.window.resize(host.window.width() + 60, host.window.height() + 40);
            host.Place(false);
            QCOMPARE(PixelAt(server, x, RowCenter(2)), QColor(Qt::white));
            const QImage page = server->grab().toImage();
            for (int y = 0; y < server->height(); y += 3)
                for (int px = 0; px < server->ClientWidth(); px += 3)
                    QVERIFY2(page.pixelColor(px, y) == Qt::white, "a row was painted");
        }
        QTRY_COMPARE(PixelAt(server, x, RowCenter(2)), selected);
    }

    // A scroll moves the pixels the window already shows: each tree gets paint events only for
    // the strip of rows the move uncovers, in steps and at once, and what the window then shows
    // is what a full repaint of the page gives.
    void aScrollPaintsOnlyTheUncoveredStrip()
    {
        PanelHost host(300);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        PanelTreeView *trees[] = {host.local->Tree().get(), host.server->Tree().get()};
        const int page = trees[0]->PageHeight();
        host.controller->ScrollTo(40 * kRowHeight, false);
        const struct
        {
            const char *what;
            int distance;
            bool animated;
        } steps[] = {
            {"a row down", kRowHeight, false},
            {"a row up", -kRowHeight, false},
            {"7 px down", 7, false},
            {"3 rows up", -3 * kRowHeight, false},
            {"a page down in steps", page, true},
            {"a page up in steps", -page, true},
            {"half a page down in steps", page / 2, true},
        };
        for (const auto &step : steps) {
            QCoreApplication::processEvents();
            PaintRecorder local(trees[0]);
            PaintRecorder server(trees[1]);
            const int before = host.controller->Scroll();
            host.controller->ScrollTo(before + step.distance, step.animated);
            QCOMPARE(host.controller->Scroll(), before + step.distance);
            // The rows are in the window at once; the scroll bar follows from the event loop.
            const PaintRecorder *recorders[] = {&local, &server};
            for (int i = 0; i < 2; ++i) {
                const QRect client(0, 0, trees[i]->ClientWidth(), page);
                QVERIFY2(recorders[i]->AreaIn(client) ==
                             static_cast<long long>(std::abs(step.distance)) * client.width(),
                         step.what);
                QVERIFY2(WindowShowsWhatTheWidgetPaints(trees[i], client), step.what);
            }
            QCoreApplication::processEvents();
            for (PanelTreeView *tree : trees)
                QVERIFY2(WindowShowsWhatTheWidgetPaints(tree), step.what);
        }
        for (PanelTreeView *tree : trees) {
            const QImage scrolled = tree->grab().toImage();
            tree->SetActive(tree->IsActive()); // paints the whole page again
            QCOMPARE(tree->grab().toImage(), scrolled);
        }
        // The window's own pixels after the moves, for people to look at (a grab would paint
        // it again).
        if (const QString folder = qEnvironmentVariable(kScreenshotsVariable); !folder.isEmpty())
            QVERIFY(host.window.screen()
                        ->grabWindow(host.window.winId())
                        .save(folder + QStringLiteral("/panels-scrolled-window.png")));
    }

    // At a pixel ratio that is not whole (1.25, common on laptops) rows lie at fractions of a
    // device pixel: after animated wheel steps, rows sliding in and out and jumps, both trees
    // show exactly what a full repaint of their page shows, in the window too. (Moving the
    // pixels by whole device pixels left the rows a little higher with every step.)
    void scrolledRowsAtAFractionalRatioEqualAFullRepaint()
    {
        if (IsWholeRatio(qApp->devicePixelRatio())) {
            QVERIFY(RunTestFunctionScaled(
                "PanelTreeViewTest", "scrolledRowsAtAFractionalRatioEqualAFullRepaint", "1.25"));
            return;
        }
        PanelHost host(300);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        PanelTreeView *trees[] = {host.local->Tree().get(), host.server->Tree().get()};
        QCOMPARE(trees[0]->devicePixelRatioF(), 1.25);
        // At a fractional ratio a widget inside the window lies at a fraction of a device
        // pixel too, so the window is compared with itself: before and after a full repaint.
        auto shownInTheWindow = [](QWidget *tree) {
            QWidget *window = tree->window();
            const QPoint at = tree->mapTo(window, QPoint(0, 0));
            return window->screen()
                ->grabWindow(window->winId(), at.x(), at.y(), tree->width(), tree->height())
                .toImage();
        };
        auto check = [&](const char *what) {
            QCoreApplication::processEvents();
            for (PanelTreeView *tree : trees) {
                const QImage shown = shownInTheWindow(tree);
                const QImage scrolled = tree->grab().toImage();
                tree->SetActive(tree->IsActive()); // paints the whole page again, at once
                QVERIFY2(tree->grab().toImage() == scrolled, what);
                QVERIFY2(shownInTheWindow(tree) == shown, what);
            }
        };
        for (int notch = 0; notch < 8; ++notch)
            Wheel(trees[1], -120);
        check("eight notches down");
        for (int notch = 0; notch < 3; ++notch)
            Wheel(trees[0], 120);
        check("three notches up");
        host.controller->ScrollTo(0, true);
        host.model->ToggleExpand(RowNamed(*host.model, "docs")); // a row slides in
        check("a row inserted");
        host.model->ToggleExpand(RowNamed(*host.model, "docs"));
        check("a row removed");
        host.controller->ScrollToEnd();
        check("the end");
        if (const QString folder = qEnvironmentVariable(kScreenshotsVariable); !folder.isEmpty()) {
            host.controller->ScrollTo(0, false);
            for (int notch = 0; notch < 8; ++notch)
                Wheel(trees[1], -120);
            QVERIFY(host.window.screen()
                        ->grabWindow(host.window.winId())
                        .save(folder + QStringLiteral("/panels-scrolled-at-125.png")));
        }
    }

    // Over a long list a row moves the thumb by a fraction of a pixel: the scroll bar is
    // painted again only when its picture changes, and the window always shows its value.
    void theScrollBarRepaintsOnlyWhenItsPictureChanges()
    {
        PanelHost host(3000);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QScrollBar *bar = host.server->Tree()->VerticalScrollBar();
        QCoreApplication::processEvents();
        PaintRecorder recorder(bar);
        const int steps = 60;
        size_t paints = 0;
        for (int i = 0; i < steps; ++i) {
            host.controller->ScrollTo(host.controller->Scroll() + kRowHeight, false);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), host.controller->Scroll());
            paints += recorder.regions.size();
            QVERIFY(WindowShowsWhatTheWidgetPaints(bar));
            recorder.regions.clear();
        }
        QVERIFY(paints > 0);
        QVERIFY(paints < size_t(steps / 2));
        // The last row of the list: the value reaches the end (a style may grey the arrow).
        host.controller->ScrollTo(bar->maximum() - kRowHeight, false);
        QCoreApplication::processEvents();
        recorder.regions.clear();
        host.controller->ScrollTo(bar->maximum(), false);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!recorder.regions.empty());
        QVERIFY(WindowShowsWhatTheWidgetPaints(bar));
    }

    void onlyTheRightmostTreeHasTheScrollBar()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        QVERIFY(!host.local->Tree()->VerticalScrollBar()->isVisibleTo(host.local));
        QVERIFY(host.server->Tree()->VerticalScrollBar()->isVisibleTo(host.server));
        QCOMPARE(host.local->Tree()->ClientWidth(), host.local->Tree()->width());
        QVERIFY(host.server->Tree()->ClientWidth() < host.server->Tree()->width());
        host.Place(true);
        host.controller->RepaintViews();
        QVERIFY(host.local->Tree()->VerticalScrollBar()->isVisibleTo(host.local));
        QVERIFY(!host.server->Tree()->VerticalScrollBar()->isVisibleTo(host.server));
    }

    void aWheelNotchScrollsBothTrees95PixelsClamped()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        const int page = local->PageHeight();
        const int end = (host.model->RowCount() + 1) * kRowHeight - page;
        struct Step
        {
            QWidget *over;
            int delta;
            int scroll;
        };
        const Step steps[] = {
            {host.server->Tree().get(), -120, 95},
            {local, -120, 190},
            {local, -60, 237}, // half a notch: 47 px, truncated
            {local, 3 * 120, 0},
            {local, -50 * 120, end},
            {host.server->Tree()->VerticalScrollBar(), 120, end - 95},
        };
        for (const Step &step : steps) {
            Wheel(step.over, step.delta);
            QCOMPARE(host.controller->Scroll(), step.scroll);
        }
        // The rows painted in both trees follow: the first visible row's line sits where the
        // scroll puts it.
        const int lineY = (kRowHeight - (end - 95) % kRowHeight) - 1 + kRowHeight;
        QCOMPARE(PixelAt(local, 300, lineY), QColor(0xEE, 0xEE, 0xEE));
        QCOMPARE(PixelAt(host.server->Tree().get(), 300, lineY), QColor(0xEE, 0xEE, 0xEE));
    }

    void expanderClickDoubleClickAndEnterPostToggle()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        const int toggle = ActionNumber(ActionId::ToggleServerDirectory);
        // Row 0 is "docs": its expander is the first 16 px of the name cell.
        QTest::mouseClick(local, Qt::LeftButton, Qt::NoModifier, QPoint(8, RowCenter(0)));
        QCOMPARE(host.Posted(), std::vector<int>{toggle});
        QTest::mouseClick(local, Qt::LeftButton, Qt::NoModifier, QPoint(100, RowCenter(0)));
        QCOMPARE(host.Posted().size(), size_t(1)); // the name, not the expander
        QTest::keyClick(local, Qt::Key_Return);
        QCOMPARE(host.Posted(), (std::vector<int>{toggle, toggle}));
        QTest::keyClick(local, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(local, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(host.Posted().size(), size_t(2));
        // A double click on a file row posts it too.
        QTest::mouseDClick(local, Qt::LeftButton, Qt::NoModifier, QPoint(100, RowCenter(3)));
        QCOMPARE(host.model->SelectedIndex(), 3);
        QCOMPARE(host.Posted().back(), toggle);
    }

    // A double click on the top or the bottom row where it shows only in part, sent as the
    // window system sends it (press, release, double click, release; spontaneous): the press
    // keeps the row under the pointer, the release scrolls it into view with its margin, the
    // double click opens it and F2 and Delete then act on it, not on the row the scroll put
    // under the pointer. At scale 1 here and at 1.25 in a child process.
    void aDoubleClickActsOnTheRowItClicked()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        QWindow *window = host.window.windowHandle();
        const int page = local->height();
        const int toggle = ActionNumber(ActionId::ToggleServerDirectory);
        const int rename = ActionNumber(ActionId::RenameLocalItem);
        const int remove = ActionNumber(ActionId::DeleteLocalItem);
        const struct
        {
            const char *what;
            int y;               // in the tree
            const char *picture; // the window after the double click
        } clicks[] = {{"the top row", 4, "top"}, {"the bottom row", page - 4, "bottom"}};
        for (const auto &click : clicks) {
            host.model->SetSelected(-1);
            host.controller->ScrollTo(28, false);
            host.Posted();
            host.handler.executed.clear();
            const int scroll = host.controller->Scroll();
            QCOMPARE(scroll, 28);
            const int row = (click.y + scroll) / kRowHeight;
            // Only part of the row shows.
            QVERIFY2(row * kRowHeight < scroll || (row + 1) * kRowHeight > scroll + page,
                     click.what);
            const QPoint at = local->mapTo(&host.window, QPoint(100, click.y));

            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(host.model->SelectedIndex(), row);
            QVERIFY2(host.controller->Scroll() == scroll, click.what);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY2(host.controller->Scroll() != scroll, click.what);
            host.model->SetSelected(-1);
            host.controller->ScrollTo(28, false);

            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY2(host.model->SelectedIndex() == row, click.what);
            // The row is now whole, with its margin, and another one is under the pointer.
            const int top = row * kRowHeight - host.controller->Scroll();
            QVERIFY2(top >= kRowHeight && top + 2 * kRowHeight <= page, click.what);
            QVERIFY2((click.y + host.controller->Scroll()) / kRowHeight != row, click.what);
            QTest::keyClick(local, Qt::Key_F2);
            QTest::keyClick(local, Qt::Key_Delete);
            QCOMPARE(host.Posted(), (std::vector<int>{toggle, rename, remove}));
            QCOMPARE(host.model->SelectedIndex(), row);
            QVERIFY(SaveGrab(&host.window, QString("panels-double-clicked-%1-row-at-%2")
                                               .arg(click.picture)
                                               .arg(qApp->devicePixelRatio())));
        }
        if (IsWholeRatio(qApp->devicePixelRatio())) {
            QVERIFY(RunTestFunctionScaled("PanelTreeViewTest", "aDoubleClickActsOnTheRowItClicked",
                                          "1.25"));
        }
    }

    void keysPerSide_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action");
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("local create")
            << false << int(Qt::Key_N) << ctrlShift << ActionNumber(ActionId::CreateLocalDirectory);
        QTest::newRow("local rename")
            << false << int(Qt::Key_F2) << 0 << ActionNumber(ActionId::RenameLocalItem);
        QTest::newRow("local delete")
            << false << int(Qt::Key_Delete) << 0 << ActionNumber(ActionId::DeleteLocalItem);
        QTest::newRow("local reload")
            << false << int(Qt::Key_F5) << 0 << ActionNumber(ActionId::ReloadLocalTree);
        QTest::newRow("server create")
            << true << int(Qt::Key_N) << ctrlShift << ActionNumber(ActionId::CreateServerDirectory);
        QTest::newRow("server rename")
            << true << int(Qt::Key_F2) << 0 << ActionNumber(ActionId::RenameServerItem);
        QTest::newRow("server delete")
            << true << int(Qt::Key_Delete) << 0 << ActionNumber(ActionId::DeleteServerItem);
        QTest::newRow("server reload")
            << true << int(Qt::Key_F5) << 0 << ActionNumber(ActionId::ReloadServerTree);
        for (const int modifier :
             {int(Qt::ShiftModifier), int(Qt::ControlModifier), int(Qt::AltModifier)}) {
            QTest::addRow("F5 with modifier %x", modifier)
                << true << int(Qt::Key_F5) << modifier << -1;
            QTest::addRow("F2 with modifier %x", modifier)
                << false << int(Qt::Key_F2) << modifier << -1;
        }
    }

    void keysPerSide()
    {
        QFETCH(bool, server);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, action);
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        DirectoryPanel *panel = server ? static_cast<DirectoryPanel *>(host.server) : host.local;
        QTest::keyClick(panel->Tree().get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(host.Posted(), action < 0 ? std::vector<int>{} : std::vector<int>{action});
    }

    void rightClickBelowTheRowsGivesTheShortMenu()
    {
        PanelHost host(2);
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.model->SetSelected(1);
        QTest::mouseClick(host.server->Tree().get(), Qt::RightButton, Qt::NoModifier,
                          QPoint(100, 350));
        QCOMPARE(host.model->SelectedIndex(), -1);
        QVERIFY(host.server->IsActive());
        QCOMPARE(host.menus.back(), QString("&Create Directory on FTP Server...\tCtrl-Shift-N|"
                                            "&Upload to FTP server...|"));
        QCOMPARE(host.Posted(), std::vector<int>{}); // dismissed: nothing runs
        host.handler.disabled = {ActionNumber(ActionId::CreateLocalDirectory)};
        host.router->UpdateStates();
        QTest::mouseClick(host.local->Tree().get(), Qt::RightButton, Qt::NoModifier,
                          QPoint(100, 350));
        QCOMPARE(host.menus.back(), QString("&Create Local Directory...\tCtrl-Shift-N(off)|"));
    }

    void fullMenusCheckTheOwnSyncModeAndPostTheChoice()
    {
        TreeBuilder tree;
        tree.LocalFile("merged/a.txt");
        tree.LocalFile("plain.txt");
        tree.syncProperties.SetDirectoryMode("merged", SyncMode::Merge);
        PanelHost host(tree);
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.choose = [](QMenu &menu) {
            return menu.findChild<QAction *>("command32871"); // No Sync
        };
        QTest::mouseClick(host.local->Tree().get(), Qt::RightButton, Qt::NoModifier,
                          QPoint(100, RowCenter(0)));
        QCOMPARE(host.menus.back(),
                 QString("&Sync Mode{&Inherit Sync|&Full Sync|&Merge Sync*|&No Sync|}|-|"
                         "S&ynchronize to FTP server...\tCtrl-Y|-|"
                         "&Create Local Directory...\tCtrl-Shift-N|&Rename on Local Site...\tF2|"
                         "&Delete from Local Site...\tDel|"));
        QCOMPARE(host.Posted(), std::vector<int>{ActionNumber(ActionId::ItemNoSync)});
        host.choose = nullptr;
        QTest::mouseClick(host.server->Tree().get(), Qt::RightButton, Qt::NoModifier,
                          QPoint(100, RowCenter(1)));
        QCOMPARE(host.menus.back(),
                 QString("&Sync Mode{&Inherit Sync*|&Full Sync|&Merge Sync|&No Sync|}|-|"
                         "S&ynchronize to FTP server...\tCtrl-Y|-|"
                         "&Create Directory on FTP Server...\tCtrl-Shift-N|"
                         "&Download from FTP server...|&Upload to FTP server...|"
                         "&Rename on FTP Server...\tF2|&Delete from FTP Server...\tDel|"));
    }

    void menuKeyShiftF10AndAltEnterOpenTheMenuAtTheSelection()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        QPoint shownAt;
        local->SetMenuRunner([&](QMenu &menu, const QPoint &global) {
            host.menus.push_back(DescribeMenu(menu));
            shownAt = local->mapFromGlobal(global);
            return nullptr;
        });
        QTest::keyClick(local, Qt::Key_Menu); // nothing selected: no menu
        QCOMPARE(host.menus.size(), size_t(0));
        host.model->SetSelected(40); // below the page: scrolled into view first
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                    {Qt::Key_F10, Qt::ShiftModifier},
                    {Qt::Key_Return, Qt::AltModifier}};
        for (const auto &key : keys) {
            QTest::keyClick(local, key.key, key.modifiers);
            QCOMPARE(shownAt, QPoint(local->ClientWidth() / 2,
                                     40 * kRowHeight - host.controller->Scroll() + 9));
        }
        QCOMPARE(host.menus.size(), size_t(3));
        QVERIFY(40 * kRowHeight - host.controller->Scroll() + kRowHeight <= local->PageHeight());
    }

    void narrowTreesDropColumnsAndGetThemBack()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        auto kinds = [&] {
            std::vector<int> result;
            for (const LaidOutColumn &column : local->Columns())
                result.push_back(column.kind);
            return result;
        };
        QCOMPARE(kinds(), (std::vector<int>{0, 1, 2, 3}));
        const QFontMetrics metrics(CreateFontFromSpec(kPanelTreeViewFont));
        const int name = metrics.horizontalAdvance(QStringLiteral("XXXXXXXXXXXX")) + 52;
        const int size = local->Columns()[1].width;
        const int date = local->Columns()[2].width;
        const int time = local->Columns()[3].width;
        // The time column goes first, then the date, then the size; the name always stays.
        const struct
        {
            int width;
            std::vector<int> kinds;
        } cases[] = {
            {name + size + date + time, {0, 1, 2, 3}},
            {name + size + date + time - 1, {0, 1, 2}},
            {name + size + date - 1, {0, 1}},
            {name + size - 1, {0}},
            {120, {0}},
            {1000, {0, 1, 2, 3}},
        };
        for (const auto &c : cases) {
            // The panel's 1-px edge on either side of the tree.
            host.local->resize(c.width + 2, host.local->height());
            QCOMPARE(local->ClientWidth(), c.width);
            QCOMPARE(kinds(), c.kinds);
            // The name takes what the others leave, never less than its own width.
            QCOMPARE(local->Columns()[0].width,
                     std::max(name, c.width - (c.kinds.size() > 1 ? size : 0) -
                                        (c.kinds.size() > 2 ? date : 0) -
                                        (c.kinds.size() > 3 ? time : 0)));
            if (c.width == name + size - 1)
                QVERIFY(SaveGrab(host.local, "panel-narrow"));
        }
    }

    void formatChangeRemeasuresTheColumns()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        PanelTreeView *local = host.local->Tree().get();
        const QFontMetrics metrics(CreateFontFromSpec(kPanelTreeViewFont));
        auto sampleWidth = [&](const DateTimeFormatInfo &format) {
            return metrics.horizontalAdvance(QString::fromUtf8(
                format.sample.data(), static_cast<qsizetype>(format.sample.size())));
        };
        QCOMPARE(local->Columns()[2].width, sampleWidth(DateFormats.front()) + 8);
        ProgramSettings settings = CurrentProgramSettings();
        settings.dateFormat = DateFormats.back().id;
        settings.timeFormat = TimeFormats.back().id;
        QVERIFY(SaveProgramSettings(settings).ok());
        local->MeasureColumns();
        QCOMPARE(local->Columns()[2].width, sampleWidth(DateFormats.back()) + 8);
        QCOMPARE(local->Columns()[3].width, sampleWidth(TimeFormats.back()) + 8);
    }
};

} // namespace mirsand::test

using mirsand::test::PanelTreeViewTest;
MIRSAND_QT_TEST(PanelTreeViewTest);

#include "PanelTreeViewTest.moc"
