// The directory panels: titles, captions, message pages with their buttons, content changes,
// activation from every part, F5 and the info bar's focus keys, driven with real input events.

#include "support/qt/QtTestSupport.h"

#include "PanelTestHost.h"
#include "ui/controls/ImageButton.h"
#include "ui/controls/InfoBarButton.h"
#include "ui/panels/PanelInfoBar.h"

#include "ui/controls/FontSpec.h"
#include "ui/controls/ProgramWideHolders.h"
#include "ui/model/controls/ButtonInput.h"
#include "ui/model/panels/PanelGeometry.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace mirsand::test {

namespace {

// Collects the button texts in the bar's order, so tests can compare them as a plain vector.
std::vector<QString> ButtonTexts(const PanelInfoBar &bar)
{
    std::vector<QString> texts;
    for (InfoBarButton *button : bar.Buttons())
        texts.push_back(button->Text());
    return texts;
}

} // namespace

// Each private slot is a QtTest case; init runs before every one of them.
class DirectoryPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from the state ResetUiTestState sets, not from what the previous test
    // left.
    void init() { ResetUiTestState(); }

    void titlesOfBothSides()
    {
        PanelHost host;
        const struct
        {
            std::string root;
            std::string host;
            QString local;
            QString server;
        } cases[] = {
            {"", "", "Local Directory", "FTP Server Directory"},
            {"/home/ann/site", "", "/home/ann/site", "FTP Server Directory"},
            {"", "ftp.example.net", "Local Directory", "ftp://ftp.example.net"},
            {"/srv/w\xff", "ftp.example.net", "/srv/w\uFFFD", "ftp://ftp.example.net/srv/w\uFFFD"},
        };
        for (const auto &c : cases) {
            host.local->SetTitle(c.root);
            host.server->SetTitle(c.host, c.root);
            QCOMPARE(host.local->Caption()->Title(), c.local);
            QCOMPARE(host.server->Caption()->Title(), c.server);
        }
    }

    void captionsShowWhichPanelIsActive()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        host.local->SetTitle("/home/ann/site");
        host.server->SetTitle("ftp.example.net", "/www");
        QVERIFY(host.local->Caption()->IsActive());
        QVERIFY(!host.server->Caption()->IsActive());
        const QImage active = host.local->Caption()->grab().toImage();
        const QImage inactive = host.server->Caption()->grab().toImage();
        QCOMPARE(active.height(), 19); // inside the panel's 1-px edge, ending at y 20
        // The pixel two from the right on the middle row is caption background, expected pure blue
        // while active.
        QCOMPARE(active.pixelColor(active.width() - 2, 10), QColor(0x00, 0x00, 0xFF));
        // Title pixels: white in the active caption, light grey in the other.
        auto hasColour = [](const QImage &image, QColor colour) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 24; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        QVERIFY(hasColour(active, Qt::white));
        QVERIFY(!hasColour(active, QColor(0xDD, 0xDD, 0xDD)));
        QVERIFY(hasColour(inactive, QColor(0xDD, 0xDD, 0xDD)));
        QVERIFY(!hasColour(inactive, Qt::white));
        // SaveGrab's result is checked, so a failed save fails the test.
        QVERIFY(SaveGrab(host.local->Caption(), "panel-caption-active"));
        QVERIFY(SaveGrab(host.server->Caption(), "panel-caption-inactive"));
    }

    // A sunken 1-px edge goes round each panel, the caption inside it; the reload picture is
    // clear against the caption's blue, enabled or not.
    void aSunkenEdgeAndAReloadPictureThatShows()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        for (DirectoryPanel *panel : {static_cast<DirectoryPanel *>(host.local),
                                      static_cast<DirectoryPanel *>(host.server)}) {
            QCOMPARE(panel->frameShape(), QFrame::Panel);
            QCOMPARE(panel->frameShadow(), QFrame::Sunken);
            QCOMPARE(panel->lineWidth(), 1);
            // Caption at (1,1), 2 px narrower than the panel and 19 high; the tree starts at
            // kPanelCaptionHeight (20, as the check in the last test shows) and is height - 21
            // high, so 1 + 19 + (height - 21) + 1 adds up to the panel's height.
            QCOMPARE(panel->Caption()->geometry(), QRect(1, 1, panel->width() - 2, 19));
            QCOMPARE(panel->Tree()->geometry(),
                     QRect(1, kPanelCaptionHeight, panel->width() - 2, panel->height() - 21));
        }
        const QImage caption = host.local->Caption()->grab().toImage();
        // The blue is sampled from the same spot the caption test checks.
        const QColor blue = caption.pixelColor(caption.width() - 2, 10);
        // The contrast of the picture's strongest colour with the caption (WCAG ratio: 3 is
        // the least for a picture that must be seen).
        auto luminance = [](QColor colour) {
            auto channel = [](double value) {
                // sRGB linearisation: values at or below 0.04045 are divided by 12.92, larger ones
                // go through the 2.4 power curve; the weights then give relative luminance, 0.0722
                // for pure blue.
                return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                   0.0722 * channel(colour.blueF());
        };
        const QImage strip = ProgramWide<ImageButtonPictures>().strip.toImage();
        const int size = ImageButtonPictures::kSize;
        for (const ImageButtonLook look : {ImageButtonLook::Normal, ImageButtonLook::Disabled}) {
            // The strip holds one kSize-wide picture per look, side by side, indexed by the look's
            // integer value.
            const int left = static_cast<int>(look) * size;
            QColor strongest;
            for (int y = 0; y < size; ++y)
                for (int x = left; x < left + size; ++x)
                    if (strip.pixelColor(x, y).alpha() > strongest.alpha() || !strongest.isValid())
                        strongest = strip.pixelColor(x, y);
            // The ratio is (lighter + 0.05) / (darker + 0.05); white on pure blue gives 1.05 /
            // 0.1222, about 8.6.
            const double a = luminance(strongest) + 0.05;
            const double b = luminance(blue) + 0.05;
            QVERIFY2(std::max(a, b) / std::min(a, b) >= 3.0,
                     qPrintable(QString("look %1: %2 on %3")
                                    .arg(static_cast<int>(look))
                                    .arg(strongest.name(), blue.name())));
        }
        QVERIFY(SaveGrab(&host.window, "panels-edges"));
    }

    void everyPartOfAPanelActivatesItFirst()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // ShowNoServer puts the server panel on its message page, whose button is pressed below;
        // the reload click comes while the local panel is active.
        host.server->ShowNoServer();
        // The reload button activates before its own click posts.
        host.window.activations.clear();
        QTest::mouseClick(host.server->Caption()->Button(), Qt::LeftButton);
        // The activation is recorded exactly once, for the server panel, and the click then posts
        // ReloadServerTree exactly once.
        QCOMPARE(host.window.activations, std::vector<QWidget *>{host.server});
        QVERIFY(host.server->IsActive());
        QCOMPARE(host.Posted(), std::vector<int>{ActionNumber(ActionId::ReloadServerTree)});
        // The presses alternate between local and server parts, so each one has to switch the
        // active panel.
        const struct
        {
            QWidget *part;
            DirectoryPanel *panel;
        } presses[] = {
            {host.local->Caption(), host.local},
            {host.server->InfoBar().get(), host.server},
            {host.local->Tree().get(), host.local},
            {host.server->InfoBar()->Buttons().front(), host.server},
        };
        for (const auto &press : presses) {
            host.window.activations.clear();
            QTest::mousePress(press.part, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
            QCOMPARE(host.window.activations, std::vector<QWidget *>{press.panel});
            QVERIFY(press.panel->IsActive());
            // Released after the checks, so the next press starts with no button held.
            QTest::mouseRelease(press.part, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        }
    }

    void messagePagesOfBothSides_data()
    {
        // Page 0 rows use each panel's own not-defined call; pages 1 and 2 go through ShowMessage;
        // actions lists what each button posts, in button order.
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("page"); // 0 nothing defined, 1 load failed, 2 time zone
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<int>>("actions");
        QTest::newRow("local not defined")
            << false << 0 << "Local directory path is not defined"
            << QStringList{"Select Local Directory"}
            << QList<int>{ActionNumber(ActionId::SelectLocalDirectory)};
        QTest::newRow("server not defined")
            << true << 0 << "FTP server is not defined" << QStringList{"Select FTP Server"}
            << QList<int>{ActionNumber(ActionId::SelectServer)};
        QTest::newRow("local load failed") << false << 1 << "Cannot read the local directory"
                                           << QStringList{"Reload Local Directory"}
                                           << QList<int>{ActionNumber(ActionId::ReloadLocalTree)};
        QTest::newRow("server load failed") << true << 1 << "Cannot connect to the FTP server"
                                            << QStringList{"Reload FTP Server Directory"}
                                            << QList<int>{ActionNumber(ActionId::ReloadServerTree)};
        QTest::newRow("server time zone")
            << true << 2 << "The time zone of the FTP server is not determined"
            << QStringList{"Define Time Zone", "Set Time Zone to GMT+00:00"}
            << QList<int>{ActionNumber(ActionId::DefineTimeZone),
                          ActionNumber(ActionId::SetTimeZoneGmt)};
    }

    void messagePagesOfBothSides()
    {
        QFETCH(bool, server);
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, actions);
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        DirectoryPanel *panel = server ? static_cast<DirectoryPanel *>(host.server) : host.local;
        // The panel is activated first because its first button must then hold the keyboard focus,
        // checked below.
        host.Activate(panel);
        // Page 0 carries no detail, so its sub-caption is expected to be empty.
        const std::string detail = page == 0 ? "" : "550 Permission denied (/www/private)";
        if (page == 0 && server)
            host.server->ShowNoServer();
        else if (page == 0)
            host.local->ShowNoDirectory();
        else
            panel->ShowMessage(caption.toStdString(), detail, page == 2);
        PanelInfoBar &bar = *panel->InfoBar();
        // While a page shows, the panel's content is the info bar itself and the tree is hidden.
        QCOMPARE(panel->Content().get(), static_cast<PanelPart *>(&bar));
        QVERIFY(bar.isVisible());
        QVERIFY(!panel->Tree()->isVisible());
        QCOMPARE(bar.CaptionText(), caption);
        QCOMPARE(bar.SubCaptionText(), QString::fromStdString(detail));
        QCOMPARE(ButtonTexts(bar), std::vector<QString>(buttons.begin(), buttons.end()));
        // The first button holds the keyboard focus in the active panel; each posts its action.
        QCOMPARE(bar.FocusedIndex(), 0);
        QVERIFY(bar.Buttons().front()->hasFocus());
        // Each button is clicked in turn, so Posted must list the actions in button order.
        for (InfoBarButton *button : bar.Buttons())
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(host.Posted(), std::vector<int>(actions.begin(), actions.end()));
        // Spaces in the data tag become dashes to form the image name.
        QVERIFY(SaveGrab(panel,
                         QString("panel-page-%1").arg(QTest::currentDataTag()).replace(' ', '-')));
        // Back to the tree: the page hides, its buttons stay.
        panel->ShowTree();
        QVERIFY(!bar.isVisible());
        QVERIFY(panel->Tree()->isVisible());
        // The button count after ShowTree is the same as before.
        QCOMPARE(ButtonTexts(bar).size(), size_t(buttons.size()));
    }

    void infoBarLayoutCentresTheBlock()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // ShowMessage with only caption and detail gives one button, as the layout below assumes.
        host.local->ShowMessage("Failed", "detail");
        PanelInfoBar &bar = *host.local->InfoBar();
        const int h = bar.CaptionRect().height();
        QVERIFY(h > 0);
        // One button, a sub-caption: the block is h + 23 + 40 high, centred.
        const int top = std::max((bar.height() - (h + 23 + 40)) / 2, 20);
        QCOMPARE(bar.CaptionRect(), QRect(20, top, bar.width() - 40, h));
        // The sub-caption starts 11 px below the caption's bottom and is 12 high; the 26-high,
        // 250-wide button starts at top + h + 37, centred in the bar.
        QCOMPARE(bar.SubCaptionRect(), QRect(20, top + h - 3 + 14, bar.width() - 40, 12));
        QCOMPARE(bar.Buttons().front()->geometry(),
                 QRect((bar.width() - 250) / 2, top + h - 3 + 26 + 14, 250, 26));
        // Too low for the block: the caption stays 20 px from the top; narrower than 250 px:
        // laid out as 250 wide.
        host.local->resize(200, 100);
        // At 200 x 100 the clamp keeps the caption at 20, its width is 250 - 40 = 210 though the
        // panel is 200 wide, and the button starts at x 0.
        QCOMPARE(bar.CaptionRect().top(), 20);
        QCOMPARE(bar.CaptionRect().width(), 250 - 40);
        QCOMPARE(bar.Buttons().front()->x(), 0);
    }

    void infoBarPlacesWhatLayoutInfoBarGives_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("subCaption");
        QTest::addColumn<int>("lines"); // of the sub-caption
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QSize>("size"); // of the panel
        // The lines value must match the number of lines in each row's sub-caption.
        QTest::newRow("caption alone") << "FTP server is not defined"
                                       << "" << 0 << 0 << QSize(400, 300);
        QTest::newRow("a path") << "No access directory"
                                << "/home/ann/site/private" << 1 << 1 << QSize(400, 300);
        QTest::newRow("a path and a cause")
            << "FTP-server user name or password is incorrect"
            << "/www\n530 Login incorrect." << 2 << 1 << QSize(400, 300);
        QTest::newRow("three lines, two buttons")
            << "The time zone of the FTP server is not determined"
            << "one\ntwo\nthree" << 3 << 2 << QSize(520, 420);
        QTest::newRow("wrapped caption, narrow and low")
            << "The FTP server refused the connection because too many users are logged in"
            << "/www/private\n421 Too many users" << 2 << 1 << QSize(200, 100);
    }

    void infoBarPlacesWhatLayoutInfoBarGives()
    {
        QFETCH(QString, caption);
        QFETCH(QString, subCaption);
        QFETCH(int, lines);
        QFETCH(int, buttons);
        QFETCH(QSize, size);
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // ShowMessage puts the info bar on screen; SetCaption then replaces its texts and, as a
        // later test shows, drops its buttons, so only the buttons added here remain.
        host.local->ShowMessage("Shown", "");
        host.local->resize(size);
        PanelInfoBar &bar = *host.local->InfoBar();
        bar.SetCaption(caption, subCaption);
        for (int i = 0; i < buttons; ++i)
            bar.AddButton(QString("Button %1").arg(i), ActionNumber(ActionId::ReloadLocalTree));
        const QFont captionFont = CreateFontFromSpec(kPanelInfoBarCaptionFont);
        // Each call recomputes from the bar's current size: the caption's wrapped height in the
        // caption font at InfoBarCaptionWidth goes into LayoutInfoBar, and every rect the bar
        // holds must match the result.
        const auto placedAsLaidOut = [&] {
            const int captionHeight =
                QFontMetrics(captionFont)
                    .boundingRect(QRect(0, 0, InfoBarCaptionWidth(bar.width()), 0),
                                  Qt::TextWordWrap, caption)
                    .height();
            const InfoBarLayout layout =
                LayoutInfoBar(bar.width(), bar.height(), captionHeight, lines, buttons);
            QCOMPARE(bar.CaptionRect(), ToQRect(layout.caption));
            QCOMPARE(bar.SubCaptionRect(), ToQRect(layout.subCaption));
            std::vector<QRect> lineRects;
            for (const PanelRect &line : layout.subCaptionLines)
                lineRects.push_back(ToQRect(line));
            QCOMPARE(bar.SubCaptionLineRects(), lineRects);
            QCOMPARE(bar.Buttons().size(), size_t(buttons));
            // The size check just above ties the layout's button count to the bar's.
            for (size_t i = 0; i < layout.buttons.size(); ++i)
                QCOMPARE(bar.Buttons()[i]->geometry(), ToQRect(layout.buttons[i]));
        };
        placedAsLaidOut();
        // A failing QCOMPARE returns only from the lambda, so the failure is checked here to stop
        // before the grab and the resize.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SaveGrab(host.local, QString("panel-page-layout-%1")
                                         .arg(QTest::currentDataTag())
                                         .replace(QRegularExpression("[ ,]+"), "-")));
        // A resize lays the page out again.
        host.local->resize(size + QSize(90, 130));
        // The same lambda checks the page against the new, larger size.
        placedAsLaidOut();
    }

    void upAndDownGoRoundTheButtonsOfTheActivePanelOnly()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // Keys reach the bar only in an active panel, as the inactive check below shows.
        host.Activate(host.server);
        host.server->ShowMessage("Time zone", "", true);
        PanelInfoBar &bar = *host.server->InfoBar();
        const std::vector<InfoBarButton *> buttons = bar.Buttons();
        QCOMPARE(buttons.size(), size_t(2));
        const struct
        {
            Qt::Key key;
            int focused;
        } steps[] = {{Qt::Key_Up, 1}, {Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 0}};
        for (const auto &step : steps) {
            // The key goes to whichever widget holds the focus, as a real keypress would.
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QCOMPARE(bar.FocusedIndex(), step.focused);
            QVERIFY(buttons[static_cast<size_t>(step.focused)]->hasFocus());
        }
        // Enter on the focused button posts its action; F5 with a button focused reloads.
        QTest::keyClick(buttons[0], Qt::Key_F5);
        // F5 on the focused button posts ReloadServerTree exactly once.
        QCOMPARE(host.Posted(), std::vector<int>{ActionNumber(ActionId::ReloadServerTree)});
        // Inactive: not consumed.
        host.server->SetActive(false);
        // False means the key is left for other handling, and the focused index is unchanged.
        QVERIFY(!bar.PreTranslateKey(Qt::Key_Up, Qt::NoModifier));
        QCOMPARE(bar.FocusedIndex(), 0);
        // A new caption drops the buttons; the next first button is focused, but gets the
        // keyboard focus only in an active bar.
        bar.SetCaption("Other", "");
        // -1 means no button is focused.
        QCOMPARE(bar.FocusedIndex(), -1);
        QVERIFY(bar.Buttons().empty());
        QVERIFY(!bar.PreTranslateKey(Qt::Key_Down, Qt::NoModifier));
        bar.AddButton("One", ActionNumber(ActionId::ReloadServerTree));
        // The first added button becomes index 0 even while the bar is inactive.
        QCOMPARE(bar.FocusedIndex(), 0);
        QVERIFY(!bar.Buttons().front()->hasFocus());
    }

    void contentChangesHideTheOldPartFirst()
    {
        PanelHost host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // A reference to the one tree widget, checked across the content changes.
        PanelTreeView &tree = *host.local->Tree();
        QVERIFY(tree.IsShown());
        // Below the caption, inside the panel's 1-px edge.
        QCOMPARE(tree.geometry(), QRect(1, 20, host.local->width() - 2, host.local->height() - 21));
        host.local->ShowNoDirectory();
        // ShowNoDirectory hides the tree and makes the info bar the active part.
        QVERIFY(!tree.IsShown());
        QVERIFY(host.local->InfoBar()->IsActive());
        // A hidden tree is no view of the controller: scrolling paints only the other one.
        host.controller->ScrollTo(95, false);
        host.local->ShowTree();
        QVERIFY(tree.hasFocus());
        // After ShowTree the tree has the focus and the controller still holds the scroll of 95
        // set while the tree was hidden.
        QCOMPARE(host.controller->Scroll(), 95);
    }
};

} // namespace mirsand::test

using mirsand::test::DirectoryPanelsTest;
MIRSAND_QT_TEST(DirectoryPanelsTest);

#include "DirectoryPanelsTest.moc"
