// The shared Qt Test main: a private home, the offscreen platform, UTC, and seams that answer
// instead of showing real dialogs.

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/RegistryKey.h"
#include "ui/app/Seams.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <ctime>

namespace mirsand::test {

class HarnessTest : public QObject
{
    Q_OBJECT

private slots:
    // Resets the shared UI state, including the settings file and the seams' queues, before each
    // test function.
    void init() { ResetUiTestState(); }

    void runsInAPrivateHome()
    {
        const QString home = TestHomeFolder();
        // The home folder's name carries a fixed prefix, and the folder belongs to the user
        // running the tests.
        QVERIFY(QFileInfo(home).fileName().startsWith("mirsand-uitest-"));
        QCOMPARE(QFileInfo(home).ownerId(), getuid());
        const QString settingsFolder = QString::fromStdString(DefaultSettingsFolder());
        // Settings resolve below the private home, so tests never touch a real settings folder.
        QVERIFY2(settingsFolder.startsWith(home + "/"), qPrintable(settingsFolder));
        const QFileInfo runtime(TestRuntimeFolder());
        QVERIFY(runtime.isDir());
        // The runtime folder is open to its owner only.
        QCOMPARE(runtime.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadUser |
                                                     QFile::WriteUser | QFile::ExeUser);
    }

    void runsOffscreenInUtc()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
        QCOMPARE(QGuiApplication::screens().size(), 1);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 600));
        // Twelve hours after the epoch is 12:00 UTC. localtime_r gives hour 12 only when the local
        // zone has zero offset.
        std::time_t noon = 12 * 3600;
        std::tm local{};
        localtime_r(&noon, &local);
        QCOMPARE(local.tm_hour, 12);
    }

    // Each test function starts without a settings file.
    void resetRemovesTheSettingsFile()
    {
        // Writing a value forces the settings file to exist.
        QVERIFY(ProgramRegistryKey().WriteString("Probe", "x").ok());
        // dynamic_pointer_cast yields null unless the store is file-backed, which is why it is
        // checked before FilePath is used.
        const auto store = std::dynamic_pointer_cast<FileSettingsStore>(ProgramSettingsStore());
        QVERIFY(store);
        QVERIFY(QFile::exists(QString::fromStdString(store->FilePath())));
        ResetUiTestState();
        QVERIFY(!QFile::exists(QString::fromStdString(store->FilePath())));
        // After the reset the key is gone, so the read returns the given default.
        QCOMPARE(ProgramRegistryKey().ReadString("Probe", "gone"), std::string("gone"));
    }

    void seamsRecordAndAnswer()
    {
        // One queued answer; the first box consumes it.
        Seams().messageBoxes.answers.push_back(MessageAnswer::Yes);
        QCOMPARE(ShowMessageBox(nullptr, "Save?", "Warning", MessageIcon::Warning,
                                MessageButtons::YesNoCancel),
                 MessageAnswer::Yes);
        // Unanswered boxes take the safe way out.
        QCOMPARE(ShowMessageBox(nullptr, "Save?", "Warning", MessageIcon::Warning,
                                MessageButtons::YesNoCancel),
                 MessageAnswer::Cancel);
        // With no Cancel button available, an unanswered box answers No.
        QCOMPARE(ShowMessageBox(nullptr, "Sure?", "Warning", MessageIcon::Warning,
                                MessageButtons::YesNo),
                 MessageAnswer::No);
        // Every box is recorded, whether it was answered or not.
        QCOMPARE(Seams().messageBoxes.shown.size(), size_t(3));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Warning"));

        QString path = "/start/site.mirsand";
        Seams().filePickers.answers.push_back(QString("/chosen/other.mirsand"));
        // A queued picker answer replaces path, and the call reports success.
        QVERIFY(CurrentFilePickers().OpenFile(nullptr, "Open Project",
                                              {{"mirsand", "Project files"}}, "mirsand", path));
        QCOMPARE(path, QString("/chosen/other.mirsand"));
        // With no answer queued, the picker reports failure and leaves path as it was.
        QVERIFY(!CurrentFilePickers().PickFolder(nullptr, "Select Local Directory", path));
        QCOMPARE(path, QString("/chosen/other.mirsand"));
        QCOMPARE(Seams().filePickers.requests.size(), size_t(2));
        // Requests record the path passed in, before the answer replaced it.
        QCOMPARE(Seams().filePickers.requests[0].path, QString("/start/site.mirsand"));
        QCOMPARE(int(Seams().filePickers.requests[1].kind), int(PickerKind::Folder));

        // The seam records the URL instead of opening it.
        QVERIFY(OpenUrl(QUrl("https://example.com/")));
        QCOMPARE(Seams().urlOpener.opened.size(), size_t(1));
    }

    void grabsOfPaintedWidgetsAreKept()
    {
        QLabel label("Mirsand");
        label.resize(120, 30);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // A label with painted text is kept. A widget filled only with its background is not, as
        // the next check expects.
        QVERIFY(SaveGrab(&label, "harness-label"));
        QWidget blank;
        blank.setAutoFillBackground(true);
        blank.resize(50, 50);
        QVERIFY(!SaveGrab(&blank, "harness-blank"));
    }
};

} // namespace mirsand::test

using mirsand::test::HarnessTest;
MIRSAND_QT_TEST(HarnessTest);

#include "HarnessTest.moc"
