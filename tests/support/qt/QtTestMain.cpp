// The main of every Qt Test program: test_ui_<area> [ClassName] [Qt Test options]. Without a
// class name every registered class runs. Exits 0 when every test function passed, 1 when one
// failed, 2 on a wrong class name, and kSkippedExit when none failed but one or more were
// skipped (QSKIP), so that CTest counts the class as skipped rather than passed.

#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace mirsand::test {

std::map<std::string, QtTestFactory> &RegisteredQtTests()
{
    static std::map<std::string, QtTestFactory> tests;
    return tests;
}

TestSeams &Seams()
{
    static TestSeams seams;
    return seams;
}

namespace {

// A fresh home with its XDG folders, so no test reads or writes the user's settings, and the
// runtime folder (where running instances listen for each other) is private to this process.
// Runs before anything reads the settings store, which takes its folder once.
std::string MakeTestHome()
{
    std::string pattern = (std::getenv("TMPDIR") && *std::getenv("TMPDIR"))
                              ? std::string(std::getenv("TMPDIR"))
                              : std::string("/tmp");
    pattern += "/mirsand-uitest-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::string home = pattern; // mode 0700
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_CONFIG_HOME", "/config"},  {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},    {"XDG_STATE_HOME", "/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const auto &[variable, folder] : folders) {
        const std::string path = home + folder;
        if (!QDir().mkpath(QString::fromStdString(path)) ||
            !QFile::setPermissions(QString::fromStdString(path),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            std::exit(2);
        }
        setenv(variable, path.c_str(), 1);
    }
    setenv("TZ", "UTC", 1);
    tzset();
    // One 800x600 screen (the platform's own default is 800x800).
    const std::string screens = home + "/offscreen.json";
    if (FILE *file = std::fopen(screens.c_str(), "w")) {
        std::fputs("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, "
                   "\"width\": 800, \"height\": 600, \"logicalDpi\": 96}]}\n",
                   file);
        std::fclose(file);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    // Real instances started by a test must not reach the network's update service.
    unsetenv("MIRSAND_UPDATE_ENDPOINT");
    return home;
}

// CTest's SKIP_RETURN_CODE of the Qt tests (tests/CMakeLists.txt).
constexpr int kSkippedExit = 77;

// Whether the arguments choose Qt Test's own output; then it is left as they say, and skips are
// not looked for.
bool ChoosesOutput(const QStringList &arguments)
{
    static const QStringList options = {"-o",        "-txt",      "-csv", "-xml",
                                        "-lightxml", "-junitxml", "-tap", "-teamcity"};
    for (const QString &argument : arguments) {
        if (options.contains(argument)) {
            return true;
        }
    }
    return false;
}

// The number of skipped test functions in a plain-text Qt Test log, from its totals line;
// nothing when the log holds no totals.
std::optional<int> SkippedIn(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    static const QRegularExpression totals(
        QStringLiteral("^Totals: \\d+ passed, \\d+ failed, (\\d+) skipped"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = totals.match(QString::fromUtf8(file.readAll()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

} // namespace
} // namespace mirsand::test

int main(int argc, char **argv)
{
    using namespace mirsand::test;
    const std::string home = MakeTestHome();
    int status = 0;
    {
        QApplication application(argc, argv);
        application.setAttribute(Qt::AA_Use96Dpi, true);
        QApplication::setApplicationName("Mirsand");
        QApplication::setOrganizationName("Corvame");

        TestSeams &seams = Seams();
        mirsand::SetMessageBoxes(&seams.messageBoxes);
        mirsand::SetFilePickers(&seams.filePickers);
        mirsand::SetUrlOpener(&seams.urlOpener);
        mirsand::SetUpdateEndpoint(&seams.updateEndpoint);

        QStringList arguments = QApplication::arguments();
        QString only;
        if (arguments.size() > 1 && !arguments.at(1).startsWith('-')) {
            only = arguments.takeAt(1);
            if (!RegisteredQtTests().count(only.toStdString())) {
                std::fprintf(stderr, "no test class %s\n", qPrintable(only));
                status = 2;
            }
        }
        // Qt Test says a skip only in its output: each class also writes its report to a file
        // in the test home, read for the totals afterwards.
        const bool ownOutput = ChoosesOutput(arguments);
        int skipped = 0;
        for (const auto &[name, factory] : RegisteredQtTests()) {
            if (status == 2 || (!only.isEmpty() && only.toStdString() != name)) {
                continue;
            }
            ResetUiTestState();
            const std::unique_ptr<QObject> test = factory();
            QStringList classArguments = arguments;
            const QString log = QString::fromStdString(home + "/" + name + ".txt");
            if (!ownOutput) {
                classArguments.append({"-o", "-,txt", "-o", log + ",txt"});
            }
            status |= QTest::qExec(test.get(), classArguments) != 0 ? 1 : 0;
            if (!ownOutput) {
                const std::optional<int> skips = SkippedIn(log);
                if (!skips) {
                    std::fprintf(stderr, "%s wrote no totals to %s\n", name.c_str(),
                                 qPrintable(log));
                    status |= 1;
                } else {
                    skipped += *skips;
                }
            }
        }
        if (status == 0 && skipped > 0) {
            std::fprintf(stderr, "%d test function(s) skipped: the run counts as skipped\n",
                         skipped);
            status = kSkippedExit;
        }
        mirsand::SetMessageBoxes(nullptr);
        mirsand::SetFilePickers(nullptr);
        mirsand::SetUrlOpener(nullptr);
        mirsand::SetUpdateEndpoint(nullptr);
    }
    QDir(QString::fromStdString(home)).removeRecursively();
    return status;
}
