// "Select FTP Server" and the time-zone dialog driven through their controls (found by id):
// what they show, what OK stores and in which order it checks, what Cancel leaves, which
// controls grey others, and pictures of every page.

#include "ModalDriver.h"
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/dialogs/project/MinuteCombo.h"
#include "ui/dialogs/project/ServerSettingsDialog.h"
#include "ui/model/dialogs/project/ServerSettingsRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace mirsand::test {
namespace {

namespace Id = ServerSettingsId;

// Looks a control up by its numeric id and casts it to the expected widget class. A missing id and
// a control of another class both give null and the same warning, so the table loops below check
// the result with QVERIFY2 (naming the id) before using it.
template<typename Widget>
Widget *Control(const TabbedDialog &dialog, int id)
{
    auto *widget = qobject_cast<Widget *>(dialog.FindControl(id));
    if (!widget)
        qWarning("no control %d of the expected kind", id);
    return widget;
}

// A project whose settings differ from every default.
std::shared_ptr<Project> SampleProject()
{
    // Each slot that needs stored values starts from this project. Every expectation in the tables
    // of controlsShowTheSettingsWithTheirLimits traces back to one assignment here.
    auto project = MakeProject();
    ProjectSettings &s = project->settings;
    s.hostName = "ftp.example.com";
    s.remoteRoot = "/site/www";
    s.encryption = Encryption::Explicit;
    s.anonymous = false;
    s.userName = "alice";
    s.password = "s3cret pass";
    // Seven lies inside the 1 to 10 range the connection-count spin box is expected to have, so it
    // is shown unclamped.
    s.connectionCount = 7;
    // A nonzero port is what leaves "Default port" unticked.
    // defaultPortFollowsTheEncryptionAndStoresZero shows that a stored 0 ticks it instead.
    s.port = 2121;
    s.transferMode = TransferMode::Active;
    s.answerTimeout = 45;
    s.reconnectionCount = 12;
    s.reconnectionTimeout = 9;
    s.encoding = ServerEncoding::Utf8;
    s.utf8Feature = false;
    s.clientInfo = true;
    // Fixed detection is expected to check the kZoneFixed radio button and leave kZoneAutoFull
    // unchecked.
    s.timeZoneDetect = TimeZoneDetection::Fixed;
    // Minutes from GMT: -300 is expected to appear in the zone combo as "GMT-05:00".
    s.timeZone = -300;
    // Forty-five minutes is expected to show as "+00:45".
    // timeCorrectionOfFortyFiveSitsBetweenThirtyAndSixty checks its neighbours in the list.
    s.timeCorrection = 45;
    s.copyFileTime = true;
    s.proxyType = ProxyType::Socks5;
    s.proxyHostName = "proxy.lan";
    s.proxyPort = 1081;
    s.proxyUserName = "bob";
    s.proxyPassword = "pw";
    return project;
}

// Every slot builds its own project and dialog and never shows them beyond what it checks. Only
// the message-box seam and other UI test state are shared, and init clears them.
class ServerSettingsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every slot, so message boxes recorded by an earlier slot never
    // count toward the empty or one-box checks below.
    void init() { ResetUiTestState(); }

