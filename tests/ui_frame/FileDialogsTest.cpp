/*
 * Checks the file and folder pickers through a test seam. Each test queues answers in
 * Seams().filePickers.answers to act as the user, calls a dialog, then checks what it returned and
 * the requests it recorded in Seams().filePickers.requests, in call order.
 */
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/frame/FileDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace mirsand::test {

class FileDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each data row; the indexes into requests
    // below rely on the list starting empty.
    void init() { ResetUiTestState(); }

    void saveAndOpenPassTheirRequestAndKeepThePathWhenCancelled()
    {
        const std::vector<FileFilter> filters{{"txt", "Text files"}, {"*", "All Files"}};
        QString path = "/start/log.txt";
        Seams().filePickers.answers.push_back(QString("/chosen/server.txt"));
        QVERIFY(
            SaveFileDialog(nullptr, "Save Log", filters, "txt", path, OverwritePrompt::DoNotAsk));
        QCOMPARE(path, QString("/chosen/server.txt"));
        // A null answer acts as a cancel: the call returns false and path keeps the earlier
        // choice.
        Seams().filePickers.answers.push_back(std::nullopt);
        QVERIFY(!SaveFileDialog(nullptr, "Save Project As", filters, "mirsand", path));
        QCOMPARE(path, QString("/chosen/server.txt"));
        // No answer is queued for this call; the test expects the open dialog to be refused and
        // path left as it was.
        QVERIFY(!OpenFileDialog(nullptr, "Open Project", filters, "mirsand", path));
        QCOMPARE(path, QString("/chosen/server.txt"));

        const auto &requests = Seams().filePickers.requests;
        QCOMPARE(requests.size(), size_t(3));
        QCOMPARE(int(requests[0].kind), int(PickerKind::SaveFile));
        QCOMPARE(requests[0].path, QString("/start/log.txt"));
        QVERIFY(!requests[0].confirmOverwrite);
        QCOMPARE(requests[0].title, QString("Save Log"));
        QVERIFY(requests[1].confirmOverwrite); // asking is the default
        QCOMPARE(int(requests[2].kind), int(PickerKind::OpenFile));
        QCOMPARE(requests[2].defaultExtension, QString("mirsand"));
        // Each filter becomes "label (*.ext)" and the entries are joined with ";;", so "txt" gives
        // "*.txt" while "*" stays as it is.
        QCOMPARE(FilterText(filters), QString("Text files (*.txt);;All Files (*)"));
    }

    void folderPickerTakesOnlyAnExistingLocalFolder_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("folder") << "%1/site" << true;
        QTest::newRow("folder as file address") << "file://%1/site" << true;
        QTest::newRow("network place") << "smb://server/share" << false;
        QTest::newRow("web address") << "https://example.com/site" << false;
        QTest::newRow("missing folder") << "%1/gone" << false;
        QTest::newRow("a file") << "%1/site/index.html" << false;
        QTest::newRow("relative") << "site" << false;
    }

    void folderPickerTakesOnlyAnExistingLocalFolder()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("site"));
        QFile file(root.path() + "/site/index.html");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        FolderPicker picker(nullptr, "Select Local Directory");
        picker.SetInitialFolder(root.path());
        Seams().filePickers.answers.push_back(answer.arg(root.path()));
        QCOMPARE(picker.Run(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(picker.Path(), accepted ? root.path() + "/site" : QString());
        // The recorded request carries the initial folder set before Run, not the queued answer.
        QCOMPARE(Seams().filePickers.requests.at(0).path, root.path());
        QCOMPARE(Seams().filePickers.requests.at(0).title, QString("Select Local Directory"));
    }
};

} // namespace mirsand::test

using mirsand::test::FileDialogsTest;
MIRSAND_QT_TEST(FileDialogsTest);

#include "FileDialogsTest.moc"
