#pragma once

// What the Qt Test programs (test areas named ui_*) share. Their one main (QtTestMain.cpp)
// gives the process a fresh HOME and XDG folders before the settings store is first touched,
// TZ=UTC and the offscreen platform, puts the recording seams (TestSeams.h) in place of the
// real dialogs and browser, and runs the test classes registered with MIRSAND_QT_TEST, each
// as its own CTest test ("ui_area.ClassName").
//
// A test class calls ResetUiTestState() in its init() slot, so each test function starts
// without a settings file and with empty recordings.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace mirsand::test {

using QtTestFactory = std::function<std::unique_ptr<QObject>()>;
bool RegisterQtTest(const char *name, QtTestFactory factory);

// Removes the settings file (and the folder's other files), empties the seams' recordings and
// answers.
void ResetUiTestState();

// The temporary home the process runs under, and its XDG_RUNTIME_DIR (mode 0700).
QString TestHomeFolder();
QString TestRuntimeFolder();

// Grabs the widget as it is now and checks that something was painted (a picture of more than
// one colour). When MIRSAND_SCREENSHOTS names a folder, also saves it there as <name>.png.
// Returns false (and says why on the test log) when the grab is empty or cannot be saved.
bool SaveGrab(QWidget *widget, const QString &name);
inline constexpr const char *kScreenshotsVariable = "MIRSAND_SCREENSHOTS";

// Runs the event loop until everything posted to the UI thread before the call has been
// handled: a marker posted now comes after it. What a test must see not happen, when it would
// come from an event already posted (a queued call, a posted action, a notice), has then had
// its chance. False when the marker did not come within the time limit.
bool FlushPostedEvents();

// Runs the event loop until a timer of the given interval (and the slack Qt allows a coarse
// timer), started now, has fired: every timer of the same or a shorter interval that was
// running already has fired before it. For what only a timer would do, where no later event
// can show that it did not happen.
bool RunTimersStartedBefore(int milliseconds);

// Runs one test function of a class again, in a child process of this test program whose
// windows are scaled by a factor (Qt's QT_SCALE_FACTOR, e.g. "1.25" as on many laptops), and
// returns whether it passed; its output goes to the test log when it did not. A test that
// needs a pixel ratio the process does not have runs its own function that way.
bool RunTestFunctionScaled(const char *testClass, const char *function, const char *scaleFactor);

// Runs action once on the UI thread (inside whatever modal loop runs then) as soon as
// condition holds, looking every 10 ms. The check stops with owner (the application when none).
void WhenTrue(std::function<bool()> condition, std::function<void()> action,
              QObject *owner = nullptr);

} // namespace mirsand::test

#define MIRSAND_QT_TEST(Class)                                                                     \
    static const bool Class##Registered = ::mirsand::test::RegisterQtTest(                         \
        #Class, [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); })
