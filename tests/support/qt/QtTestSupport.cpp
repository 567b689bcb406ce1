/*
 * Holds what the Qt Test programs share: registration into the map that QtTestMain.cpp owns, a
 * per-test reset of settings files and seam recordings, and event-loop helpers. MIRSAND_QT_TEST
 * registers classes from static initializers before main walks the map, and the map is a
 * function-local static, so it exists at its first call. Each wait helper starts a marker, either
 * a queued call or a timer, then spins QTest::qWaitFor until the marker has run or the limit has
 * passed.
 */
#include "support/qt/QtTestSupport.h"

#include "support/qt/TestSeams.h"

#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/RegistryKey.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

namespace mirsand::test {

std::map<std::string, QtTestFactory> &RegisteredQtTests();

bool RegisterQtTest(const char *name, QtTestFactory factory)
{
    // A duplicate name keeps the first factory and returns false.
    return RegisteredQtTests().emplace(name, std::move(factory)).second;
}

void ResetUiTestState()
{
    // Only a FileSettingsStore with a non-empty folder is emptied. Other store types are left
    // alone.
    const auto store = std::dynamic_pointer_cast<FileSettingsStore>(ProgramSettingsStore());
    if (store && !store->Folder().empty()) {
        QDir folder(QString::fromStdString(store->Folder()));
        // Hidden is included so that dot files are removed as well. Subfolders are not touched.
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            folder.remove(name);
        }
    }
    TestSeams &seams = Seams();
    seams.messageBoxes.shown.clear();
    seams.messageBoxes.answers.clear();
    // Clearing whileShown stops a callback from an earlier test function from running during the
    // next one.
    seams.messageBoxes.whileShown = nullptr;
    seams.filePickers.requests.clear();
    seams.filePickers.answers.clear();
    seams.urlOpener.opened.clear();
    seams.updateEndpoint.address = QUrl();
}

QString TestHomeFolder()
{
    return qEnvironmentVariable("HOME");
}

QString TestRuntimeFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

bool SaveGrab(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        qWarning("SaveGrab: the grab of %s is empty", qPrintable(name));
        return false;
    }
    // A widget that painted nothing grabs as one flat colour.
    const QRgb first = image.pixel(0, 0);
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                painted = true;
                break;
            }
        }
    }
    if (!painted) {
        qWarning("SaveGrab: the grab of %s is one flat colour", qPrintable(name));
        return false;
    }
    const QString folder = qEnvironmentVariable(kScreenshotsVariable);
    // When the variable is unset, only the painted check decides the result.
    if (folder.isEmpty()) {
        return true;
    }
    if (!QDir().mkpath(folder) || !image.save(QDir(folder).filePath(name + ".png"), "PNG")) {
        qWarning("SaveGrab: cannot save %s in %s", qPrintable(name), qPrintable(folder));
        return false;
    }
    return true;
}

bool FlushPostedEvents()
{
    // The flag is shared so that the lambda still owns it if the wait times out and the queued
    // call runs later. Queued at the end of the event queue, the marker runs after everything
    // posted before it.
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; }, 30000);
}

bool RunTimersStartedBefore(int milliseconds)
{
    // A coarse timer (Qt's default) may fire up to 5 % of its interval late: the marker waits
    // that much longer, to the millisecond.
    const int interval = milliseconds + milliseconds / 20 + 1;
    const auto fired = std::make_shared<bool>(false);
    // For example, 1000 ms gives 1000 + 50 + 1 = 1051. The marker uses PreciseTimer so that it is
    // not itself late.
    QTimer::singleShot(interval, Qt::PreciseTimer, qApp, [fired] { *fired = true; });
    return QTest::qWaitFor([fired] { return *fired; }, interval + 30000);
}

bool RunTestFunctionScaled(const char *testClass, const char *function, const char *scaleFactor)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromUtf8(scaleFactor));
    child.setProcessEnvironment(environment);
    // Merged channels let readAll return both stdout and stderr for the warning below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child's main takes the first argument that does not start with a dash as the class name
    // and passes the function name on to Qt Test.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromUtf8(testClass), QString::fromUtf8(function)});
    // A test function's own time limit: the child is a whole test program under sanitizers.
    if (!child.waitForFinished(240000)) {
        // The kill is followed by a second wait so that the child is reaped before returning.
        child.kill();
        child.waitForFinished();
        qWarning("RunTestFunctionScaled: %s::%s did not end", testClass, function);
        return false;
    }
    // Only exit code 0 counts as passing, so a child that ends with the skip code 77 returns false
    // here.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return true;
    qWarning("RunTestFunctionScaled: %s::%s at scale %s failed:\n%s", testClass, function,
             scaleFactor, child.readAll().constData());
    return false;
}

void WhenTrue(std::function<bool()> condition, std::function<void()> action, QObject *owner)
{
    // Parenting the timer to owner means the check ends when owner is destroyed.
    auto *timer = new QTimer(owner ? owner : qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, condition = std::move(condition), action = std::move(action)] {
                         if (!condition())
                             return;
                         // The timer is stopped before action runs, so a modal loop that action
                         // opens cannot fire the check a second time.
                         timer->stop();
                         timer->deleteLater();
                         action();
                     });
    timer->start();
}

} // namespace mirsand::test
