/*
 * Tests the program's setup, name, about and help dialogs, and the message boxes, by driving real
 * widgets the way a user would. Controls are found by their object names and the OK button, named
 * "1", is clicked. Message boxes and opened web addresses go to the test seams, which record them,
 * so each test checks what the user would have been told. Dialogs that run modally are driven by a
 * callback queued with WhileModal just before the blocking call. The setup tests also read the
 * settings back from the file-backed store and watch the InstanceBroadcast signal to check what
 * was saved and who was told.
 */
#include "ui/mainwindow/FakeProjectView.h"

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/controls/HyperLink.h"
#include "ui/dialogs/items/NameDialogs.h"
#include "ui/dialogs/program/AboutDialog.h"
#include "ui/dialogs/program/SetupDialog.h"
#include "ui/help/HelpViewer.h"
#include "ui/mainwindow/MainFrame.h"

#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

namespace mirsand::test {
namespace {

// Path of the file behind the program settings store, found by casting the store to
// FileSettingsStore; any other kind of store gives an empty string.
QString SettingsFile()
{
    const auto store = std::dynamic_pointer_cast<FileSettingsStore>(ProgramSettingsStore());
    return store ? QString::fromStdString(store->FilePath()) : QString();
}

// A file that cannot be opened reads as an empty array rather than failing the caller.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks a child up by object name and type; a miss is logged with the id and handed back as
// nullptr, so the id shows up in the log before the caller uses the result.
template<typename T>
T *Control(QWidget *dialog, const char *id)
{
    T *control = dialog->findChild<T *>(id);
    if (!control) {
        qWarning("no control %s", id);
    }
    return control;
}

// Runs what while the modal dialog that opens next is shown, then closes it.
void WhileModal(std::function<void(QDialog *)> what)
{
    // The zero-delay timer only fires once control is back in an event loop, which is the loop of
    // the modal call the caller makes next, so the dialog is already active when the callback
    // looks for it.
    QTimer::singleShot(0, [what] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no modal dialog");
            return;
        }
        what(dialog);
        // A dialog that the callback has already accepted or rejected keeps the result it was
        // given; one still showing is rejected so the blocking call returns.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

// Answers name clashes from a fixed set by exact match, so "Readme.txt" and "README.TXT" count as
// different names.
class NameSet final : public NameExistsChecker
{
public:
    explicit NameSet(std::set<std::string> names)
        : m_names(std::move(names))
    {}
    bool Exists(const std::string &name) const override { return m_names.count(name) > 0; }

private:
    std::set<std::string> m_names;
};

} // namespace

// Each private slot is a Qt test, and a slot ending in _data supplies the rows for the slot of the
// same name; init runs before every test.
class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // State is reset before the settings are loaded. Tests such as setupCancelWritesNothing
        // rely on starting with no settings file and with default ProgramSettings in memory.
        ResetUiTestState();
        LoadProgramSettings();
    }

    // By default the combo box 1027 shows the direct choice and the fields 1080 to 1083 are
    // disabled; choosing index 1 enables all four. 1083 then masks what is typed. Both states are
    // saved as screenshots.
    void setupGreysTheProxyFieldsWithoutAProxy()
    {
        InstanceBroadcast broadcast(QString(), 0);
        SetupDialog dialog(nullptr, broadcast);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *type = Control<QComboBox>(&dialog, "1027");
        QCOMPARE(type->currentText(), QString("No Proxy - Direct Internet Access"));
        // The id is the failure message, so a failed check names the field that was in the wrong
        // state.
        for (const char *id : {"1080", "1081", "1082", "1083"}) {
            QVERIFY2(!dialog.findChild<QWidget *>(id)->isEnabled(), id);
        }
        QVERIFY(SaveGrab(&dialog, "program-setup-proxy-greyed"));
        type->setCurrentIndex(1);
        for (const char *id : {"1080", "1081", "1082", "1083"}) {
            QVERIFY2(dialog.findChild<QWidget *>(id)->isEnabled(), id);
        }
        QCOMPARE(Control<QLineEdit>(&dialog, "1083")->echoMode(), QLineEdit::Password);
        QCOMPARE(Control<QComboBox>(&dialog, "1022")->count(), 7);
        QCOMPARE(Control<QComboBox>(&dialog, "1023")->count(), 4);
        QVERIFY(SaveGrab(&dialog, "program-setup-proxy-enabled"));
    }

