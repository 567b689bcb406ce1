/*
 * Checks the program's file and folder pickers. Most tests go through the recording picker seam:
 * answers queued in Seams().filePickers.answers are handed back in order, each call is appended to
 * requests, and a queued std::nullopt or an empty queue acts as Cancel. One test puts the real Qt
 * dialogs in place with RealPickers and uses a zero-delay timer, started before each call, to note
 * what the open modal dialog shows, save its picture and reject it. The folder picker is checked
 * row by row against answers that are or are not existing local folders.
 */
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "ui/dialogs/common/FileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace mirsand::test {

namespace {

// The program's own pickers (the Qt dialogs) in place of the recording seam while it lives.
struct RealPickers
{
    // Passing null makes the program use the Qt dialogs; the destructor puts the seam back, so the
    // real pickers last only as long as the object, even when a failed check leaves the test
    // early.
    RealPickers() { SetFilePickers(nullptr); }
    ~RealPickers() { SetFilePickers(&Seams().filePickers); }
};

// What a real picker showed before it was cancelled.
struct ShownPicker
{
    // Stays false unless the timer found a QFileDialog, so a picker that never opened fails the
    // test.
    bool shown = false;
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    bool asksBeforeOverwrite = false;
    bool foldersOnly = false;
    QString folder;
    QString fileName;
    // Rows counted in the list view; stays 0 when no list view is found and becomes -1 when the
    // wait times out.
    int listed = 0;
    bool pictureSaved = false;
};

// When the next modal picker is up and has listed its folder: notes what it shows, saves its
// picture, and cancels it (always, so the test never hangs on it).
void CancelNextPicker(ShownPicker &seen, const QString &pictureName, int expectedEntries)
{
    // The zero-delay callback runs once events are processed, which first happens inside the modal
    // picker the caller opens next, so it has to be set up before that call; seen is captured by
    // reference and outlives the call, because the call blocks until the dialog is rejected.
    QTimer::singleShot(0, [&seen, pictureName, expectedEntries] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // If some other modal widget or none is active, nothing is noted and shown stays false.
        if (!dialog)
            return;
        seen.shown = true;
        seen.title = dialog->windowTitle();
        seen.acceptMode = dialog->acceptMode();
        seen.fileMode = dialog->fileMode();
        seen.nameFilters = dialog->nameFilters();
        // The dialog holds the opposite option, so it is negated to read as "asks before
        // overwrite".
        seen.asksBeforeOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        seen.foldersOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        seen.folder = dialog->directory().absolutePath();
        // Looked up by object name; when the edit is not found the file name stays empty.
        if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
            seen.fileName = name->text();
        // The folder is listed by a worker thread: the picture waits for the entries.
        auto *list = dialog->findChild<QListView *>("listView");
        if (list) {
            // qWaitFor processes events for up to 5000 ms until the root holds at least the
            // expected rows; for example, a folder with one matching file and one subfolder waits
            // for 2.
            const bool listed = QTest::qWaitFor(
                [&] { return list->model()->rowCount(list->rootIndex()) >= expectedEntries; },
                5000);
            seen.listed = listed ? list->model()->rowCount(list->rootIndex()) : -1;
        }
        seen.pictureSaved = SaveGrab(dialog, pictureName);
        // Cancels the picker, so the call that opened it returns as cancelled.
        dialog->reject();
    });
}

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    // Three calls share one path: an answer replaces it, a queued nullopt cancels and keeps it,
    // and the Open call with nothing queued is cancelled as well.
    void saveAndOpenPassTheirRequestAndKeepThePathWhenCancelled()
    {
        const std::vector<FileFilter> filters{{"txt", "Text files"}, {"*", "All Files"}};
        QString path = "/start/log.txt";
        Seams().filePickers.answers.push_back(QString("/chosen/server.txt"));
        QVERIFY(
            SaveFileDialog(nullptr, "Save Log", filters, "txt", path, OverwritePrompt::DoNotAsk));
        QCOMPARE(path, QString("/chosen/server.txt"));
        Seams().filePickers.answers.push_back(std::nullopt);
        QVERIFY(!SaveFileDialog(nullptr, "Save Project As", filters, "mirsand", path));
        QCOMPARE(path, QString("/chosen/server.txt"));
        QVERIFY(!OpenFileDialog(nullptr, "Open Project", filters, "mirsand", path));
        QCOMPARE(path, QString("/chosen/server.txt"));

        const auto &requests = Seams().filePickers.requests;
        QCOMPARE(requests.size(), size_t(3));
        QCOMPARE(int(requests[0].kind), int(PickerKind::SaveFile));
        // Each request holds the path as it was before the call, "/start/log.txt", not the answer.
        QCOMPARE(requests[0].path, QString("/start/log.txt"));
        QVERIFY(!requests[0].confirmOverwrite);
        QCOMPARE(requests[0].title, QString("Save Log"));
        QVERIFY(requests[1].confirmOverwrite); // asking is the default
        QCOMPARE(int(requests[2].kind), int(PickerKind::OpenFile));
        QCOMPARE(requests[2].defaultExtension, QString("mirsand"));
        // Filters join as "description (*.extension)" separated by ";;", and the extension "*"
        // gives "(*)".
        QCOMPARE(FilterText(filters), QString("Text files (*.txt);;All Files (*)"));
    }

    // A dialog that hands back the name as typed: the default extension is added, and when the
    // file with it exists the question it would have asked comes before it is taken.
    void aNameWithoutExtensionGetsTheDefaultOneAndItsQuestion()
    {
        // The temporary folder starts empty, so "mysite.mirsand" does not exist on the first call
        // and no question is asked.
        QTemporaryDir folder;
        const QString typed = folder.filePath("mysite");
        const QString extended = typed + ".mirsand";
        const std::vector<FileFilter> projects{{"mirsand", "Project files"}};
        QString path;
        Seams().filePickers.answers = {typed};
        QVERIFY(SaveFileDialog(nullptr, "Save Project", projects, "mirsand", path));
        QCOMPARE(path, extended);
        QVERIFY(Seams().messageBoxes.shown.empty());

        // An empty file under the extended name is enough to make the question appear.
        QFile older(extended);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        auto &boxes = Seams().messageBoxes;
        // No comes first: the call returns false and leaves the cleared path empty; then Yes: it
        // returns true with the extended path.
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            path.clear();
            Seams().filePickers.answers = {typed};
            boxes.answers = {answer};
            QCOMPARE(SaveFileDialog(nullptr, "Save Project", projects, "mirsand", path),
                     answer == MessageAnswer::Yes);
            QCOMPARE(path, answer == MessageAnswer::Yes ? extended : QString());
        }
        // One question per loop pass, each naming the extended file, not the typed one.
        QCOMPARE(boxes.shown.size(), size_t(2));
        QCOMPARE(boxes.shown[0].text, extended + " already exists.\nDo you want to replace it?");
        QCOMPARE(boxes.shown[0].caption, QString("Confirm Save As"));
        QCOMPARE(boxes.shown[0].buttons, MessageButtons::YesNo);
        // Without the question (a download that never replaces a file) nothing is asked.
        Seams().filePickers.answers = {typed};
        QVERIFY(
            SaveFileDialog(nullptr, "Save", projects, "mirsand", path, OverwritePrompt::DoNotAsk));
        QCOMPARE(boxes.shown.size(), size_t(2));
    }

    // The real pickers as a user meets them (the Qt dialogs, not the seam): each opens on the
    // suggested place with its title, types and mode, and cancelling it changes nothing.
    void theRealPickersShowTheRequestAndCancelChangesNothing()
    {
        // The site folder holds the subfolder docs and three files, so each filter lists a known
        // number of entries.
        QTemporaryDir root;
        const QString site = root.path() + "/site";
        QVERIFY(QDir(root.path()).mkpath("site/docs"));
        for (const char *name : {"site/home.mirsand", "site/server.log", "site/notes.txt"}) {
            QFile file(root.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const std::vector<FileFilter> projects{{"mirsand", "Mirsand Projects"}, {"*", "All Files"}};
        const std::vector<FileFilter> logs{{"log", "Log-Files"}};
        // Real dialogs are used from here to the end of the test.
        const RealPickers real;
        const struct
        {
            const char *picture;
            QString title;
            std::function<bool(QString &)> run;
            QString path;
            QFileDialog::AcceptMode acceptMode;
            QFileDialog::FileMode fileMode;
            QStringList nameFilters;
            bool asksBeforeOverwrite;
            QString fileName;
            int entries; // listed with the filter (the folder docs counts)
        } pickers[] = {
            {"picker-open-project",
             "Open Project",
             [&](QString &path) {
                 return OpenFileDialog(nullptr, "Open Project", projects, "mirsand", path);
             },
             site + "/home.mirsand",
             QFileDialog::AcceptOpen,
             QFileDialog::ExistingFile,
             {"Mirsand Projects (*.mirsand)", "All Files (*)"},
             true,
             "home.mirsand",
             2},
            {"picker-save-project",
             "Save Project",
             [&](QString &path) {
                 return SaveFileDialog(nullptr, "Save Project", projects, "mirsand", path);
             },
             site + "/new.mirsand",
             QFileDialog::AcceptSave,
             QFileDialog::AnyFile,
             {"Mirsand Projects (*.mirsand)", "All Files (*)"},
             true,
             "new.mirsand",
             2},
            // As the log window's Save Log asks: an existing file is replaced only after the
            // question.
            {"picker-save-log",
             "Select Log-File Name",
             [&](QString &path) {
                 return SaveFileDialog(nullptr, "Select Log-File Name", logs, "log", path);
             },
             site + "/server.log",
             QFileDialog::AcceptSave,
             QFileDialog::AnyFile,
             {"Log-Files (*.log)"},
             true,
             "server.log",
             2},
            {"picker-folder",
             "Select Local Directory",
             [&](QString &path) {
                 FolderPicker picker(nullptr, "Select Local Directory");
                 picker.SetInitialFolder(path);
                 // Counts as taken when accepted or when a path was set; after Cancel neither
                 // holds, so run returns false.
                 return picker.Run() == QDialog::Accepted || !picker.Path().isEmpty();
             },
             site,
             QFileDialog::AcceptOpen,
             QFileDialog::Directory,
             {},
             true,
             "",
             1},
        };
        // Each pass arms the timer before the call, then checks that the call was cancelled and
        // left the path as given.
        for (const auto &picker : pickers) {
            ShownPicker seen;
            CancelNextPicker(seen, picker.picture, picker.entries);
            QString path = picker.path;
            QVERIFY2(!picker.run(path), picker.picture);
            QCOMPARE(path, picker.path);
            QVERIFY2(seen.shown, picker.picture);
            QCOMPARE(seen.title, picker.title);
            QCOMPARE(seen.acceptMode, picker.acceptMode);
            QCOMPARE(seen.fileMode, picker.fileMode);
            // File pickers open on the folder of the suggested file and the folder picker on the
            // suggested folder itself, so all of them open on site.
            QCOMPARE(seen.folder, site);
            // Folder mode shows only folders; its name filters, overwrite flag and file name are
            // not compared.
            if (picker.fileMode == QFileDialog::Directory) {
                QVERIFY(seen.foldersOnly);
            } else {
                QCOMPARE(seen.nameFilters, picker.nameFilters);
                QCOMPARE(seen.asksBeforeOverwrite, picker.asksBeforeOverwrite);
                QCOMPARE(seen.fileName, picker.fileName);
            }
            // For example, the log picker lists server.log and docs, giving 2.
            QCOMPARE(seen.listed, picker.entries);
            QVERIFY2(seen.pictureSaved, picker.picture);
        }
    }

    void folderPickerTakesOnlyAnExistingLocalFolder_data()
    {
        // "%1" in an answer stands for the temporary root and is filled in before the answer is
        // queued.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("folder") << "%1/site" << true;
        QTest::newRow("folder as file address") << "file://%1/site" << true;
        QTest::newRow("network place") << "smb://server/share" << false;
        QTest::newRow("web address") << "https://example.com/site" << false;
        QTest::newRow("missing folder") << "%1/gone" << false;
        // It exists but is a file, so it is refused like a missing folder.
        QTest::newRow("a file") << "%1/site/index.html" << false;
        // Not an absolute path, so it is refused.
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

        // The initial folder becomes the recorded request's path, and the picker's title becomes
        // the request's title.
        FolderPicker picker(nullptr, "Select Local Directory");
        picker.SetInitialFolder(root.path());
        Seams().filePickers.answers.push_back(answer.arg(root.path()));
        QCOMPARE(picker.Run(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(picker.Path(), accepted ? root.path() + "/site" : QString());
        QCOMPARE(Seams().filePickers.requests.at(0).path, root.path());
        QCOMPARE(Seams().filePickers.requests.at(0).title, QString("Select Local Directory"));
    }
};

} // namespace mirsand::test

using mirsand::test::FileDialogsTest;
MIRSAND_QT_TEST(FileDialogsTest);

#include "FileDialogsTest.moc"
