// The server log window: a tab per session from a copy of the store, saving through the file
// picker, and the error box when the file cannot be written.

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"
#include "ui/dialogs/DialogTestSupport.h"

#include "engine/settings/RegistryKey.h"
#include "ui/dialogs/log/FTPLogWindow.h"
#include "ui/model/commands/BusyMark.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace mirsand::test {

namespace {

// Builds a fresh store for each test with lines under session indexes 0, 1 and 2 (four, three and
// two lines), added under both encoding flags, so the window shows three tabs and the saved file
// can be checked session by session.
std::shared_ptr<FTPLogStore> ThreeSessions()
{
    auto store = std::make_shared<FTPLogStore>();
    store->AddLine(0, "*** Connecting to ftp.example.com:21", kEncodingAnsi);
    store->AddLine(0, "220 Willkommen auf dem Server", kEncodingUtf8);
    store->AddLine(0, "CWD /Fotos/M\xC3\xBCnchen", kEncodingUtf8);
    store->AddLine(0, "250 Verzeichnis gewechselt \xE2\x86\x92 /Fotos/M\xC3\xBCnchen",
                   kEncodingUtf8);
    store->AddLine(1, "*** Connecting to ftp.example.com:21", kEncodingAnsi);
    store->AddLine(1, "STOR /caf\xE9/men\xFC.html", kEncodingAnsi);
    store->AddLine(1, "226 Transfer complete", kEncodingAnsi);
    store->AddLine(2, "PASS ******", kEncodingUtf8);
    store->AddLine(2,
                   "230 \xD0\x92\xD1\x85\xD0\xBE\xD0\xB4 \xD0\xB2\xD1\x8B\xD0\xBF\xD0\xBE"
                   "\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD",
                   kEncodingUtf8);
    return store;
}

// Reads the text of the tab page at index; the static_cast assumes each page is a QPlainTextEdit
// and does not check it.
QString TabText(FTPLogWindow &window, int index)
{
    return static_cast<QPlainTextEdit *>(window.Tabs()->widget(index))->toPlainText();
}

// Looks the action up by object name, so the test drives the same QAction the menu would; a name
// that matches nothing gives null.
QAction *Action(FTPLogWindow &window, const char *name)
{
    return window.findChild<QAction *>(name);
}

// Acts once the window is up and filled.
void WhenFilled(FTPLogWindow &window, std::function<void()> action)
{
    // Runs the action only once the window is visible, the "WaitDialog" is gone and at least one
    // tab exists, that is, after the window has filled itself from the store; closing right after
    // ends the run so the test can check what the action saw.
    WhenTrue(
        [&window] {
            return window.isVisible() && !VisibleWindow("WaitDialog") && window.Tabs()->count() > 0;
        },
        [&window, action] {
            action();
            window.close();
        });
}

} // namespace

class FTPLogWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Resets the seams before each slot, so the counts of recorded picker requests and message
    // boxes below start from zero.
    void init() { ResetUiTestState(); }

    // Only indexes 0 and 3 hold lines, yet four tabs appear: tabs run from 0 up to the highest
    // index, the ones between stay empty, and each line is shown followed by "\n".
    void fourTabsForIndex3AndLaterLinesAbsent()
    {
        auto store = std::make_shared<FTPLogStore>();
        store->AddLine(0, "220 ready", kEncodingUtf8);
        store->AddLine(3, "*** Connected", kEncodingAnsi);
        FTPLogWindow window(store);
        // Stays false if the action never ran, since a QCOMPARE inside it would then never be
        // reached.
        bool checked = false;
        WhenFilled(window, [&] {
            // Added after the window took its copy, so tab 0 still shows only "220 ready\n".
            store->AddLine(0, "QUIT", kEncodingAnsi);
            QCOMPARE(window.Tabs()->count(), 4);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(window.Tabs()->tabText(i), QString("Session %1").arg(i + 1));
            QCOMPARE(TabText(window, 0), QString("220 ready\n"));
            QCOMPARE(TabText(window, 1), QString());
            QCOMPARE(TabText(window, 3), QString("*** Connected\n"));
            QVERIFY(static_cast<QPlainTextEdit *>(window.Tabs()->widget(0))->isReadOnly());
            QCOMPARE(window.windowTitle(), QString("FTP Server Log"));
            // The program counts as busy while the window runs and no longer once Run has
            // returned, as the check after Run shows.
            QVERIFY(IsProgramBusy());
            checked = true;
        });
        window.Run(nullptr);
        QVERIFY(checked);
        QVERIFY(!IsProgramBusy());
    }

    void savesWhatItShowsThroughThePicker()
    {
        auto store = ThreeSessions();
        FTPLogWindow window(store);
        // The queued answer is what the recording picker hands back as the chosen file.
        const QString path = TestHomeFolder() + "/saved.log";
        Seams().filePickers.answers.push_back(path);
        WhenFilled(window, [&] {
            store->AddLine(1, "QUIT", kEncodingAnsi); // after the copy: not saved
            Action(window, "SaveLog")->trigger();
        });
        window.Run(nullptr);
        QCOMPARE(Seams().filePickers.requests.size(), size_t(1));
        const PickerRequest &request = Seams().filePickers.requests[0];
        QCOMPARE(request.kind, PickerKind::SaveFile);
        QCOMPARE(request.title, QString("Select Log-File Name"));
        QCOMPARE(request.filters.size(), size_t(1));
        QCOMPARE(request.filters[0].extension, QString("log"));
        QCOMPARE(request.filters[0].description, QString("Log-Files"));
        QCOMPARE(request.defaultExtension, QString("log"));
        QVERIFY(request.confirmOverwrite); // a file that exists is replaced only when confirmed
        QVERIFY(Seams().messageBoxes.shown.empty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Each session is written as a "*** Session N ***" header, N counted from 1, followed by
        // its lines, every line ending in "\r\n".
        QVERIFY(bytes.startsWith("*** Session 1 ***\r\n*** Connecting"));
        // The session 2 lines, added as ANSI, come back byte for byte, and the session 3 header
        // follows their last line directly, with no blank line between.
        QVERIFY(bytes.contains("*** Session 2 ***\r\n*** Connecting to ftp.example.com:21\r\n"
                               "STOR /caf\xE9/men\xFC.html\r\n226 Transfer complete\r\n"
                               "*** Session 3 ***\r\n"));
        QVERIFY(!bytes.contains("QUIT"));
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void aFileThatCannotBeWrittenIsSaidInAnErrorBox()
    {
        auto store = ThreeSessions();
        FTPLogWindow window(store);
        // The folder does not exist, so the chosen file cannot be opened for writing and the error
        // box is expected instead of a file.
        const QString path = TestHomeFolder() + "/no-such-folder/saved.log";
        Seams().filePickers.answers.push_back(path);
        bool stillOpen = false;
        bool grabbed = false;
        // The seam records the box; this hook draws a real QMessageBox with the recorded caption
        // and text over the window only to save its picture.
        Seams().messageBoxes.whileShown = [&](const ShownMessageBox &shown) {
            // The box as the program's default message boxes draw it, over the window.
            QMessageBox box(QMessageBox::Critical, shown.caption, shown.text, QMessageBox::Ok,
                            &window);
            box.show();
            grabbed = SaveGrab(&box, "log-window-save-error");
        };
        WhenFilled(window, [&] {
            Action(window, "SaveLog")->trigger();
            // Read inside the action: after the failed save the window is still open.
            stillOpen = window.isVisible();
        });
        window.Run(nullptr);
        QVERIFY(stillOpen);
        QVERIFY(grabbed);
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        const ShownMessageBox &box = Seams().messageBoxes.shown[0];
        QCOMPARE(box.text, QString("Open \"%1\" file error").arg(path));
        QCOMPARE(box.caption, QString("Error"));
        QCOMPARE(box.icon, MessageIcon::Error);
    }

    void aCancelledPickerDoesNothing()
    {
        // No answer is queued, so the picker returns no path: the request is recorded, but nothing
        // is written and no box appears.
        FTPLogWindow window(ThreeSessions());
        WhenFilled(window, [&] { Action(window, "SaveLog")->trigger(); });
        window.Run(nullptr);
        QCOMPARE(Seams().filePickers.requests.size(), size_t(1));
        QVERIFY(Seams().messageBoxes.shown.empty());
    }

    void exitClosesAndTheWindowComesBackAtItsSize()
    {
        {
            FTPLogWindow window(ThreeSessions());
            int helpAsked = 0;
            // The hook replaces help with a counter, so the Contents action can be checked without
            // opening any help.
            window.showHelp = [&helpAsked] { ++helpAsked; };
            WhenTrue([&window] { return window.isVisible() && window.Tabs()->count() > 0; },
                     [&window] {
                         Action(window, "Contents")->trigger();
                         window.resize(720, 480);
                         Action(window, "Exit")->trigger(); // posted: the loop ends after
                     });
            window.Run(nullptr);
            QCOMPARE(helpAsked, 1);
            QVERIFY(!window.isVisible());
        }
        // ReadDword is given 0 as the fallback, so a size that was never stored fails the
        // comparison.
        const RegistryKey key = ProgramRegistryKey().SubKey("win-log");
        QCOMPARE(key.ReadDword("width", 0), 720u);
        QCOMPARE(key.ReadDword("height", 0), 480u);
        FTPLogWindow again(ThreeSessions());
        // A new window opens at the stored 720 by 480.
        WhenFilled(again, [&again] { QCOMPARE(again.size(), QSize(720, 480)); });
        again.Run(nullptr);
    }

    void picture()
    {
        FTPLogWindow window(ThreeSessions());
        bool grabbed = false;
        // Saves a picture of the filled window under "log-window"; the flag holds whether saving
        // succeeded.
        WhenFilled(window, [&] { grabbed = SaveGrab(&window, "log-window"); });
        window.Run(nullptr);
        QVERIFY(grabbed);
    }
};

} // namespace mirsand::test

using mirsand::test::FTPLogWindowTest;
MIRSAND_QT_TEST(FTPLogWindowTest);

#include "FTPLogWindowTest.moc"