    void controlsShowTheSettingsWithTheirLimits()
    {
        auto project = SampleProject();
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        QCOMPARE(dialog.windowTitle(), QString("Select FTP Server"));
        QCOMPARE(dialog.TabControl()->count(), 3);
        QCOMPARE(dialog.TabControl()->tabText(0), QString("General"));
        QCOMPARE(dialog.TabControl()->tabText(1), QString("Advanced"));
        QCOMPARE(dialog.TabControl()->tabText(2), QString("Proxy"));
        QCOMPARE(dialog.ShownPage(), 0);

        // Text fields are expected to allow 256 characters, except the two password fields, which
        // allow 255 and hide their text.
        struct EditRow
        {
            int id;
            const char *text;
            int maxLength;
            bool password;
        };
        const EditRow edits[] = {
            {Id::kHost, "ftp.example.com", 256, false}, {Id::kRoot, "/site/www", 256, false},
            {Id::kUser, "alice", 256, false},           {Id::kPassword, "s3cret pass", 255, true},
            {Id::kProxyHost, "proxy.lan", 256, false},  {Id::kProxyUser, "bob", 256, false},
            {Id::kProxyPassword, "pw", 255, true},
        };
        for (const EditRow &row : edits) {
            auto *edit = Control<QLineEdit>(dialog, row.id);
            QVERIFY2(edit, QByteArray::number(row.id));
            QCOMPARE(edit->text(), QString(row.text));
            QCOMPARE(edit->maxLength(), row.maxLength);
            // Only whether the echo mode is Password matters, so the mode is compared as a bool
            // rather than as an enum value.
            QCOMPARE(edit->echoMode() == QLineEdit::Password, row.password);
        }
        struct NumberRow
        {
            int id;
            // digits is the length limit of the spin box's inner line edit, which matches the
            // digit count of the maximum. For example, 65535 gives 5, 120 gives 3, and both 10 and
            // 99 give 2.
            int value, minimum, maximum, digits;
        };
        const NumberRow numbers[] = {
            {Id::kConnectionCount, 7, 1, 10, 2},     {Id::kPort, 2121, 1, 65535, 5},
            {Id::kAnswerTimeout, 45, 5, 120, 3},     {Id::kReconnectionCount, 12, 0, 99, 2},
            {Id::kReconnectionTimeout, 9, 1, 20, 2}, {Id::kProxyPort, 1081, 1, 65535, 5},
        };
        for (const NumberRow &row : numbers) {
            auto *spin = Control<QSpinBox>(dialog, row.id);
            QVERIFY2(spin, QByteArray::number(row.id));
            QCOMPARE(spin->value(), row.value);
            QCOMPARE(spin->minimum(), row.minimum);
            QCOMPARE(spin->maximum(), row.maximum);
            // The inner editor is the QLineEdit child every QAbstractSpinBox owns.
            QCOMPARE(spin->findChild<QLineEdit *>()->maxLength(), row.digits);
        }
        struct ComboRow
        {
            int id;
            const char *shown;
            int count;
        };
        // Beyond the selected text, each combo's item count is pinned: 27 time zones and 34 time
        // corrections.
        const ComboRow combos[] = {
            {Id::kEncryption, "Explicit FTPS", 4}, {Id::kTransferMode, "Active", 3},
            {Id::kStartEncoding, "UTF-8", 2},      {Id::kTimeZone, "GMT-05:00", 27},
            {Id::kTimeCorrection, "+00:45", 34},   {Id::kProxyType, "Socks5", 3},
        };
        for (const ComboRow &row : combos) {
            auto *combo = Control<QComboBox>(dialog, row.id);
            QVERIFY2(combo, QByteArray::number(row.id));
            QCOMPARE(combo->currentText(), QString(row.shown));
            QCOMPARE(combo->count(), row.count);
        }
        struct CheckRow
        {
            int id;
            bool checked;
        };
        const CheckRow checks[] = {
            {Id::kAnonymous, false}, {Id::kDefaultPort, false},  {Id::kUtf8, false},
            {Id::kClientInfo, true}, {Id::kCopyFileTimes, true},
        };
        for (const CheckRow &row : checks) {
            auto *check = Control<QCheckBox>(dialog, row.id);
            QVERIFY2(check, QByteArray::number(row.id));
            QCOMPARE(check->isChecked(), row.checked);
        }
        // The radio buttons are read outside the tables, and only the fixed and full-automatic
        // ones are checked here.
        QVERIFY(Control<QRadioButton>(dialog, Id::kZoneFixed)->isChecked());
        QVERIFY(!Control<QRadioButton>(dialog, Id::kZoneAutoFull)->isChecked());
    }

    // The correction combo stores minutes as item data. Finding 30 just before and 60 just after
    // the current 45 shows the list is ordered by minutes and holds 45 as its own entry.
    void timeCorrectionOfFortyFiveSitsBetweenThirtyAndSixty()
    {
        auto project = SampleProject();
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        auto *combo = Control<QComboBox>(dialog, Id::kTimeCorrection);
        const int index = combo->currentIndex();
        QCOMPARE(combo->itemData(index).toInt(), 45);
        QCOMPARE(combo->itemData(index - 1).toInt(), 30);
        QCOMPARE(combo->itemData(index + 1).toInt(), 60);
    }

