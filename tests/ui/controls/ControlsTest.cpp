// The owner-drawn controls driven with real Qt input events: which sequences post the
// button's action, the router's enable flag, panel activation, the link, the fonts and the
// program-wide holders; plus pictures of every look.

#include "support/qt/QtTestSupport.h"

#include "support/UiModelDoubles.h"

#include "ui/controls/FontSpec.h"
#include "ui/controls/HyperLink.h"
#include "ui/controls/ImageButton.h"
#include "ui/controls/InfoBarButton.h"
#include "ui/controls/PanelActivation.h"
#include "ui/controls/ProgramWideHolders.h"
#include "ui/controls/WindowText.h"
#include "ui/model/commands/CommandRouter.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace mirsand::test {
namespace {

// The one action the handler reports and runs; it also indexes the handler's flags.
constexpr int kAction = 7;

class TestHandler final : public ActionHandler
{
public:
    // The router asks each handler for flags; only kAction's flag follows enabled.
    void QueryActionState(ActionFlags &flags) override { flags[kAction] = enabled ? 1 : 0; }
    // Records every action the router runs, so tests can count executions separately from posts.
    void ExecuteAction(int action) override { executed.push_back(action); }
    bool enabled = true;
    std::vector<int> executed;
};

// A parent that counts the activation requests of its children.
class PanelStandIn : public QWidget
{
public:
    // Activation requests are consumed here and their sources recorded; every other event goes on
    // to QWidget.
    bool event(QEvent *event) override
    {
        if (event->type() == PanelActivationEvent::EventType()) {
            sources.push_back(static_cast<PanelActivationEvent *>(event)->Source());
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<QWidget *> sources;
};

struct RouterFixture
{
    // Posts collect in the held delivery's queue until DeliverAll runs them. UpdateStates runs
    // after the handler is added, so buttons made later start enabled.
    RouterFixture()
        : delivery(std::make_shared<HeldDelivery>())
        , router(MakeCommandRouter(MainCommandIds(), delivery))
    {
        router->AddHandler(&handler);
        router->UpdateStates();
    }
    // Unregisters the handler so the router keeps no pointer to it once the fixture ends.
    ~RouterFixture() { router->RemoveHandler(&handler); }
    std::shared_ptr<HeldDelivery> delivery;
    TestHandler handler;
    std::shared_ptr<CommandRouter> router;
};

// A holder that counts how often it is made and released.
struct Counted
{
    Counted() { ++made; }
    ~Counted() { ++released; }
    // Counts run across the whole test program and are not reset by init, so only one test uses
    // this type.
    static inline int made = 0;
    static inline int released = 0;
};

void SendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // The global position comes from mapToGlobal, so local and screen coordinates agree. sendEvent
    // delivers synchronously, without the platform.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

enum Step
{
    In,
    Out,
    Leave,
    Down,
    Up,
    RightDown,
    Space,
    SpaceRepeat,
    SpaceUp,
    Enter,
    FocusAway,
};

// Drives the widget; `held` follows the left button.
void Drive(QWidget *button, QWidget *elsewhere, const std::vector<Step> &steps)
{
    const QPoint inside(5, 5);
    // Twenty pixels past the button's right edge, so a move here leaves the button's area.
    const QPoint outside(button->width() + 20, 5);
    QPoint at = inside;
    // Tracks the left button so that moves during a press carry it in the buttons mask, as a real
    // drag does.
    Qt::MouseButtons held = Qt::NoButton;
    for (Step step : steps) {
        switch (step) {
        case In:
            at = inside;
            SendMouse(button, QEvent::MouseMove, at, Qt::NoButton, held);
            break;
        case Out:
            at = outside;
            SendMouse(button, QEvent::MouseMove, at, Qt::NoButton, held);
            break;
        case Leave: {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            break;
        }
        case Down:
            // Set before sending, so the press itself reports the left button as held.
            held = Qt::LeftButton;
            SendMouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton, held);
            break;
        case Up:
            held = Qt::NoButton;
            SendMouse(button, QEvent::MouseButtonRelease, at, Qt::LeftButton, held);
            break;
        case RightDown:
            // A right-button press and release that leave the left-button state untouched.
            SendMouse(button, QEvent::MouseButtonPress, at, Qt::RightButton,
                      held | Qt::RightButton);
            SendMouse(button, QEvent::MouseButtonRelease, at, Qt::RightButton, held);
            break;
        case Space:
            QTest::keyPress(button, Qt::Key_Space);
            break;
        case SpaceRepeat:
            // The last argument marks both events as auto-repeated, as a held key produces.
            QTest::simulateEvent(button, true, Qt::Key_Space, Qt::NoModifier, " ", true);
            QTest::simulateEvent(button, false, Qt::Key_Space, Qt::NoModifier, " ", true);
            break;
        case SpaceUp:
            QTest::keyRelease(button, Qt::Key_Space);
            break;
        case Enter:
            QTest::keyClick(button, Qt::Key_Return);
            break;
        case FocusAway:
            // Moves keyboard focus to the other widget in the panel, taking it from the button.
            elsewhere->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

} // namespace

class ControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void infoBarButtonInputSequences()
    {
        struct Case
        {
            const char *what;
            std::vector<Step> steps;
            int posts;
        };
        // Each case lists a sequence of steps and how many posts it must produce. Only a sequence
        // that ends with the same input that started it, while the pointer or focus is still on
        // the button, posts once.
        const std::vector<Case> cases = {
            {"click", {In, Down, Up}, 1},
            {"drag out and release", {In, Down, Out, Up}, 0},
            {"drag out and back, release", {In, Down, Out, In, Up}, 1},
            {"pointer left, release", {In, Down, Leave, Up}, 0},
            {"right button", {In, RightDown}, 0},
            {"Enter", {Enter}, 1},
            {"Space", {Space, SpaceRepeat, SpaceRepeat, SpaceUp}, 1},
            {"Space released with the mouse held", {In, Down, Space, SpaceUp}, 0},
            {"mouse released with Space held", {In, Space, Down, Up}, 0},
            {"focus lost with Space held", {Space, FocusAway, SpaceUp}, 0},
            {"focus lost with the mouse held", {In, Down, FocusAway, Up}, 0},
        };
        // Fresh router, panel and button per case, so no pressed or hot state carries over.
        for (const Case &c : cases) {
            RouterFixture fixture;
            PanelStandIn panel;
            QLineEdit elsewhere(&panel);
            elsewhere.setGeometry(0, 40, 100, 20);
            auto *button = new InfoBarButton("Reload", fixture.router, kAction);
            button->Create(&panel);
            button->setGeometry(0, 0, 120, 26);
            panel.show();
            // Key events reach the button only once its window is active and the button has focus.
            QApplication::setActiveWindow(&panel);
            QVERIFY(QTest::qWaitForWindowActive(&panel));
            button->setFocus(Qt::OtherFocusReason);
            QVERIFY2(button->hasFocus(), c.what);

            Drive(button, &elsewhere, c.steps);
            // Enter posts after its pressed look has been shown, from a timer of that length:
            // one as long, started now, fires after it.
            QVERIFY(RunTimersStartedBefore(InfoBarButtonInput::kEnterPressedMilliseconds));
            // Posts are counted while still queued; executions are counted only after DeliverAll.
            QVERIFY2(static_cast<int>(fixture.delivery->queued.size()) == c.posts, c.what);
            fixture.delivery->DeliverAll();
            QVERIFY2(static_cast<int>(fixture.handler.executed.size()) == c.posts, c.what);
        }
    }

    void enterShowsThePressedLookFirst()
    {
        RouterFixture fixture;
        PanelStandIn panel;
        auto *button = new InfoBarButton("Reload", fixture.router, kAction);
        button->Create(&panel);
        button->resize(120, 26);
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        // Right after the key click the pressed look shows and nothing is posted yet.
        QCOMPARE(button->Look(), InfoBarButtonLook::Pressed);
        QVERIFY(fixture.delivery->queued.empty());
        QTRY_COMPARE(fixture.delivery->queued.size(), size_t(1));
        // Once the timer has posted, the look returns to Focused because the button still has
        // focus.
        QCOMPARE(button->Look(), InfoBarButtonLook::Focused);
    }

    void buttonsFollowTheRouterFlag()
    {
        RouterFixture fixture;
        // Disabled before the buttons exist, so they start disabled.
        fixture.handler.enabled = false;
        fixture.router->UpdateStates();
        PanelStandIn panel;
        auto *infoButton = new InfoBarButton("Reload", fixture.router, kAction);
        infoButton->Create(&panel);
        auto *imageButton = new ImageButton;
        imageButton->Create(&panel, fixture.router, kAction, "Reload");
        QVERIFY(!infoButton->isEnabled());
        QVERIFY(!imageButton->isEnabled());
        QCOMPARE(infoButton->Look(), InfoBarButtonLook::Disabled);
        QCOMPARE(imageButton->Look(), ImageButtonLook::Disabled);
        // A disabled button posts nothing.
        Drive(infoButton, &panel, {In, Down, Up});
        Drive(imageButton, &panel, {In, Down, Up});
        QVERIFY(fixture.delivery->queued.empty());

        fixture.handler.enabled = true;
        fixture.router->UpdateStates();
        QVERIFY(infoButton->isEnabled());
        QVERIFY(imageButton->isEnabled());
        Drive(infoButton, &panel, {In, Down, Up});
        Drive(imageButton, &panel, {In, Down, Up});
        // One post from each button.
        QCOMPARE(fixture.delivery->queued.size(), size_t(2));

        // A button gone is no longer told.
        delete infoButton;
        delete imageButton;
        fixture.router->UpdateStates();
    }

    void pressesAskThePanelForActivationFirst()
    {
        RouterFixture fixture;
        PanelStandIn panel;
        auto *infoButton = new InfoBarButton("Reload", fixture.router, kAction);
        infoButton->Create(&panel);
        infoButton->setGeometry(0, 30, 100, 24);
        auto *imageButton = new ImageButton;
        imageButton->Create(&panel, fixture.router, kAction, "Reload");
        // Both button kinds are checked with every mouse button.
        for (QWidget *button :
             {static_cast<QWidget *>(infoButton), static_cast<QWidget *>(imageButton)}) {
            for (Qt::MouseButton which : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
                panel.sources.clear();
                SendMouse(button, QEvent::MouseButtonPress, QPoint(3, 3), which, which);
                // Each press asks exactly once, with the pressed button as the source.
                QCOMPARE(panel.sources.size(), size_t(1));
                QCOMPARE(panel.sources[0], button);
                // The release leaves no button held before the next round.
                SendMouse(button, QEvent::MouseButtonRelease, QPoint(3, 3), which, Qt::NoButton);
            }
        }
    }

    void imageButtonTakesNoFocus()
    {
        RouterFixture fixture;
        PanelStandIn panel;
        QLineEdit edit(&panel);
        edit.setGeometry(0, 30, 100, 20);
        auto *button = new ImageButton;
        button->Create(&panel, fixture.router, kAction, "Reload the folder");
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        edit.setFocus();
        // A button that takes no focus can be clicked while the edit keeps focus, and it still
        // posts.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        Drive(button, &panel, {In, Down, Up});
        QVERIFY(edit.hasFocus());
        QVERIFY(!button->hasFocus());
        QCOMPARE(fixture.delivery->queued.size(), size_t(1));
        // Create places the button at a fixed 16 by 16 square, two pixels in from the parent's
        // corner.
        QCOMPARE(button->geometry(), QRect(2, 2, 16, 16));
        QCOMPARE(button->toolTip(), QString("Reload the folder"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }

    void linkTextIsCutAfter255Characters()
    {
        HyperLink link(QString(300, 'x'));
        // Three hundred characters are cut to 255.
        QCOMPARE(link.ShownText().size(), qsizetype(255));
        link.SetText(QString(255, 'y'));
        QCOMPARE(link.ShownText(), QString(255, 'y'));
        // Never half a character: a pair that straddles the cut goes whole.
        link.SetText(QString(254, 'z') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail");
        // 254 characters plus the two-unit pair would reach 256, so the whole pair is dropped and
        // 254 remain.
        QCOMPARE(link.ShownText(), QString(254, 'z'));
        link.resize(300, 20);
        QVERIFY(SaveGrab(&link, "hyperlink-long"));
    }

    void linkHoverAndClicks()
    {
        HyperLink link("https://www.example.com/");
        QSignalSpy clicked(&link, &HyperLink::clicked);
        // Underlined only while the pointer is over the link.
        QVERIFY(!link.CurrentFont().underline());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&link, &enter);
        QVERIFY(link.CurrentFont().underline());
        for (Qt::MouseButton which : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SendMouse(&link, QEvent::MouseButtonPress, QPoint(2, 2), which, which);
            SendMouse(&link, QEvent::MouseButtonRelease, QPoint(2, 2), which, Qt::NoButton);
        }
        QCOMPARE(clicked.count(), 2); // left and right, not middle
        link.setEnabled(false);
        // Disabling removes the underline even though the pointer has not left.
        QVERIFY(!link.CurrentFont().underline());
        SendMouse(&link, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
        // A disabled link ignores presses.
        QCOMPARE(clicked.count(), 2);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&link, &leave);
        // A Leave event ends hovering.
        QVERIFY(!link.Hovering());
    }

    void eachFontSpecFitsItsCell()
    {
        const FontSpec specs[] = {
            kInfoBarButtonFont,   kPanelInfoBarCaptionFont, kPanelInfoBarSubCaptionFont,
            kPanelCaptionFont,    kPanelTreeViewFont,       kPanelTreeViewErrorFont,
            kTextProgressBarFont, kUploadTreeViewFont,      kUploadChangesWindowFont,
        };
        const QString expectedFace =
            QFontDatabase::hasFamily("Tahoma") ? QString("Tahoma") : QString("DejaVu Sans");
        for (const FontSpec &spec : specs) {
            // Every spec names the same face; CreateFontFromSpec resolves the face actually
            // installed.
            QCOMPARE(QString::fromStdString(spec.face), QString("Tahoma"));
            const QFont font = CreateFontFromSpec(spec);
            const QString what = QString("%1 %2").arg(spec.height).arg(spec.bold);
            QCOMPARE(QFontInfo(font).family(), expectedFace);
            QCOMPARE(font.bold(), spec.bold);
            // The spec's height is a cell in pixels that the font's line height must not exceed.
            QVERIFY2(QFontMetrics(font).height() <= spec.height, qPrintable(what));
            // The largest size that fits: one pixel more does not.
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            QVERIFY2(QFontMetrics(larger).height() > spec.height, qPrintable(what));
        }
        // A face that is not installed falls back.
        QCOMPARE(InstalledFontFace("No Such Face Anywhere"), QString("DejaVu Sans"));
    }

    void holdersAreReleasedAndMadeAgain()
    {
        // ProgramWide hands out the same instance until teardown.
        Counted *first = &ProgramWide<Counted>();
        QCOMPARE(&ProgramWide<Counted>(), first);
        QCOMPARE(Counted::made, 1);
        // Teardown destroys the holders; the next call makes a new one.
        TeardownGdiHolders();
        QCOMPARE(Counted::released, 1);
        ProgramWide<Counted>();
        QCOMPARE(Counted::made, 2);
        // The shared button font and pictures go the same way.
        const QFont font = ProgramWide<InfoBarButtonResources>().font;
        QVERIFY(!ProgramWide<ImageButtonPictures>().strip.isNull());
        TeardownGdiHolders();
        QCOMPARE(Counted::released, 2);
        // The rebuilt font equals the old one because it is made from the same spec.
        QCOMPARE(ProgramWide<InfoBarButtonResources>().font, font);
    }

    void fieldTextsTrimmedOrNot()
    {
        QLineEdit edit;
        // Blanks, a tab and a no-break space around a name with an inner blank.
        edit.setText(QString::fromUtf8(" \tmy site\xC2\xA0 "));
        // Untrimmed, the text comes back exactly, as UTF-8.
        QCOMPARE(GetWindowTextString(&edit, false), std::string(" \tmy site\xC2\xA0 "));
        // Trimming removes the spaces, tab and no-break space at both ends and keeps the inner
        // blank.
        QCOMPARE(GetWindowTextString(&edit, true), std::string("my site"));
        QComboBox combo;
        combo.setEditable(true);
        combo.setEditText(" ftp.example ");
        // An editable combo box is read through its edit text.
        QCOMPARE(GetWindowTextString(&combo, true), std::string("ftp.example"));
        edit.setText(QString());
        QCOMPARE(GetWindowTextString(&edit, true), std::string());
        // A null widget gives an empty string.
        QCOMPARE(GetWindowTextString(nullptr, true), std::string());
    }

    // Pictures of every look, for people to look at.
    void screenshotsOfEveryLook()
    {
        RouterFixture fixture;
        PanelStandIn panel;
        panel.resize(600, 200);
        QLineEdit elsewhere(&panel);
        elsewhere.setGeometry(400, 150, 100, 20);
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel));

        struct InfoShot
        {
            const char *name;
            std::vector<Step> steps;
            bool enabled;
            bool focus;
            InfoBarButtonLook look;
        };
        const InfoShot infoShots[] = {
            {"infobar-normal", {}, true, false, InfoBarButtonLook::Normal},
            {"infobar-hot", {In}, true, false, InfoBarButtonLook::Hot},
            {"infobar-pressed", {In, Down}, true, false, InfoBarButtonLook::Pressed},
            {"infobar-focused", {}, true, true, InfoBarButtonLook::Focused},
            {"infobar-disabled", {}, false, false, InfoBarButtonLook::Disabled},
        };
        // Each shot sets the router flag, focus and steps, and checks the look before saving a
        // picture.
        for (const InfoShot &shot : infoShots) {
            fixture.handler.enabled = shot.enabled;
            fixture.router->UpdateStates();
            // Focus starts elsewhere, so only shots asking for focus give it to the button.
            elsewhere.setFocus();
            // A stack button is made per shot and destroyed at the end of each iteration.
            InfoBarButton button("Select Local Directory...", fixture.router, kAction);
            button.Create(&panel);
            button.setGeometry(10, 10, 200, 26);
            if (shot.focus)
                button.setFocus();
            Drive(&button, &elsewhere, shot.steps);
            QCOMPARE(button.Look(), shot.look);
            QVERIFY(SaveGrab(&button, shot.name));
        }

        fixture.handler.enabled = true;
        fixture.router->UpdateStates();
        struct ImageShot
        {
            const char *name;
            std::vector<Step> steps;
            bool enabled;
            ImageButtonLook look;
        };
        const ImageShot imageShots[] = {
            {"imagebutton-normal", {}, true, ImageButtonLook::Normal},
            {"imagebutton-disabled", {}, false, ImageButtonLook::Disabled},
            {"imagebutton-hot", {In}, true, ImageButtonLook::Hot},
            {"imagebutton-hot-pressed", {In, Down}, true, ImageButtonLook::HotPressed},
        };
        for (const ImageShot &shot : imageShots) {
            fixture.handler.enabled = shot.enabled;
            fixture.router->UpdateStates();
            // The image button sits on a caption with a filled background, and the caption is
            // grabbed so the picture shows the button over it.
            QWidget caption(&panel);
            caption.setGeometry(10, 60, 20, 20);
            caption.setAutoFillBackground(true);
            ImageButton button;
            button.Create(&caption, fixture.router, kAction, "Reload");
            Drive(&button, &elsewhere, shot.steps);
            QCOMPARE(button.Look(), shot.look);
            QVERIFY(SaveGrab(&caption, shot.name));
        }

        struct LinkShot
        {
            const char *name;
            bool hover;
            bool enabled;
        };
        const LinkShot linkShots[] = {
            {"hyperlink-normal", false, true},
            {"hyperlink-hover", true, true},
            {"hyperlink-disabled", false, false},
        };
        for (const LinkShot &shot : linkShots) {
            HyperLink link("www.corvame.example/mirsand", &panel);
            link.setGeometry(10, 100, 250, 20);
            link.setEnabled(shot.enabled);
            link.show();
            if (shot.hover) {
                // An enter event alone sets the hover look; no real pointer is needed.
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                QApplication::sendEvent(&link, &enter);
            }
            QVERIFY(SaveGrab(&link, shot.name));
        }
    }
};

MIRSAND_QT_TEST(ControlsTest);

} // namespace mirsand::test

#include "ControlsTest.moc"