    // An empty error means the row must be accepted. storedHost and storedUser are what a reload
    // must give back. In the first row the host loses its spaces and tab and the user name its
    // spaces, but the password keeps its spaces. The direct rows show that host checks apply only
    // when a proxy is chosen.
    void setupOk_data()
    {
        QTest::addColumn<int>("proxy");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<QString>("storedHost");
        QTest::addColumn<QString>("storedUser");
        QTest::newRow("socks5 trimmed, password as typed")
            << 1 << "  proxy.example.com \t"
            << " ann "
            << " s3cret " << QString() << "proxy.example.com"
            << "ann";
        QTest::newRow("socks5 without host") << 1 << "   "
                                             << ""
                                             << ""
                                             << "The proxy server host name is not defined"
                                             << ""
                                             << "";
        QTest::newRow("socks5 invalid host") << 1 << "proxy host;rm"
                                             << ""
                                             << ""
                                             << "The proxy server host name is not valid"
                                             << ""
                                             << "";
        QTest::newRow("socks5 underscore") << 1 << "my_proxy"
                                           << ""
                                           << ""
                                           << "The proxy server host name is not valid"
                                           << ""
                                           << "";
        QTest::newRow("direct with invalid host") << 0 << "not valid!"
                                                  << ""
                                                  << "" << QString() << ""
                                                  << "";
        QTest::newRow("direct without host") << 0 << ""
                                             << ""
                                             << "" << QString() << ""
                                             << "";
    }

    // Every row also sets three other combo boxes and port 3128, so the stored record can be
    // checked in full. The indices 2, 1 and 1 come back as dateFormat 2, timeFormat 1 and the
    // Active transfer mode.
    void setupOk()
    {
        QFETCH(int, proxy);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QString, storedHost);
        QFETCH(QString, storedUser);
        InstanceBroadcast broadcast(QString(), 0);
        QSignalSpy heard(&broadcast, &InstanceBroadcast::ProgramSettingsChanged);
        SetupDialog dialog(nullptr, broadcast);
        dialog.show();
        Control<QComboBox>(&dialog, "1022")->setCurrentIndex(2);
        Control<QComboBox>(&dialog, "1023")->setCurrentIndex(1);
        Control<QComboBox>(&dialog, "1070")->setCurrentIndex(1);
        Control<QComboBox>(&dialog, "1027")->setCurrentIndex(proxy);
        Control<QLineEdit>(&dialog, "1080")->setText(host);
        Control<QSpinBox>(&dialog, "1081")->setValue(3128);
        Control<QLineEdit>(&dialog, "1082")->setText(user);
        Control<QLineEdit>(&dialog, "1083")->setText(password);
        QTest::mouseClick(Control<QPushButton>(&dialog, "1"), Qt::LeftButton);

        const ProgramSettings memory = CurrentProgramSettings();
        // A rejected entry shows exactly one error box and leaves the dialog open with the host as
        // typed. No settings file is created and nothing is broadcast.
        if (!error.isEmpty()) {
            QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
            QCOMPARE(Seams().messageBoxes.shown[0].text, error);
            QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(Control<QLineEdit>(&dialog, "1080")->text(), host); // as typed
            QVERIFY(!QFile::exists(SettingsFile()));
            QCOMPARE(heard.count(), 0);
            // The screenshot name comes from the row tag, so "socks5 without host" becomes
            // "program-setup-error-socks5-without-host".
            QVERIFY(SaveGrab(&dialog, "program-setup-error-" +
                                          QString(QTest::currentDataTag()).replace(' ', '-')));
            return;
        }
        QVERIFY(Seams().messageBoxes.shown.empty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // What the store holds now, read as another instance would.
        LoadProgramSettings();
        const ProgramSettings stored = CurrentProgramSettings();
        QCOMPARE(stored.dateFormat, memory.dateFormat);
        QCOMPARE(stored.dateFormat, 2u);
        QCOMPARE(stored.timeFormat, 1u);
        QCOMPARE(int(stored.transferMode), int(DataConnectionMode::Active));
        QCOMPARE(int(stored.proxyType), proxy);
        // The proxy fields and whole-record equality are checked only for proxy rows. The direct
        // rows typed an invalid or empty host, and nothing is asserted about how that host is
        // stored.
        if (proxy != 0) {
            QCOMPARE(QString::fromStdString(stored.proxyHostName), storedHost);
            QCOMPARE(QString::fromStdString(stored.proxyUserName), storedUser);
            QCOMPARE(QString::fromStdString(stored.proxyPassword), password);
            QCOMPARE(stored.proxyPort, 3128u);
            QCOMPARE(stored, memory);
            // The password never stands in the file in clear.
            QVERIFY(!ReadAll(SettingsFile()).contains("s3cret"));
        }
        // The signal has not arrived when the click returns. QTRY_COMPARE spins the event loop
        // until exactly one notification has come.
        QTRY_COMPARE(heard.count(), 1);
    }