    // Both passes make the same edits. The true pass presses the control with id 1 (OK), the false
    // pass the one with id 2 (Cancel).
    void okStoresEveryFieldAndCancelNothing()
    {
        for (bool ok : {true, false}) {
            auto project = SampleProject();
            const ProjectSettings before = project->settings;
            ServerSettingsDialog dialog(project, nullptr);
            dialog.InitDialog();
            // The blanks around the host test that OK trims it; the expected value has none.
            Control<QLineEdit>(dialog, Id::kHost)->setText("  other.example.org ");
            // Backslashes and a trailing separator test root normalisation: this input is expected
            // to be stored as "/new/root".
            Control<QLineEdit>(dialog, Id::kRoot)->setText("\\new\\root\\");
            Control<QComboBox>(dialog, Id::kEncryption)->setCurrentIndex(3); // plain
            Control<QLineEdit>(dialog, Id::kUser)->setText(" carol ");
            Control<QLineEdit>(dialog, Id::kPassword)->setText(" pass with blanks ");
            Control<QSpinBox>(dialog, Id::kConnectionCount)->setValue(2);
            Control<QSpinBox>(dialog, Id::kPort)->setValue(2200);
            // Per the expected settings, index 2 of the transfer-mode combo is Passive.
            Control<QComboBox>(dialog, Id::kTransferMode)->setCurrentIndex(2);
            Control<QSpinBox>(dialog, Id::kAnswerTimeout)->setValue(100);
            Control<QSpinBox>(dialog, Id::kReconnectionCount)->setValue(0);
            Control<QSpinBox>(dialog, Id::kReconnectionTimeout)->setValue(20);
            // Index 0 of the start-encoding combo maps to ServerEncoding::WindowsDefault.
            Control<QComboBox>(dialog, Id::kStartEncoding)->setCurrentIndex(0);
            Control<QCheckBox>(dialog, Id::kUtf8)->setChecked(true);
            Control<QCheckBox>(dialog, Id::kClientInfo)->setChecked(false);
            // Choosing imperfect times also greys the copy-file-times box (see
            // controlsGreyOthers), which is why copyFileTime is expected unchanged.
            Control<QRadioButton>(dialog, Id::kZoneAutoImperfect)->click();
            auto *zone = Control<QComboBox>(dialog, Id::kTimeZone);
            // Zones are chosen by their minute value held as item data: 120 is two hours east.
            zone->setCurrentIndex(zone->findData(120));
            auto *correction = Control<QComboBox>(dialog, Id::kTimeCorrection);
            correction->setCurrentIndex(correction->findData(-2));
            Control<QComboBox>(dialog, Id::kProxyType)->setCurrentIndex(1); // direct
            Control<QLineEdit>(dialog, Id::kProxyHost)->setText(" proxy2.lan ");
            Control<QSpinBox>(dialog, Id::kProxyPort)->setValue(1099);
            Control<QLineEdit>(dialog, Id::kProxyUser)->setText(" dave ");
            Control<QLineEdit>(dialog, Id::kProxyPassword)->setText(" x ");
            // OK is expected to save straight away. Cancel only closes, so the dialog need not be
            // shown for either button.
            Control<QPushButton>(dialog, ok ? 1 : 2)->click();

            // Every edited value is valid, so neither OK nor Cancel may raise a message box.
            QVERIFY(Seams().messageBoxes.shown.empty());
            if (!ok) {
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
                QVERIFY(project->settings == before);
                QVERIFY(!project->modified);
                continue;
            }
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            ProjectSettings expected = before;
            expected.hostName = "other.example.org";
            expected.remoteRoot = "/new/root";
            expected.encryption = Encryption::Plain;
            expected.userName = "carol";
            // Unlike the names and hosts, both passwords are expected to keep their leading and
            // trailing blanks.
            expected.password = " pass with blanks ";
            expected.connectionCount = 2;
            expected.port = 2200;
            expected.transferMode = TransferMode::Passive;
            expected.answerTimeout = 100;
            expected.reconnectionCount = 0;
            expected.reconnectionTimeout = 20;
            expected.encoding = ServerEncoding::WindowsDefault;
            expected.utf8Feature = true;
            expected.clientInfo = false;
            expected.timeZoneDetect = TimeZoneDetection::AutoImperfectTime;
            expected.timeZone = 120;
            expected.timeCorrection = -2;
            expected.copyFileTime = true; // greyed now, its state still saved
            expected.proxyType = ProxyType::Direct;
            expected.proxyHostName = "proxy2.lan";
            expected.proxyPort = 1099;
            expected.proxyUserName = "dave";
            expected.proxyPassword = " x ";
            // Host and root are compared on their own first so that a failure prints the differing
            // strings. The whole-struct == only reports true or false.
            QCOMPARE(project->settings.hostName, expected.hostName);
            QCOMPARE(project->settings.remoteRoot, expected.remoteRoot);
            QVERIFY(project->settings == expected);
            // After OK the dialog shows the stored, trimmed and normalised values in its fields,
            // not what was typed.
            QCOMPARE(Control<QLineEdit>(dialog, Id::kHost)->text(), QString("other.example.org"));
            QCOMPARE(Control<QLineEdit>(dialog, Id::kRoot)->text(), QString("/new/root"));
            QVERIFY2(!project->modified, "the dialog only edits; its caller marks the project");
        }
    }

