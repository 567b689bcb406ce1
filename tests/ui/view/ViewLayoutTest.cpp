// The project view's window: where the panels sit and which is active, the stored layout and
// split values, Tab and Backtab, the wheel, and what an open project shows when nothing can be
// loaded.

#include "ViewHost.h"

#include "support/SiteSupport.h"

#include "ui/model/panels/RowListController.h"
#include "ui/model/view/ProjectViewState.h"
#include "ui/panels/PaneSplitter.h"

#include "engine/settings/RegistryKey.h"

#include <QCursor>
#include <QWheelEvent>

#include <optional>

namespace mirsand::test {
namespace {

// The view's widget is assumed to be the PaneSplitter that holds both panels.
PaneSplitter *Splitter(ProjectView &view)
{
    return static_cast<PaneSplitter *>(view.Widget());
}

// An empty optional deletes the stored value, so the view falls back to its default.
void WriteOrDelete(const char *name, std::optional<uint32_t> value)
{
    if (value)
        ProgramRegistryKey().WriteDword(name, *value);
    else
        ProgramRegistryKey().DeleteValue(name);
}

// True when the focus widget is the panel or any of its descendants; false when no widget has
// focus.
bool HasFocusInside(QWidget *panel)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == panel || panel->isAncestorOf(focus));
}

} // namespace

class ViewLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    // The split is stored in units of 1/10000 of the usable width. Layout 7, split 10001 and split
    // 0xFFFFFFFF all fall back to the local panel on the left at 5000. Layout 1 puts the server
    // panel on the left, and 10000 is kept as given.
    void storedLayoutAndSplitOrTheirDefaults_data()
    {
        QTest::addColumn<std::optional<uint32_t>>("layout");
        QTest::addColumn<std::optional<uint32_t>>("split");
        QTest::addColumn<bool>("serverLeft");
        QTest::addColumn<int>("proportion");
        QTest::newRow("both missing")
            << std::optional<uint32_t>() << std::optional<uint32_t>() << false << 5000;
        QTest::newRow("layout 7, split 10001")
            << std::optional<uint32_t>(7) << std::optional<uint32_t>(10001) << false << 5000;
        QTest::newRow("split -1") << std::optional<uint32_t>(0)
                                  << std::optional<uint32_t>(0xFFFFFFFFu) << false << 5000;
        QTest::newRow("layout 1, split 2500")
            << std::optional<uint32_t>(1) << std::optional<uint32_t>(2500) << true << 2500;
        QTest::newRow("split 10000")
            << std::optional<uint32_t>(0) << std::optional<uint32_t>(10000) << false << 10000;
    }
    void storedLayoutAndSplitOrTheirDefaults()
    {
        QFETCH(std::optional<uint32_t>, layout);
        QFETCH(std::optional<uint32_t>, split);
        QFETCH(bool, serverLeft);
        QFETCH(int, proportion);
        WriteOrDelete(kPanelLayoutValue, layout);
        WriteOrDelete(kPanelSplitPosValue, split);

        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        QWidget *left = serverLeft ? static_cast<QWidget *>(view.ServerPanel())
                                   : static_cast<QWidget *>(view.LocalPanel());
        QWidget *right = serverLeft ? static_cast<QWidget *>(view.LocalPanel())
                                    : static_cast<QWidget *>(view.ServerPanel());
        QCOMPARE(Splitter(view)->Pane(0), left);
        QCOMPARE(Splitter(view)->Pane(1), right);
        // The left panel must lie wholly to the left of the right one.
        QVERIFY(left->geometry().right() < right->geometry().left());
        // The panel on the left is the active one at the start.
        QCOMPARE(static_cast<QWidget *>(view.ActivePanel()), left);
        QVERIFY(view.ActivePanel()->IsActive());
        QVERIFY(!static_cast<PanelFrame *>(right)->IsActive());
        QCOMPARE(Splitter(view)->Layout().Proportion(), proportion);
        const SplitterLayout &splitter = Splitter(view)->Layout();
        // The proportion is scaled to pixels and then clamped so each pane keeps its minimum size.
        // For example, a usable width of 900 at proportion 2500 gives 225. Proportion 10000 gives
        // the full width, which the clamp pulls back to the usable width minus the minimum pane
        // size.
        const int expected = std::clamp(MulDiv(proportion, splitter.UsableWidth(), 10000),
                                        splitter.MinimumPaneSize(),
                                        splitter.UsableWidth() - splitter.MinimumPaneSize());
        QCOMPARE(splitter.Position(), expected);
    }

    void splitIsStoredWhenTheViewCloses()
    {
        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        // A quarter of the usable width gives about 2500. The range allows for rounding and the
        // clamp. Closing the project must store exactly the proportion read back here.
        Splitter(view)->SetSplitterPos(Splitter(view)->Layout().UsableWidth() / 4);
        const int proportion = Splitter(view)->Layout().Proportion();
        QVERIFY(proportion > 2000 && proportion < 3000);
        QVERIFY(host.frame.CloseProject());
        QCOMPARE(int(ProgramRegistryKey().ReadDword(kPanelSplitPosValue, 0)), proportion);
    }

    void swapPanelsWritesTheLayoutAndKeepsTheActivePanel()
    {
        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        const int position = Splitter(view)->Layout().Position();
        // The first swap stores layout 1 and puts the server panel on the left. The local panel
        // stays active and the split position is unchanged. Swapping again stores 0. The default
        // of 9 in the reads makes a missing value fail.
        host.Run(ActionId::SwapPanels);
        QVERIFY(SaveGrab(&host.frame, "view-swapped"));
        QCOMPARE(ProgramRegistryKey().ReadDword(kPanelLayoutValue, 9), 1u);
        QCOMPARE(Splitter(view)->Pane(0), static_cast<QWidget *>(view.ServerPanel()));
        QVERIFY(view.ServerPanel()->geometry().right() < view.LocalPanel()->geometry().left());
        QCOMPARE(view.ActivePanel(), static_cast<PanelFrame *>(view.LocalPanel()));
        QCOMPARE(Splitter(view)->Layout().Position(), position);
        host.Run(ActionId::SwapPanels);
        QCOMPARE(ProgramRegistryKey().ReadDword(kPanelLayoutValue, 9), 0u);
        QCOMPARE(Splitter(view)->Pane(0), static_cast<QWidget *>(view.LocalPanel()));
    }

    void tabAndBacktabSwitchPanelsWhateverIsHeld_data()
    {
        // Tab switches panels with any modifier held, including Alt. Backtab comes with Shift, and
        // with Ctrl+Shift.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Tab") << int(Qt::Key_Tab) << int(Qt::AltModifier);
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void tabAndBacktabSwitchPanelsWhateverIsHeld()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        // The wait for an active window is needed because QApplication::focusWidget is only set
        // inside the active window.
        QVERIFY(QTest::qWaitForWindowActive(&host.frame));
        QVERIFY(HasFocusInside(view.LocalPanel()));
        // Each key press goes to whatever widget has focus now: the first moves to the server
        // panel and the second back to the local panel.
        for (PanelFrame *expected : {static_cast<PanelFrame *>(view.ServerPanel()),
                                     static_cast<PanelFrame *>(view.LocalPanel())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
            QCOMPARE(view.ActivePanel(), expected);
            QVERIFY(expected->IsActive());
            QVERIFY(HasFocusInside(expected));
        }
    }

    void aPressInTheActivePanelChangesNothing()
    {
        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        QVERIFY(QTest::qWaitForWindowActive(&host.frame));
        // A click in the already active local caption keeps it active. A click in the server
        // caption moves both the active state and the focus there.
        QTest::mouseClick(view.LocalPanel()->Caption(), Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(view.ActivePanel(), static_cast<PanelFrame *>(view.LocalPanel()));
        QTest::mouseClick(view.ServerPanel()->Caption(), Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(view.ActivePanel(), static_cast<PanelFrame *>(view.ServerPanel()));
        QVERIFY(!view.LocalPanel()->IsActive());
        QVERIFY(HasFocusInside(view.ServerPanel()));
    }

    // With real presses (Qt gives the focus on a click before the press is handled): a click
    // in the right panel's tree makes that panel the one the view's focus goes to; a drag of
    // the bar gives the focus back to the tree, where Down goes on moving the selection; Left
    // and Right during a drag take the pointer along, so the next mouse movement goes on from
    // there.
    void aDragOfTheBarLeavesTheKeysInThePanel()
    {
        LocalSite site;
        for (int i = 0; i < 20; ++i)
            site.Write("file" + std::to_string(100 + i) + ".txt", "x");
        auto project = MakeProject();
        project->settings.localRoot = site.Root();
        // The local panel is placed on the right so the click below makes pane 1 the one the
        // splitter remembers.
        WriteOrDelete(kPanelLayoutValue, 1); // the local panel on the right
        ViewHost host;
        ProjectView &view = host.Open(project);
        QVERIFY(QTest::qWaitForWindowActive(&host.frame));
        PaneSplitter *splitter = Splitter(view);
        QWidget *tree = view.LocalPanel()->Tree().get();
        QCOMPARE(splitter->Pane(1), static_cast<QWidget *>(view.LocalPanel()));
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));

        // The click lands on the row with index 1 and gives the tree the focus.
        QTest::mouseClick(tree, Qt::LeftButton, {}, QPoint(60, 19 + 9));
        QCOMPARE(view.RowModel()->SelectedIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), tree);
        QCOMPARE(splitter->DefaultActivePane(), 1);

        // The press lands one pixel inside the bar's left edge. The 40-pixel drag moves the
        // position to bar + 40, and the focus stays in the tree, so Down moves the selection from
        // 1 to 2.
        const int bar = splitter->Layout().BarRect().left;
        const QPoint press(bar + 1, splitter->height() / 2);
        QTest::mousePress(splitter, Qt::LeftButton, {}, press);
        QVERIFY(splitter->Dragging());
        QTest::mouseMove(splitter, press + QPoint(40, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, press + QPoint(40, 0));
        QVERIFY(!splitter->Dragging());
        QCOMPARE(splitter->Layout().Position(), bar + 40);
        QCOMPARE(QApplication::focusWidget(), tree);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(view.RowModel()->SelectedIndex(), 2);

        // The focus given to the view goes to the panel pressed last, into its tree.
        view.ServerPanel()->setFocus(Qt::OtherFocusReason);
        // Focus given to the splitter is passed to the tree of the panel pressed last, the local
        // one, even though the server panel had the focus just before.
        splitter->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), tree);

        // Right moves the bar and the pointer by 10 px; the mouse then moves 1 px on.
        const QPoint second(splitter->Layout().BarRect().left + 1, splitter->height() / 2);
        QCursor::setPos(splitter->mapToGlobal(second)); // the pointer is where it presses
        QTest::mousePress(splitter, Qt::LeftButton, {}, second);
        // During the drag, Right moves the bar to bar + 50 and the pointer 10 pixels right. The
        // next 1-pixel move then continues from that new pointer position, giving bar + 51, which
        // the release keeps.
        QTest::keyClick(splitter, Qt::Key_Right);
        QCOMPARE(splitter->Layout().Position(), bar + 50);
        const QPoint pointer = splitter->mapFromGlobal(QCursor::pos());
        QCOMPARE(pointer, second + QPoint(10, 0));
        QTest::mouseMove(splitter, pointer + QPoint(1, 0));
        QCOMPARE(splitter->Layout().Position(), bar + 51);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, pointer + QPoint(1, 0));
        QCOMPARE(splitter->Layout().Position(), bar + 51);
        QCOMPARE(QApplication::focusWidget(), tree);
    }

    void theWheelOverTheInactivePanelScrollsAndKeepsTheFocus()
    {
        LocalSite site;
        // Eighty rows make the local tree long enough to scroll.
        for (int i = 0; i < 80; ++i)
            site.Write("file" + std::to_string(100 + i) + ".txt", "x");
        auto project = MakeProject();
        project->settings.localRoot = site.Root();
        ViewHost host;
        ProjectView &view = host.Open(project);
        QVERIFY(QTest::qWaitForWindowActive(&host.frame));
        QCOMPARE(Shown(view.LocalPanel()), QString("tree"));
        // The server panel shows its message page; the wheel over the local tree while the
        // server panel is active.
        view.ActivatePanel(view.ServerPanel());
        QWidget *tree = view.LocalPanel()->Tree().get();
        const QPoint point(tree->width() / 2, tree->height() / 2);
        // One notch of the wheel downwards (angle delta -120), sent to the centre of the inactive
        // local tree.
        QWheelEvent wheel(point, tree->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCOMPARE(view.RowController()->Scroll(), 0);
        QApplication::sendEvent(tree, &wheel);
        // The tree scrolls, but the focus and the active panel stay with the server panel.
        QVERIFY(HasFocusInside(view.ServerPanel()));
        QCOMPARE(view.ActivePanel(), static_cast<PanelFrame *>(view.ServerPanel()));
        QVERIFY(view.RowController()->Scroll() > 0);
    }

    void nothingDefinedShowsBothPagesAndLoadsNothing()
    {
        ViewHost host;
        ProjectView &view = host.Open(MakeProject());
        // With no root and no server, each panel shows its info page and nothing is loaded. The
        // reload, upload and log actions are disabled, swapping stays enabled, and saving is
        // disabled because nothing is modified.
        QCOMPARE(Shown(view.LocalPanel()),
                 QString("Local directory path is not defined |  | Select Local Directory"));
        QCOMPARE(Shown(view.ServerPanel()),
                 QString("FTP server is not defined |  | Select FTP Server"));
        QVERIFY(!view.LocalTree());
        QVERIFY(!view.ServerTree());
        QVERIFY(!view.HasSessionPool());
        QVERIFY(!host.Enabled(ActionId::ReloadLocalTree));
        QVERIFY(!host.Enabled(ActionId::ReloadServerTree));
        QVERIFY(!host.Enabled(ActionId::UploadChanges));
        QVERIFY(!host.Enabled(ActionId::ShowServerLog));
        QVERIFY(host.Enabled(ActionId::SwapPanels));
        QVERIFY(!host.Enabled(ActionId::SaveProject));
        QVERIFY(SaveGrab(&host.frame, "view-nothing-defined"));
    }

    void aMissingLocalRootShowsTheLoadersMessageAndThePath()
    {
        LocalSite site;
        auto project = MakeProject();
        project->settings.localRoot = site.Path("gone");
        ViewHost host;
        ProjectView &view = host.Open(project);
        // The sub-caption shows the missing path, followed by the system error text on a second
        // line. Reloading stays enabled so the load can be tried again, while uploading is not.
        QCOMPARE(Shown(view.LocalPanel()),
                 QString("No access directory | %1\nNo such file or directory | Reload Local "
                         "Directory")
                     .arg(QString::fromStdString(site.Path("gone"))));
        QVERIFY(!view.LocalTree());
        QVERIFY(host.Enabled(ActionId::ReloadLocalTree));
        QVERIFY(!host.Enabled(ActionId::UploadChanges));
    }
};

MIRSAND_QT_TEST(ViewLayoutTest);

} // namespace mirsand::test

#include "ViewLayoutTest.moc"