    // Changing a value and then cancelling must leave no file, default settings in memory, and no
    // notification even after the queue is drained.
    void setupCancelWritesNothing()
    {
        InstanceBroadcast broadcast(QString(), 0);
        QSignalSpy heard(&broadcast, &InstanceBroadcast::ProgramSettingsChanged);
        SetupDialog dialog(nullptr, broadcast);
        dialog.show();
        Control<QComboBox>(&dialog, "1022")->setCurrentIndex(3);
        dialog.reject();
        QVERIFY(!QFile::exists(SettingsFile()));
        QVERIFY(CurrentProgramSettings() == ProgramSettings{});
        QVERIFY(FlushPostedEvents()); // an instance hears itself through the queue
        QCOMPARE(heard.count(), 0);
    }

    void setupRefusedWriteKeepsTheDialogOpenAndTellsNoOne()
    {
        // Writing this text first makes the store refuse to save. before is taken after the write,
        // but the text is never loaded, so it still holds what init loaded.
        const QByteArray damaged = "this is not a settings file {{{\n";
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        const ProgramSettings before = CurrentProgramSettings();
        InstanceBroadcast broadcast(QString(), 0);
        QSignalSpy heard(&broadcast, &InstanceBroadcast::ProgramSettingsChanged);
        SetupDialog dialog(nullptr, broadcast);
        dialog.show();
        Control<QComboBox>(&dialog, "1022")->setCurrentIndex(3);
        Control<QComboBox>(&dialog, "1070")->setCurrentIndex(1);
        QTest::mouseClick(Control<QPushButton>(&dialog, "1"), Qt::LeftButton);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QVERIFY(!Seams().messageBoxes.shown[0].text.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(ReadAll(SettingsFile()), damaged); // never overwritten
        // This instance runs on what the store holds, not on what it refused.
        QVERIFY(CurrentProgramSettings() == before);
        // Cancelling after the refusal must not apply the refused values either.
        dialog.reject();
        QVERIFY(CurrentProgramSettings() == before);
        QVERIFY(FlushPostedEvents()); // an instance hears itself through the queue
        QCOMPARE(heard.count(), 0);
    }

    // The fake factory records calls made on the project views. The record is cleared after
    // NewProject so only what follows the setup dialog is counted.
    void setupFromTheFrameReloadsOnlyOnTheBroadcast()
    {
        FakeViewFactory views;
        MainFrame frame{QString()};
        frame.Create();
        frame.NewProject();
        views.script->calls.clear();
        // Queued before Execute, this callback runs inside the setup dialog's modal loop. It saves
        // a screenshot, sets 1022 to index 4 and clicks OK.
        WhileModal([](QDialog *dialog) {
            QVERIFY(SaveGrab(dialog, "program-setup-from-frame"));
            Control<QComboBox>(dialog, "1022")->setCurrentIndex(4);
            QTest::mouseClick(Control<QPushButton>(dialog, "1"), Qt::LeftButton);
        });
        frame.Router()->UpdateStates();
        frame.Router()->Execute(ActionNumber(ActionId::ProgramSetup));
        // The dialog has closed; the pool is dropped when the broadcast arrives, not before.
        QVERIFY(views.script->calls.empty());
        // The expected calls arrive in this order, and only after the event loop delivers the
        // broadcast.
        QTRY_COMPARE(views.script->calls,
                     (std::vector<std::string>{"CloseSessions(1,0)", "MeasureColumns"}));
        // Loading another key first replaces what is in memory, so the dateFormat of 4 read after
        // reloading the default store must have come from the saved file.
        LoadProgramSettings(ProgramRegistryKey().SubKey("empty-for-this-test"));
        LoadProgramSettings();
        QCOMPARE(CurrentProgramSettings().dateFormat, 4u);
    }

    // Rows cover a name trimmed to "photos", spaces only, a slash, "..", and "docs", which the
    // checker reports as existing.
    void newDirectoryNameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("trimmed") << "  photos " << QString();
        QTest::newRow("empty") << "  "
                               << "The directory name is empty";
        QTest::newRow("slash") << "a/b"
                               << "The directory name contains inadmissible characters";
        QTest::newRow("dot dot") << ".."
                                 << "The directory name isn't valid";
        QTest::newRow("exists") << "docs"
                                << "An item (directory or file) with this name already exists";
    }