    // Stored form per the cases: backslashes become slashes, runs of slashes collapse, and a
    // trailing slash is dropped. A leading slash is added, and empty input becomes "/".
    void rootIsStoredNormalised()
    {
        struct Case
        {
            const char *typed;
            const char *stored;
        };
        const Case cases[] = {
            {"\\www\\site\\", "/www/site"},
            {"", "/"},
            {"  pub//files/ ", "/pub/files"},
            {"/", "/"},
            {"a", "/a"},
        };
        // A fresh project and dialog for each case, so one case's stored root cannot feed the
        // next.
        for (const Case &c : cases) {
            auto project = SampleProject();
            ServerSettingsDialog dialog(project, nullptr);
            dialog.InitDialog();
            Control<QLineEdit>(dialog, Id::kRoot)->setText(c.typed);
            Control<QPushButton>(dialog, 1)->click();
            QCOMPARE(QString::fromStdString(project->settings.remoteRoot), QString(c.stored));
            // The root field is rewritten with the stored form, so the user sees what OK saved.
            QCOMPARE(Control<QLineEdit>(dialog, Id::kRoot)->text(), QString(c.stored));
        }
    }

    void aLongerStoredTextIsNeverCut()
    {
        // Typing stops at the limits; what the project already holds is kept whole.
        auto project = SampleProject();
        // Three hundred characters exceed the 256 limit checked above. The test expects the field
        // to show them all and OK to store them unchanged.
        project->settings.userName = std::string(300, 'u');
        // This root is already in normalised form (one leading slash, no trailing one), so
        // normalising on OK must leave all 300 characters as they are.
        project->settings.remoteRoot = "/" + std::string(299, 'r');
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        QCOMPARE(Control<QLineEdit>(dialog, Id::kUser)->text().size(), qsizetype(300));
        Control<QPushButton>(dialog, 1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(project->settings.userName, std::string(300, 'u'));
        QCOMPARE(project->settings.remoteRoot, "/" + std::string(299, 'r'));
    }

    // A stored port of 0 means "Default port": the box is ticked and the spin box greyed. The spin
    // box shows 21, or 990 for Implicit FTPS, following the encryption combo. OK still stores 0,
    // not the shown number.
    void defaultPortFollowsTheEncryptionAndStoresZero()
    {
        auto project = SampleProject();
        project->settings.port = 0;
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        auto *port = Control<QSpinBox>(dialog, Id::kPort);
        auto *encryption = Control<QComboBox>(dialog, Id::kEncryption);
        QVERIFY(Control<QCheckBox>(dialog, Id::kDefaultPort)->isChecked());
        QCOMPARE(port->value(), 21);
        QVERIFY(!port->isEnabled());
        encryption->setCurrentIndex(encryption->findText("Implicit FTPS"));
        QCOMPARE(port->value(), 990);
        encryption->setCurrentIndex(encryption->findText("Auto (Explicit FTPS or Plain FTP)"));
        QCOMPARE(port->value(), 21);
        encryption->setCurrentIndex(encryption->findText("Implicit FTPS"));
        Control<QPushButton>(dialog, 1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The port is compared against an unsigned literal because the settings field is unsigned.
        QCOMPARE(project->settings.port, 0u);
        QCOMPARE(project->settings.encryption, Encryption::Implicit);

        // Unchecked: the port is the user's again.
        ServerSettingsDialog again(project, nullptr);
        again.InitDialog();
        // The project now holds port 0, so the box starts ticked and this click unticks it.
        Control<QCheckBox>(again, Id::kDefaultPort)->click();
        auto *ownPort = Control<QSpinBox>(again, Id::kPort);
        QVERIFY(ownPort->isEnabled());
        ownPort->setValue(8990);
        Control<QPushButton>(again, 1)->click();
        // With the box unticked, the spin box value is stored as the port.
        QCOMPARE(project->settings.port, 8990u);
    }

    // The defaults named in the comment are the starting state: anonymous login, the default port,
    // full automatic times and the default proxy.
    void controlsGreyOthers()
    {
        auto project = MakeProject(); // anonymous, default port, full times, default proxy
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        // Calls FindControl directly, with no cast, since only isEnabled from QWidget is needed.
        auto enabled = [&](int id) { return dialog.FindControl(id)->isEnabled(); };
        QVERIFY(!enabled(Id::kUser) && !enabled(Id::kPassword));
        QVERIFY(!enabled(Id::kPort));
        QVERIFY(!enabled(Id::kTimeZone));
        QVERIFY(enabled(Id::kCopyFileTimes));
        for (int id : {Id::kProxyHost, Id::kProxyPort, Id::kProxyUser, Id::kProxyPassword})
            QVERIFY2(!enabled(id), QByteArray::number(id));

        // The default project is anonymous, so this click unticks the box and user name and
        // password become editable.
        Control<QCheckBox>(dialog, Id::kAnonymous)->click();
        QVERIFY(enabled(Id::kUser) && enabled(Id::kPassword));
        // Copy-file-times is expected to stay enabled only under full automatic detection. The
        // zone combo is enabled only under Fixed, as the next three clicks show.
        Control<QRadioButton>(dialog, Id::kZoneAutoImperfect)->click();
        QVERIFY(!enabled(Id::kCopyFileTimes));
        QVERIFY(!enabled(Id::kTimeZone));
        Control<QRadioButton>(dialog, Id::kZoneFixed)->click();
        QVERIFY(!enabled(Id::kCopyFileTimes));
        QVERIFY(enabled(Id::kTimeZone));
        Control<QRadioButton>(dialog, Id::kZoneAutoFull)->click();
        QVERIFY(enabled(Id::kCopyFileTimes));
        auto *proxyType = Control<QComboBox>(dialog, Id::kProxyType);
        // Socks5 enables all four proxy fields. Going back to Direct greys them again, and the
        // host field stands for the four.
        proxyType->setCurrentIndex(proxyType->findText("Socks5"));
        for (int id : {Id::kProxyHost, Id::kProxyPort, Id::kProxyUser, Id::kProxyPassword})
            QVERIFY2(enabled(id), QByteArray::number(id));
        proxyType->setCurrentIndex(proxyType->findText("Direct Internet Access"));
        QVERIFY(!enabled(Id::kProxyHost));
    }

    // Each case breaks exactly one of the two hosts. The server-host cases keep a valid proxy host
    // and the proxy cases keep a valid server host, so exactly one message box is expected per
    // case.
    void refusedHostsShowTheirPageAndFocusTheField()
    {
        struct Case
        {
            const char *what;
            const char *host;
            const char *proxyType; // shown text
            const char *proxyHost;
            const char *message;
            int page;
            int field;
        };
        // Host text with a port gets a longer message pointing to the Advanced tab. The final
        // check of this loop asserts that the tab title and checkbox text it quotes match the
        // controls.
        const Case cases[] = {
            {"empty host", "  ", "Socks5", "proxy.lan", "The FTP server host name is not defined",
             0, Id::kHost},
            {"blank inside the host", "ftp example.com", "Socks5", "proxy.lan",
             "The FTP server host name is not valid", 0, Id::kHost},
            {"a port after the host", "127.0.0.1:36357", "Socks5", "proxy.lan",
             "The FTP server host name is not valid: give the name without a port. The port is "
             "set on the Advanced tab: clear \"Default port\" and enter it in \"Port\".",
             0, Id::kHost},
            {"empty proxy host", "ftp.example.com", "Socks5", "",
             "The proxy server host name is not defined", 2, Id::kProxyHost},
            {"bad proxy host", "ftp.example.com", "Socks5", "proxy_1",
             "The proxy server host name is not valid", 2, Id::kProxyHost},
        };
        for (const Case &c : cases) {
            // init runs only once per slot, so the message-box seam is cleared for each case.
            // Otherwise the one-box count would see earlier cases.
            ResetUiTestState();
            auto project = SampleProject();
            const ProjectSettings before = project->settings;
            ServerSettingsDialog dialog(project, nullptr);
            dialog.InitDialog();
            // Shown so that focusWidget and isVisible report real focus and visibility.
            dialog.show();
            Control<QLineEdit>(dialog, Id::kHost)->setText(c.host);
            auto *proxyType = Control<QComboBox>(dialog, Id::kProxyType);
            proxyType->setCurrentIndex(proxyType->findText(c.proxyType));
            Control<QLineEdit>(dialog, Id::kProxyHost)->setText(c.proxyHost);
            // Advanced is in front, and neither failing field lives on it. The page check then
            // proves the dialog switched to page 0 or 2 itself.
            dialog.SelectPage(1); // the Advanced page in front when OK is pressed
            Control<QPushButton>(dialog, 1)->click();

            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            const ShownMessageBox &box = Seams().messageBoxes.shown.front();
            QCOMPARE(box.text, QString(c.message));
            QCOMPARE(box.caption, QString("Error"));
            QCOMPARE(box.icon, MessageIcon::Error);
            QCOMPARE(dialog.ShownPage(), c.page);
            QCOMPARE(dialog.TabControl()->currentIndex(), c.page);
            // Focus lands on the refused field, on the page just brought forward.
            QCOMPARE(dialog.focusWidget(), dialog.FindControl(c.field));
            QVERIFY2(dialog.isVisible(), c.what);
            // The dialog stays open with QDialog's initial result, which is Rejected, and the
            // project is left untouched.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY2(project->settings == before, c.what);
            // The port's place is named as the dialog shows it.
            QVERIFY(dialog.TabControl()->tabText(1) == "Advanced" &&
                    Control<QCheckBox>(dialog, Id::kDefaultPort)->text() == "Default port");
            // Closes the shown dialog before the next case builds another.
            dialog.reject();
        }
    }

    // Only Socks5 needs a proxy host. With the other two types an empty proxy host passes OK with
    // no message and is stored empty.
    void proxyHostIsCheckedOnlyForSocks5()
    {
        for (const char *type : {"Default - Program Settings", "Direct Internet Access"}) {
            auto project = SampleProject();
            ServerSettingsDialog dialog(project, nullptr);
            dialog.InitDialog();
            auto *proxyType = Control<QComboBox>(dialog, Id::kProxyType);
            proxyType->setCurrentIndex(proxyType->findText(type));
            Control<QLineEdit>(dialog, Id::kProxyHost)->setText("");
            Control<QPushButton>(dialog, 1)->click();
            QVERIFY2(Seams().messageBoxes.shown.empty(), type);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(project->settings.proxyHostName, std::string());
        }
    }

    // The cases alternate pages (2, 1, 0, 1), so each FocusControl call has to bring a different
    // page forward before the control can take focus.
    void focusControlShowsThePageThenFocuses()
    {
        auto project = SampleProject();
        ServerSettingsDialog dialog(project, nullptr);
        dialog.InitDialog();
        dialog.show();
        // Once shown, the dialog first gives focus to the tab bar.
        QCOMPARE(dialog.focusWidget(), dialog.TabControl()->tabBar());
        struct Case
        {
            int id;
            int page;
        };
        const Case cases[] = {
            {Id::kProxyUser, 2}, {Id::kAnswerTimeout, 1}, {Id::kRoot, 0}, {Id::kTimeCorrection, 1}};
        for (const Case &c : cases) {
            QWidget *control = dialog.FindControl(c.id);
            dialog.FocusControl(control);
            QCOMPARE(dialog.ShownPage(), c.page);
            QVERIFY(dialog.Page(c.page)->isVisible());
            QCOMPARE(dialog.focusWidget(), control);
        }
        // Selecting a page again hands focus back to the tab bar, even though a control held focus
        // before.
        dialog.SelectPage(0);
        QCOMPARE(dialog.focusWidget(), dialog.TabControl()->tabBar());
        // An unknown id gives null. kTabControlId gives the tab widget itself.
        QVERIFY(dialog.FindControl(4711) == nullptr);
        QCOMPARE(dialog.FindControl(kTabControlId), dialog.TabControl());
        // Controls carry their id as their object name. This is how TimeZoneDialogTest finds its
        // combo ("1058") and buttons ("1", "2") with findChild.
        QCOMPARE(dialog.FindControl(1)->objectName(), QString("1"));
    }

    // Saves one picture per page and greyed state. Each one starts from MakeProject defaults plus
    // the listed overrides, so a picture shows only those differences.
    void pagesInTheirGreyedStates()
    {
        struct Shot
        {
            const char *name;
            int page;
            std::function<void(ProjectSettings &)> set;
        };
        const Shot shots[] = {
            {"server-settings-general-anonymous", 0,
             [](ProjectSettings &s) { s.hostName = "ftp.example.com"; }},
            {"server-settings-general-login", 0,
             [](ProjectSettings &s) {
                 s.hostName = "ftp.example.com";
                 s.anonymous = false;
                 s.userName = "alice";
                 s.password = "secret";
             }},
            {"server-settings-advanced-defaults", 1, [](ProjectSettings &) {}},
            {"server-settings-advanced-own-port-fixed-zone", 1,
             [](ProjectSettings &s) {
                 s.port = 2121;
                 s.timeZoneDetect = TimeZoneDetection::Fixed;
                 s.timeZone = 120;
                 s.timeCorrection = 45;
             }},
            {"server-settings-advanced-imperfect-times", 1,
             [](ProjectSettings &s) {
                 s.timeZoneDetect = TimeZoneDetection::AutoImperfectTime;
                 // Implicit encryption with the default port makes the greyed port spin box show
                 // 990 in this picture.
                 s.encryption = Encryption::Implicit;
             }},
            {"server-settings-proxy-default", 2, [](ProjectSettings &) {}},
            {"server-settings-proxy-socks5", 2,
             [](ProjectSettings &s) {
                 s.proxyType = ProxyType::Socks5;
                 s.proxyHostName = "proxy.lan";
                 s.proxyUserName = "bob";
             }},
        };
        for (const Shot &shot : shots) {
            auto project = MakeProject();
            shot.set(project->settings);
            ServerSettingsDialog dialog(project, nullptr);
            dialog.InitDialog();
            // The page is chosen before showing, so the grab captures it without a later repaint.
            dialog.SelectPage(shot.page);
            dialog.show();
            // Waits until the window system exposes the window, so the grab is not taken of an
            // unpainted window.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // SaveGrab reports failure by returning false; the picture name is the failure
            // message.
            QVERIFY2(SaveGrab(&dialog, shot.name), shot.name);
            dialog.reject();
        }
    }
};

// ShowTimeZoneDialog blocks in its own event loop. Each test therefore registers an OnNextModal
// action first, and that action reads and drives the dialog from inside the loop. A failing
// QVERIFY inside an action only returns from the action; OnNextModal then rejects the dialog if it
// is still open.
class TimeZoneDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void okTakesTheChosenZone()
    {
        // 60 minutes is expected to preselect the combo item whose data is 60. Choosing
        // "GMT-03:00" writes -180 back through the reference.
        int minutes = 60;
        int shownMinutes = 0;
        QString title;
        OnNextModal([&](QDialog *dialog) {
            title = dialog->windowTitle();
            auto *combo = dialog->findChild<QComboBox *>("1058");
            QVERIFY(combo);
            shownMinutes = combo->currentData().toInt();
            QCOMPARE(combo->count(), 27);
            combo->setCurrentIndex(combo->findText("GMT-03:00"));
            dialog->findChild<QPushButton *>("1")->click();
        });
        // Returns true on OK and only then overwrites minutes.
        QVERIFY(ShowTimeZoneDialog(nullptr, minutes));
        QCOMPARE(title, QString("Select FTP Server Time Zone"));
        QCOMPARE(shownMinutes, 60);
        QCOMPARE(minutes, -180);
    }

    void aZoneOffTheHourIsShownAndKept()
    {
        // 330 is not among the 27 regular items, so the combo is expected to grow to 28 to show
        // "GMT+05:30". OK writes the same 330 back.
        int minutes = 330;
        OnNextModal([&](QDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>("1058");
            QCOMPARE(combo->count(), 28);
            QCOMPARE(combo->currentText(), QString("GMT+05:30"));
            dialog->findChild<QPushButton *>("1")->click();
        });
        QVERIFY(ShowTimeZoneDialog(nullptr, minutes));
        QCOMPARE(minutes, 330);
    }

    // New Zealand's summer and Tonga are at +13:00, Kiribati's Line Islands at +14:00: a
    // stored zone there is shown and kept, and the last zone can be chosen.
    void zonesBeyondTwelveHoursAreShownAndChosen()
    {
        // 780 minutes is 13 hours, shown as "GMT+13:00". The last item is "GMT+14:00", so choosing
        // it stores 14 × 60 = 840.
        int minutes = 780;
        QString shown;
        OnNextModal([&](QDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>("1058");
            shown = combo->currentText();
            QCOMPARE(combo->itemText(combo->count() - 1), QString("GMT+14:00"));
            combo->setCurrentIndex(combo->count() - 1);
            dialog->findChild<QPushButton *>("1")->click();
        });
        QVERIFY(ShowTimeZoneDialog(nullptr, minutes));
        QCOMPARE(shown, QString("GMT+13:00"));
        QCOMPARE(minutes, 840);
    }

    void cancelLeavesTheMinutes()
    {
        int minutes = -120;
        // The selection is changed before Cancel, so the unchanged -120 shows that Cancel discards
        // the choice.
        OnNextModal([&](QDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>("1058");
            combo->setCurrentIndex(0);
            QVERIFY(SaveGrab(dialog, "time-zone-dialog"));
            dialog->findChild<QPushButton *>("2")->click();
        });
        QVERIFY(!ShowTimeZoneDialog(nullptr, minutes));
        QCOMPARE(minutes, -120);
    }

    void comboMinutesOfAnEmptySelection()
    {
        QComboBox combo;
        // 721 matches no correction entry, leaving index -1, and GetComboMinutes reads an empty
        // selection as 0.
        FillTimeCorrectionCombo(&combo, 721); // above the list: nothing selected
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(GetComboMinutes(&combo), 0);
        // Refilling the same combo for a zone of -60 selects that zone, and its minutes are read
        // back.
        FillTimeZoneCombo(&combo, -60);
        QCOMPARE(GetComboMinutes(&combo), -60);
        // An item carrying 900 minutes is read back as 840, the largest zone offered.
        combo.addItem("out of range", 900);
        combo.setCurrentIndex(combo.count() - 1);
        QCOMPARE(GetComboMinutes(&combo), 840);
    }
};

} // namespace
} // namespace mirsand::test

using mirsand::test::ServerSettingsDialogTest;
using mirsand::test::TimeZoneDialogTest;
MIRSAND_QT_TEST(ServerSettingsDialogTest);
MIRSAND_QT_TEST(TimeZoneDialogTest);

#include "ServerSettingsDialogTest.moc"
