// Running instances hear each other through sockets in $XDG_RUNTIME_DIR/Mirsand: real
// processes (a helper that prints what it hears, and Mirsand itself) on the harness's private
// runtime folder.

#include "support/qt/QtTestSupport.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/model/app/RecentProjects.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirsand::test {
namespace {

// A generous wait for every step that depends on a child process starting, printing or exiting.
// Waits that depend only on this process's own event loop keep the QTRY default.
constexpr int kProcessTimeoutMs = 30000; // a sanitizer build starts slowly on a busy machine

// QDir::System is needed because socket files are neither regular files nor directories, so the
// default filter would leave them out. A missing folder yields an empty list.
QStringList SocketsIn(const QString &folder)
{
    return QDir(folder).entryList({"instance-*"}, QDir::System);
}

// A socket file nobody listens on: what an instance killed before it could close leaves.
bool MakeStaleSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path must leave room for a terminating zero in sun_path. Because address was
    // zero-initialised, copying only name.size() bytes leaves it terminated. With the usual
    // 108-byte sun_path, at most 107 bytes are accepted.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind creates the socket file. Closing the descriptor without listen or unlink leaves a file
    // that refuses every connection, which is exactly how a dead instance's socket looks.
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// QVERIFY inside a void helper records the failure and returns from this helper only. The calling
// test then continues and fails at its own later checks.
void SendRaw(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(5000));
    socket.disconnectFromServer();
}

} // namespace

class BroadcastTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. It reloads the process-wide recent list so no entries carry
    // over, and removes the default broadcast folder so no sockets from earlier instances remain.
    void init()
    {
        ResetUiTestState();
        ProcessRecentProjects().Load();
        QDir(InstanceBroadcast::DefaultFolder()).removeRecursively();
    }

    void folderIsMadePrivateAndEachInstanceHasItsSocket()
    {
        const QString folder = InstanceBroadcast::DefaultFolder();
        // The default folder sits inside the harness's private runtime folder, so these tests
        // never meet sockets of a real session.
        QCOMPARE(folder, TestRuntimeFolder() + "/Mirsand");
        InstanceBroadcast first;
        InstanceBroadcast second;
        QVERIFY2(first.IsListening(), qPrintable(first.Refusal()));
        QVERIFY(second.IsListening());
        struct stat info
        {
        };
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the owner may read, write or enter the folder.
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(SocketsIn(folder).size(), 2);
        QVERIFY(first.SocketPath() != second.SocketPath());

        QSignalSpy heardByFirst(&first, &InstanceBroadcast::RecentProjectsChanged);
        QSignalSpy heardBySecond(&second, &InstanceBroadcast::RecentProjectsChanged);
        QSignalSpy settingsBySecond(&second, &InstanceBroadcast::ProgramSettingsChanged);
        first.Send(BroadcastMessage::RecentProjectsChanged);
        // The sender hears itself too, but never inside Send.
        QCOMPARE(heardByFirst.count(), 0);
        // QTRY_COMPARE spins the event loop until the count matches, so the message reaches the
        // sender through its socket later, as it reaches any other instance.
        QTRY_COMPARE(heardByFirst.count(), 1);
        QTRY_COMPARE(heardBySecond.count(), 1);
        // Each message kind raises only its own signal.
        QCOMPARE(settingsBySecond.count(), 0);
        first.Send(BroadcastMessage::ProgramSettingsChanged);
        QTRY_COMPARE(settingsBySecond.count(), 1);
    }

    // Each row names one way of building an unsafe "Mirsand" path inside a scratch folder.
    void unsafeFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("open to others") << "mode";
        QTest::newRow("a link to a private folder") << "link";
        QTest::newRow("another user's") << "foreign";
        QTest::newRow("a file") << "file";
    }

    // A folder others could write to, or that points elsewhere, would let another user talk to
    // this instance or squat its sockets: the instance then only hears itself.
    void unsafeFoldersAreRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = scratch.filePath("Mirsand");
        // The expected owner handed to the constructor. In the "foreign" row it becomes a
        // different uid, so a folder this user made counts as someone else's.
        uid_t owner = getuid();
        if (kind == "mode") {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        } else if (kind == "link") {
            const QString target = scratch.filePath("elsewhere");
            QVERIFY(QDir().mkdir(target));
            QVERIFY(chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, folder));
        } else if (kind == "foreign") {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            owner = getuid() + 1; // the folder is not the expected owner's
        } else {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Built with an explicit folder and expected owner instead of the defaults.
        InstanceBroadcast broadcast(folder, owner);
        QVERIFY(!broadcast.IsListening());
        QVERIFY(!broadcast.Refusal().isEmpty());
        // Nothing was created inside. In the "file" row the path is a plain file, which lists as
        // empty.
        QVERIFY(SocketsIn(folder).isEmpty());
        QSignalSpy heard(&broadcast, &InstanceBroadcast::RecentProjectsChanged);
        broadcast.Send(BroadcastMessage::RecentProjectsChanged);
        QCOMPARE(heard.count(), 0);
        // Even a refused instance still hears its own Send, later through the event loop.
        QTRY_COMPARE(heard.count(), 1);
    }

    void junkIsIgnored()
    {
        InstanceBroadcast broadcast;
        QVERIFY(broadcast.IsListening());
        QSignalSpy recent(&broadcast, &InstanceBroadcast::RecentProjectsChanged);
        QSignalSpy settings(&broadcast, &InstanceBroadcast::ProgramSettingsChanged);
        // The expectations show that only a single recognised letter counts as a message. Two
        // letters, a letter followed by another, a long run, an unknown letter and a zero byte
        // raise no signal.
        for (const QByteArray &junk : {QByteArray("x"), QByteArray("RR"), QByteArray("RS"),
                                       QByteArray(4096, 'R'), QByteArray("\0", 1)}) {
            SendRaw(broadcast.SocketPath(), junk);
        }
        // A valid message sent last, so its arrival shows the connections before it were accepted.
        SendRaw(broadcast.SocketPath(), "S");
        QTRY_COMPARE(settings.count(), 1);
        // The junk came in before "S", so it was taken first; once every connection taken has
        // been read and closed, nothing more can be heard from it.
        QTRY_VERIFY(broadcast.findChildren<QLocalSocket *>().isEmpty());
        QCOMPARE(recent.count(), 0);
        QCOMPARE(settings.count(), 1);
    }

    void staleSocketsGoAtTheNextSend()
    {
        InstanceBroadcast broadcast;
        // The name fits the "instance-*" pattern, so Send treats the file as another instance's
        // socket.
        const QString stale = InstanceBroadcast::DefaultFolder() + "/instance-1-dead";
        QVERIFY(MakeStaleSocket(stale));
        QVERIFY(QFile::exists(stale));
        broadcast.Send(BroadcastMessage::RecentProjectsChanged);
        // Send finds the connection refused and deletes the file, while this instance's own socket
        // stays.
        QTRY_VERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(broadcast.SocketPath()));
    }

    // The test and a helper instance change the recent list in turn; each hears the other.
    void recentListChangesTravelBothWays()
    {
        InstanceBroadcast broadcast;
        QSignalSpy heard(&broadcast, &InstanceBroadcast::RecentProjectsChanged);
        RecentProjects &recent = ProcessRecentProjects();
        // Broadcasts after each successful save, just as the helper does, so an Add on either side
        // reaches every instance.
        recent.SetSavedCallback([&broadcast](bool stored) {
            if (stored) {
                broadcast.Send(BroadcastMessage::RecentProjectsChanged);
            }
        });

        QProcess helper;
        helper.setProgram(QString(MIRSAND_TEST_HELPERS_DIR) + "/ui_app_BroadcastHelper");
        helper.start();
        QVERIFY(helper.waitForStarted(kProcessTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine(), kProcessTimeoutMs);
        // The helper inherits this process's environment, so its socket must lie in the same
        // default folder.
        QVERIFY(
            helper.readLine().startsWith("ready " + InstanceBroadcast::DefaultFolder().toUtf8()));

        // Add saves, the callback sends, and the helper reloads and prints the list it now reads.
        recent.Add("/home/ann/b.mirsand");
        QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine(), kProcessTimeoutMs);
        QCOMPARE(helper.readLine().trimmed(), QByteArray("recent: /home/ann/b.mirsand"));
        QTRY_COMPARE(heard.count(), 1); // and this instance heard itself

        helper.write("add /home/ann/A.mirsand\n");
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 2, kProcessTimeoutMs);
        // Reloads from disk to see the entry the helper saved.
        recent.Load();
        QCOMPARE(recent.MenuList(),
                 (std::vector<std::string>{"/home/ann/A.mirsand", "/home/ann/b.mirsand"}));

        // The process-wide list outlives this function, and the callback captures the local
        // broadcast by reference, so it is cleared before the broadcast goes out of scope.
        recent.SetSavedCallback(nullptr);
        // Closing the helper's input makes its read return zero, which ends its event loop with
        // status 0.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(kProcessTimeoutMs));
        QCOMPARE(helper.exitCode(), 0);
    }

    // Two real windowed programs side by side, each with its socket; one killed leaves its
    // socket behind, and the next send removes it.
    void twoProgramsSideBySide()
    {
        const QString folder = InstanceBroadcast::DefaultFolder();
        QProcess first;
        QProcess second;
        for (QProcess *program : {&first, &second}) {
            program->setProgram(MIRSAND_WINDOWED_PATH);
            // The programs' error output goes to the test log, while their standard output stays
            // captured.
            program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program->start();
            QVERIFY(program->waitForStarted(kProcessTimeoutMs));
        }
        QTRY_COMPARE_WITH_TIMEOUT(SocketsIn(folder).size(), 2, kProcessTimeoutMs);
        // Socket names start with "instance-<pid>-", so this prefix picks out the first program's
        // socket.
        const QString firstSocket = folder + QString("/instance-%1-").arg(first.processId());
        QStringList sockets = SocketsIn(folder);
        QVERIFY(std::any_of(sockets.begin(), sockets.end(), [&](const QString &name) {
            return (folder + "/" + name).startsWith(firstSocket);
        }));

        // kill sends SIGKILL, so the program has no chance to remove its socket and the count
        // stays at two.
        first.kill();
        QVERIFY(first.waitForFinished(kProcessTimeoutMs));
        QCOMPARE(SocketsIn(folder).size(), 2);

        InstanceBroadcast broadcast;
        // Constructing the instance adds its own socket next to the two programs' sockets.
        QCOMPARE(SocketsIn(folder).size(), 3);
        broadcast.Send(BroadcastMessage::RecentProjectsChanged);
        QTRY_COMPARE_WITH_TIMEOUT(SocketsIn(folder).size(), 2, kProcessTimeoutMs);
        sockets = SocketsIn(folder);
        QVERIFY(std::none_of(sockets.begin(), sockets.end(), [&](const QString &name) {
            return (folder + "/" + name).startsWith(firstSocket);
        }));
        // The send removed only the dead socket and left the running program alone.
        QCOMPARE(second.state(), QProcess::Running);

        second.terminate();
        QVERIFY(second.waitForFinished(kProcessTimeoutMs));
    }
};

} // namespace mirsand::test

using mirsand::test::BroadcastTest;
MIRSAND_QT_TEST(BroadcastTest);

#include "BroadcastTest.moc"