    // The path label shows the folder after a leading space, and the edit allows 256 characters. A
    // rejected name leaves the dialog open with the text exactly as typed.
    void newDirectoryNameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        const NameSet existing({"docs"});
        CreateDirectoryDialog dialog(nullptr, "Create Local Directory", &existing,
                                     "/home/ann/site");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Create Local Directory"));
        QCOMPARE(Control<QLabel>(&dialog, "1073")->text(), QString(" /home/ann/site"));
        QCOMPARE(Control<QLineEdit>(&dialog, "1072")->maxLength(), 256);
        Control<QLineEdit>(&dialog, "1072")->setText(typed);
        QTest::mouseClick(Control<QPushButton>(&dialog, "1"), Qt::LeftButton);
        if (error.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.Name(), QString("photos"));
            QVERIFY(Seams().messageBoxes.shown.empty());
            return;
        }
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text, error);
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(Control<QLineEdit>(&dialog, "1072")->text(), typed);
        // Only the slash row saves a screenshot, so the data rows produce one image and not five.
        if (QByteArray(QTest::currentDataTag()) == "slash") {
            QVERIFY(SaveGrab(&dialog, "name-dialog-new-directory"));
        }
    }

    // The item's own name and a case-only change padded with spaces are both accepted, even though
    // "Readme.txt" is in the set. Another existing name, an empty name, backslash, line feed and
    // "." are refused.
    void renameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("own name") << "Readme.txt" << QString();
        QTest::newRow("case only") << " README.TXT " << QString();
        QTest::newRow("other item") << "docs"
                                    << "An item (directory or file) with this name already exists";
        QTest::newRow("empty") << ""
                               << "The name is empty";
        QTest::newRow("backslash") << "a\\b"
                                   << "The name contains inadmissible characters";
        QTest::newRow("line feed") << "a\nb"
                                   << "The name contains inadmissible characters";
        QTest::newRow("dot") << "."
                             << "The name isn't valid";
    }

    // The edit starts with the current name. An accepted entry is returned trimmed, so "
    // README.TXT " comes back as "README.TXT".
    void renameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        const NameSet existing({"docs", "Readme.txt"});
        NameDialog dialog(nullptr, "Rename on Local Site", "Readme.txt", &existing);
        dialog.show();
        QCOMPARE(Control<QLineEdit>(&dialog, "1018")->text(), QString("Readme.txt"));
        Control<QLineEdit>(&dialog, "1018")->setText(typed);
        QTest::mouseClick(Control<QPushButton>(&dialog, "1"), Qt::LeftButton);
        if (error.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(QString::fromStdString(dialog.Name()), typed.trimmed());
            return;
        }
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text, error);
        QVERIFY(dialog.isVisible());
        QCOMPARE(Control<QLineEdit>(&dialog, "1018")->text(), typed);
        if (QByteArray(QTest::currentDataTag()) == "other item") {
            QVERIFY(SaveGrab(&dialog, "name-dialog-rename"));
        }
    }

    // Each WhileModal is queued just before the call it serves, because each callback acts on the
    // next modal dialog only.
    void nameFunctionsReturnWhatWasChosen()
    {
        const NameSet existing({"docs"});
        WhileModal([](QDialog *dialog) {
            Control<QLineEdit>(dialog, "1072")->setText(" new ");
            dialog->accept();
        });
        // Accepting " new " returns the trimmed "new"; cancelling returns an empty string.
        QCOMPARE(AskNewDirectoryName(nullptr, "Create Directory on FTP Server", &existing, "/www"),
                 QString("new"));
        WhileModal([](QDialog *dialog) { dialog->reject(); });
        QCOMPARE(AskNewDirectoryName(nullptr, "Create Directory on FTP Server", &existing, "/www"),
                 QString());
        std::string name = "old.txt";
        WhileModal([](QDialog *dialog) {
            Control<QLineEdit>(dialog, "1018")->setText("new.txt");
            dialog->reject();
        });
        // When the dialog is cancelled, the name passed in keeps its old value even though the
        // edit was changed; accepting returns true and writes the new text into it.
        QVERIFY(!RunNameDialog(nullptr, "Rename on FTP Server", name, &existing));
        QCOMPARE(name, std::string("old.txt"));
        WhileModal([](QDialog *dialog) {
            Control<QLineEdit>(dialog, "1018")->setText("new.txt");
            dialog->accept();
        });
        QVERIFY(RunNameDialog(nullptr, "Rename on FTP Server", name, &existing));
        QCOMPARE(name, std::string("new.txt"));
    }

    void promptsAndErrorBoxesAsTheUserSeesThem()
    {
        // name forms the screenshot file name. closed is the answer the box gives when WhileModal
        // rejects it: Cancel for Yes/No/Cancel, No for Yes/No, and Ok for Ok.
        struct Box
        {
            const char *name;
            QString text;
            const char *caption;
            MessageIcon icon;
            MessageButtons buttons;
            MessageAnswer closed; // what closing the box answers
        };
        const Box boxes[] = {
            {"save-prompt", "The current project has been modified. Save?", "Warning",
             MessageIcon::Warning, MessageButtons::YesNoCancel, MessageAnswer::Cancel},
            {"newer-version",
             "The project file is created in 1.7.2 version of the application. "
             "Not all data can be parsed. Continue?",
             "Warning", MessageIcon::Warning, MessageButtons::YesNo, MessageAnswer::No},
            {"read-error", "File \"/home/ann/site.mirsand\" read error", "Error",
             MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok},
            {"parse-error",
             "File \"/home/ann/site.mirsand\" parse error: unknown value \"keep\" of \"sync\" for "
             "directory \"uploads\": the values are \"inherit\", \"full\", \"merge\" and "
             "\"no-sync\"",
             "Error", MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok},
            {"version-error",
             "The project file was created in a newer version (2.0.0) of the "
             "program and cannot be opened",
             "Error", MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok},
            {"proxy-host-error", "The proxy server host name is not defined", "Error",
             MessageIcon::Error, MessageButtons::Ok, MessageAnswer::Ok},
        };
        SetMessageBoxes(nullptr); // the real boxes
        for (const Box &box : boxes) {
            QString shownText;
            WhileModal([&box, &shownText](QDialog *dialog) {
                auto *shown = qobject_cast<QMessageBox *>(dialog);
                if (shown) {
                    shownText = shown->text();
                    QVERIFY(SaveGrab(shown, QString("box-") + box.name));
                }
            });
            const MessageAnswer answer =
                ShowMessageBox(nullptr, box.text, box.caption, box.icon, box.buttons);
            QCOMPARE(shownText, box.text);
            QCOMPARE(int(answer), int(box.closed));
        }
        SetMessageBoxes(&Seams().messageBoxes);
    }

    // Clicking the link must hand the home page address to the seam's URL opener exactly once,
    // with the https scheme.
    void aboutShowsTheVersionAndOpensTheHomePage()
    {
        AboutDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(Control<QLabel>(&dialog, "1076")->text(), QString("Corvame Mirsand v1.6.0"));
        QCOMPARE(dialog.Link()->Text(), HomePageAddress());
        QVERIFY(SaveGrab(&dialog, "about"));
        QTest::mouseClick(dialog.Link(), Qt::LeftButton);
        QCOMPARE(Seams().urlOpener.opened.size(), size_t(1));
        QCOMPARE(Seams().urlOpener.opened[0], QUrl(HomePageAddress()));
        QCOMPARE(Seams().urlOpener.opened[0].scheme(), QString("https"));
    }

    void helpViewerFollowsOnlyItsOwnPages()
    {
        QTemporaryDir folder;
        const QString help = folder.filePath("help");
        QVERIFY(QDir().mkpath(help));
        // The file closes when the lambda returns, so each page is on disk before the viewer opens
        // it.
        auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The index links to a page in the folder, to a remote page, and to a page above the
        // folder, and embeds a remote image. The test checks how the viewer treats each kind of
        // link.
        write(help + "/index.html", "<html><body><h1>Contents</h1><a href=\"rules.html\">Rules</a> "
                                    "<a href=\"https://example.com/x.html\">Away</a> "
                                    "<a href=\"../outside.html\">Outside</a>"
                                    "<img src=\"https://example.com/track.png\"></body></html>");
        write(help + "/rules.html", "<html><body><h1>Rules</h1></body></html>");
        write(folder.filePath("outside.html"), "<html><body><h1>Outside</h1></body></html>");

        // The test owns the returned viewer, and unique_ptr deletes it at the end of the test.
        std::unique_ptr<HelpViewer> viewer(OpenHelpViewer(help + "/index.html"));
        QVERIFY(viewer);
        HelpBrowser *browser = viewer->Browser();
        QVERIFY(browser->isReadOnly());
        const QUrl start = browser->source();
        // A remote anchor and one that climbs out of the help folder leave the page where it was,
        // and the remote image loads as nothing.
        emit browser->anchorClicked(QUrl("https://example.com/x.html"));
        QCOMPARE(browser->source(), start);
        emit browser->anchorClicked(QUrl("../outside.html"));
        QCOMPARE(browser->source(), start);
        QVERIFY(
            browser
                ->loadResource(QTextDocument::ImageResource, QUrl("https://example.com/track.png"))
                .isNull());
        // A relative link inside the folder is followed and resolves to the local file. Nothing at
        // all goes to the URL opener.
        emit browser->anchorClicked(QUrl("rules.html"));
        QCOMPARE(browser->source(), QUrl::fromLocalFile(help + "/rules.html"));
        QVERIFY(browser->toPlainText().contains("Rules"));
        QVERIFY(Seams().urlOpener.opened.empty());
    }

    void helpFromTheFrame()
    {
        MainFrame frame{QString()};
        frame.Create();
        // The pages installed beside the program.
        MainFrame::SetHelpFolder(QStringLiteral(MIRSAND_SOURCE_DIR "/src/ui/help"));
        frame.Router()->UpdateStates();
        frame.Router()->Execute(ActionNumber(ActionId::ShowHelp));
        QVERIFY(frame.HelpWindow());
        QVERIFY(QTest::qWaitForWindowExposed(frame.HelpWindow()));
        QVERIFY(SaveGrab(frame.HelpWindow(), "help-viewer"));
        // The pages that tell what the rules, the panels and the upload do, for people to read.
        auto *viewer = qobject_cast<HelpViewer *>(frame.HelpWindow());
        QVERIFY(viewer);
        // Each page is opened through its anchor, checked by file name and saved as a screenshot.
        for (const QString page : {"rules", "panels", "upload"}) {
            emit viewer->Browser()->anchorClicked(QUrl(page + ".html"));
            QVERIFY(viewer->Browser()->source().fileName() == page + ".html");
            QVERIFY(SaveGrab(viewer, "help-" + page));
        }
        frame.HelpWindow()->close();

        // An empty folder has no index.html. Showing help then creates no window and reports one
        // read error naming the missing path.
        MainFrame missing{QString()};
        missing.Create();
        QTemporaryDir empty;
        MainFrame::SetHelpFolder(empty.path());
        missing.ShowHelp();
        // The folder is cleared before the checks, so a failing check cannot leave this setting
        // for later tests.
        MainFrame::SetHelpFolder(QString());
        QVERIFY(!missing.HelpWindow());
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("File \"%1/index.html\" read error").arg(empty.path()));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
    }
};

} // namespace mirsand::test

using mirsand::test::DialogsTest;
MIRSAND_QT_TEST(DialogsTest);

#include "DialogsTest.moc"
