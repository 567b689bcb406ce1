/*
 * Checks how start-up takes the project path from the command line and that the main window opens
 * and closes cleanly. The data-driven test feeds argument lists to ProjectPathFromArguments. The
 * window test queues a zero-delay timer before RunMainWindow starts its event loop, so the timer's
 * body finds the visible main window, saves a picture of it and closes it.
 */
#include "support/qt/QtTestSupport.h"

#include "ui/app/Startup.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

namespace mirsand::test {

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    // Each row gives the argument list as received, with the program name first, and the project
    // path expected from it.
    void projectPathIsTheFirstArgumentTrimmed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::newRow("none") << QStringList{"Mirsand"} << QString();
        QTest::newRow("blanks only") << QStringList{"Mirsand", "  \t "} << QString();
        // The shell already unquoted it: blanks inside stay, nothing is split again.
        QTest::newRow("blanks inside") << QStringList{"Mirsand", "  /home/ann/my site.mirsand "}
                                       << QString("/home/ann/my site.mirsand");
        // A lone quote is kept, because the argument is taken as it is and never re-parsed.
        QTest::newRow("quote kept") << QStringList{"Mirsand", "\"a b"} << QString("\"a b");
        QTest::newRow("further arguments ignored")
            << QStringList{"Mirsand", "/p/site.mirsand", "-update"} << QString("/p/site.mirsand");
    }

    void projectPathIsTheFirstArgumentTrimmed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QCOMPARE(ProjectPathFromArguments(arguments), path);
    }

    void mainWindowShowsAndClosesWithExitCodeZero()
    {
        bool shot = false;
        // The zero-delay timer fires only once RunMainWindow's event loop is running, so the
        // window is already shown.
        QTimer::singleShot(0, [&shot] {
            QMainWindow *window = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *main = qobject_cast<QMainWindow *>(widget); main && main->isVisible()) {
                    window = main;
                }
            }
            if (window) {
                shot = SaveGrab(window, "main-window");
                window->close();
            } else {
                // Exiting with 7 when no visible main window exists makes the comparison below
                // fail instead of leaving the loop running.
                QApplication::exit(7);
            }
        });
        // An empty path opens the window with no project, and the result is the event loop's exit
        // code.
        QCOMPARE(RunMainWindow(QString()), 0);
        QVERIFY(shot);
    }
};

} // namespace mirsand::test

using mirsand::test::StartupTest;
MIRSAND_QT_TEST(StartupTest);

#include "StartupTest.moc"
