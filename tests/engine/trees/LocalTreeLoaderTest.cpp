/*
 * Checks LocalTreeLoader against real directories made under a fresh mkdtemp folder: it reads them
 * into a tree of LocalDirectoryNode with files and subdirectories. The tests cover byte-order
 * sorting, sizes above 32 bits, write times in 100 ns units, links followed without cycles, FIFOs
 * and sockets left out, and progress reports counted round per hundred directories. They also
 * cover a stop raised before or during the load, and failures raised as
 * TaskLocalNoAccessDirectoryException naming the path and the system's cause. A LocalReadScope
 * decides which directories are opened. NoAccessPathOfLoad runs a load without root's rights so
 * that permission cases hold under any user.
 */
#include "engine/trees/LocalTreeLoader.h"
#include "base/StopSignal.h"
#include "engine/tasks/TaskException.h"
#include "ftp/ProgressObserver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace mirsand;
namespace fs = std::filesystem;

namespace {

// A fresh directory under the system's temporary folder, removed with everything in it.
class LocalTreeLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mirsand-tree-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the created name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps TearDown from throwing. Tests that lock a directory
        // restore its mode first so it can be removed.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void WriteFile(const std::string &relative, const std::string &content = "x")
    {
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        // The file is written with open and write directly; parent directories are made first so
        // nested paths such as "sub/a" work.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }

    std::shared_ptr<LocalDirectoryNode> Load(ProgressObserver *observer = nullptr,
                                             StopSignal *stop = nullptr)
    {
        LocalTreeLoader loader;
        loader.rootPath = root;
        loader.observer = observer;
        loader.stopSignal = stop;
        return loader.Load();
    }

    std::string root;
};

std::vector<std::string> Names(const auto &nodes)
{
    std::vector<std::string> names;
    for (const auto &node : nodes)
        names.push_back(node->name);
    return names;
}

struct RecordingObserver : ProgressObserver
{
    // The root's begin step carries an empty text, as the first test expects, while each progress
    // step names the directory being read.
    void OnStepBegin(const ProgressStep &step) override { events.push_back("begin " + step.text); }
    void OnStepProgress(const ProgressStep &step) override
    {
        positions.push_back(step.position);
        texts.push_back(step.text);
        // Every progress report must be a ListDirectory step with range 100, the base the
        // positions count round in.
        EXPECT_EQ(step.range, 100u);
        EXPECT_EQ(step.kind, ProgressStepKind::ListDirectory);
        events.push_back("progress");
        if (onProgress)
            onProgress(positions.size());
    }
    void OnStepEnd(const ProgressStep &) override { events.push_back("end"); }

    std::vector<std::string> events;
    std::vector<uint32_t> positions;
    std::vector<std::string> texts;
    std::function<void(size_t directoriesSoFar)> onProgress;
};

TEST_F(LocalTreeLoaderTest, EmptyRootStillReportsBeginProgressAndEnd)
{
    RecordingObserver observer;
    auto tree = Load(&observer);
    EXPECT_TRUE(tree->subdirectories.empty());
    EXPECT_TRUE(tree->files.empty());
    EXPECT_TRUE(tree->name.empty());
    EXPECT_TRUE(tree->parent.expired());
    // Even an empty root gives one progress report, whose text is the root path.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"begin ", "progress", "end"}));
    EXPECT_EQ(observer.texts, std::vector<std::string>{root});
}

TEST_F(LocalTreeLoaderTest, MissingRootOrFileAsRootIsNoAccessForThatPath)
{
    WriteFile("plain-file");
    // A dangling link as the root fails like a missing path, but its cause starts with "link to
    // gone: ".
    ASSERT_EQ(symlink("gone", (root + "/dangling-root").c_str()), 0);
    const struct
    {
        std::string path;
        std::string cause; // the system's words: the root does not exist, is no directory...
    } cases[] = {
        {root + "/missing", "No such file or directory"},
        {root + "/plain-file", "Not a directory"},
        {root + "/dangling-root", "link to gone: No such file or directory"},
    };
    for (const auto &c : cases) {
        LocalTreeLoader loader;
        loader.rootPath = c.path;
        try {
            loader.Load();
            ADD_FAILURE() << c.path << " loaded";
        } catch (const TaskLocalNoAccessDirectoryException &e) {
            EXPECT_EQ(e.message, "No access directory");
            EXPECT_EQ(e.path, c.path);
            EXPECT_EQ(e.cause, c.cause);
        }
    }
}

// "<path> | <cause>" of the failure (NoAccessDirectory) a load of root ends with, or "" when it
// succeeds. Permissions do not bind root, so as root the load runs in a child process that
// gives up its rights.
std::string NoAccessPathOfLoad(const std::string &root, const LocalReadScope *scope = nullptr,
                               bool readLeftOut = false)
{
    auto load = [&]() -> std::string {
        try {
            LocalTreeLoader loader;
            loader.rootPath = root;
            loader.scope = scope;
            loader.readLeftOut = readLeftOut;
            loader.Load();
            return "";
        } catch (const TaskLocalNoAccessDirectoryException &e) {
            return e.path + " | " + e.cause;
        }
    };
    // Without root, permissions apply already and the load runs in this process.
    if (geteuid() != 0)
        return load();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    // The child sets the group before the user, because after giving up root with setuid it could
    // no longer change its group. Exit codes 2 and 3 tell a failed switch from a short write,
    // though the parent treats both as "child failed".
    if (child == 0) {
        close(pipeFds[0]);
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const std::string result = load();
        const ssize_t written = write(pipeFds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 3);
    }
    // The parent closes its own write end; otherwise the read loop below would never see end of
    // file after the child exits.
    close(pipeFds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        result.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return result;
}

TEST_F(LocalTreeLoaderTest, UnreadableSubdirectoryEndsTheLoadWithItsPath)
{
    WriteFile("open/f");
    WriteFile("open/locked/inside.txt");
    // mkdtemp creates the folder for its owner only, which would stop the child at the root before
    // it reached "locked".
    ASSERT_EQ(chmod(root.c_str(), 0755), 0); // mkdtemp made it private
    ASSERT_EQ(chmod((root + "/open").c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/open/locked").c_str(), 0), 0);
    EXPECT_EQ(NoAccessPathOfLoad(root), root + "/open/locked | Permission denied");
    // Restoring the mode lets TearDown remove the locked folder.
    chmod((root + "/open/locked").c_str(), 0755);
}

// A scope of paths: directories it reads and entries it needs.
struct PathScope : LocalReadScope
{
    bool ReadsDirectory(std::string_view path) const override
    {
        // leftOut holds paths relative to the root, such as "sub/to-nothing". NeedsEntry uses the
        // same rule, so a left-out link is passed over whether it would be read as a directory or
        // a file.
        return std::find(leftOut.begin(), leftOut.end(), path) == leftOut.end();
    }
    bool NeedsEntry(std::string_view path) const override { return ReadsDirectory(path); }
    std::vector<std::string> leftOut;
};

// A link whose target is gone or cannot be reached is not an absent item: the load fails,
// naming the link and where it leads, unless the scope leaves that path out.
TEST_F(LocalTreeLoaderTest, LinkWithoutItsTargetEndsTheLoadNamingTheLink)
{
    WriteFile("a-file");
    WriteFile("sub/inside");
    const struct
    {
        const char *name;
        std::string target;
        const char *cause;
    } cases[] = {
        {"to-nothing", "nowhere", "No such file or directory"},
        {"to-a-gone-disk", "/no-such-disk/media", "No such file or directory"},
        {"through-a-file", "../a-file/below", "Not a directory"},
        {"to-itself", "to-itself", "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = root + "/sub/" + c.name;
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        // Each case adds one broken link under sub and unlinks it at the end, so the next case
        // sees only its own.
        try {
            Load();
            ADD_FAILURE() << "loaded";
        } catch (const TaskLocalNoAccessDirectoryException &e) {
            EXPECT_EQ(e.path, link);
            EXPECT_EQ(e.cause, "link to " + c.target + ": " + c.cause);
        }
        // Left out by the scope (as a directory and as a file), it is passed over.
        PathScope scope;
        scope.leftOut = {std::string("sub/") + c.name};
        LocalTreeLoader loader;
        loader.rootPath = root;
        loader.scope = &scope;
        // With the link left out, the load succeeds and sub still shows its one real file.
        const auto tree = loader.Load();
        ASSERT_EQ(tree->subdirectories.size(), 1u);
        EXPECT_EQ(Names(tree->subdirectories[0]->files), std::vector<std::string>{"inside"});
        ASSERT_EQ(unlink(link.c_str()), 0);
    }
}

// A link to a folder its reader may not open names the link, with the system's words.
TEST_F(LocalTreeLoaderTest, LinkToAnUnreadableTargetEndsTheLoadNamingTheLink)
{
    WriteFile("site/index.html");
    WriteFile("disk/media/photo.jpg");
    ASSERT_EQ(symlink((root + "/disk/media").c_str(), (root + "/site/media").c_str()), 0);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/site").c_str(), 0755), 0);
    // With disk at mode 0 the target of media cannot be reached, so the failure names the link
    // media and cites its absolute target.
    ASSERT_EQ(chmod((root + "/disk").c_str(), 0), 0);
    EXPECT_EQ(NoAccessPathOfLoad(root + "/site"),
              root + "/site/media | link to " + root + "/disk/media: Permission denied");
    chmod((root + "/disk").c_str(), 0755);
}

// What the scope leaves out is not opened: an unreadable folder stops nothing there, shows as
// unread (not as empty), and a later scope that reads it asks for the tree to be read again.
TEST_F(LocalTreeLoaderTest, DirectoriesTheScopeLeavesOutAreNotOpened)
{
    WriteFile("index.html");
    WriteFile("lost+found/#12");
    WriteFile("docs/a.txt");
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/docs").c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/lost+found").c_str(), 0), 0);
    PathScope scope;
    // An empty PathScope reads everything, so the locked lost+found ends the load.
    EXPECT_EQ(NoAccessPathOfLoad(root, &scope), root + "/lost+found | Permission denied");
    scope.leftOut = {"lost+found"};
    EXPECT_EQ(NoAccessPathOfLoad(root, &scope), "");

    LocalTreeLoader loader;
    loader.rootPath = root;
    loader.scope = &scope;
    const auto tree = loader.Load();
    EXPECT_EQ(Names(tree->subdirectories), (std::vector<std::string>{"docs", "lost+found"}));
    // Children are sorted, so index 0 is docs and index 1 is lost+found.
    EXPECT_FALSE(tree->subdirectories[0]->unread);
    EXPECT_EQ(Names(tree->subdirectories[0]->files), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(tree->subdirectories[1]->unread);
    EXPECT_TRUE(tree->subdirectories[1]->files.empty());
    // The tree was read with the same scope, so nothing it leaves out is wanted; a scope that
    // reads everything wants lost+found, which sits unread.
    EXPECT_FALSE(LeavesOutWhatScopeReads(*tree, scope));
    EXPECT_TRUE(LeavesOutWhatScopeReads(*tree, PathScope{}));

    // The windowed program reads what it can of such a folder, to show it: unreadable, it
    // stays unread and stops nothing; readable, it is read.
    EXPECT_EQ(NoAccessPathOfLoad(root, &scope, true), "");
    loader.readLeftOut = true;
    const auto shown = loader.Load();
    // This runs in the test process itself, so under root the locked folder is still readable and
    // its file appears.
    const bool readable = access((root + "/lost+found/.").c_str(), R_OK) == 0; // as root
    EXPECT_EQ(shown->subdirectories[1]->unread, !readable);
    EXPECT_EQ(Names(shown->subdirectories[1]->files),
              readable ? std::vector<std::string>{"#12"} : std::vector<std::string>{});
    chmod((root + "/lost+found").c_str(), 0755);
}

TEST_F(LocalTreeLoaderTest, EntriesAreSortedByBytesAndDotFilesKept)
{
    WriteFile("b.txt", "12345");
    WriteFile(".htaccess");
    WriteFile("B.txt");
    WriteFile("\xC3\xA9t\xC3\xA9.txt"); // UTF-8 "été"
    WriteFile("bad-\xFF-name");         // not UTF-8: kept as the file system's bytes
    WriteFile("sub/z");
    WriteFile("sub/a");
    WriteFile(".hidden-dir/f");
    fs::create_directory(fs::path(root) / "empty");

    auto tree = Load();
    // Names are compared as bytes, so dot names sort before letters and upper case before lower.
    EXPECT_EQ(Names(tree->subdirectories),
              (std::vector<std::string>{".hidden-dir", "empty", "sub"}));
    EXPECT_EQ(Names(tree->files),
              (std::vector<std::string>{".htaccess", "B.txt", "b.txt", "bad-\xFF-name",
                                        "\xC3\xA9t\xC3\xA9.txt"}));
    // Index 2 is b.txt, written with five bytes.
    EXPECT_EQ(tree->files[2]->size, 5u);
    EXPECT_EQ(tree->files[2]->parent.lock(), tree);
    const auto &sub = tree->subdirectories[2];
    EXPECT_EQ(sub->parent.lock(), tree);
    EXPECT_EQ(Names(sub->files), (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(sub->files[0]->parent.lock(), sub);
    EXPECT_TRUE(tree->subdirectories[1]->files.empty());
}

TEST_F(LocalTreeLoaderTest, WriteTimeKeepsTheSubSecondPart)
{
    WriteFile("f");
    // 2021-03-04 05:06:07.1234567 UTC; the file system keeps nanoseconds, we keep 100 ns.
    const struct timespec times[2] = {{1614834367, 123456789}, {1614834367, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/f").c_str(), times, 0), 0);
    auto tree = Load();
    ASSERT_EQ(tree->files.size(), 1u);
    EXPECT_EQ(tree->files[0]->writeTime, (1614834367ull + 11644473600ull) * 10000000ull + 1234567);
}

TEST_F(LocalTreeLoaderTest, FiveGigabyteSparseFileKeepsItsFullSize)
{
    // 5 << 30 is 5368709120 bytes, above what 32 bits can hold; ftruncate makes it without writing
    // the data.
    const uint64_t fiveGB = 5ull << 30;
    const int fd = open((root + "/big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(fiveGB)), 0);
    close(fd);
    auto tree = Load();
    ASSERT_EQ(tree->files.size(), 1u);
    EXPECT_EQ(tree->files[0]->size, fiveGB);
}

TEST_F(LocalTreeLoaderTest, LinksAreFollowedButNotIntoACycle)
{
    WriteFile("real/data.txt", "abc");
    WriteFile("real/deeper/d.txt");
    ASSERT_EQ(symlink("real", (root + "/alias").c_str()), 0);              // to a directory
    ASSERT_EQ(symlink("real/data.txt", (root + "/file-link").c_str()), 0); // to a file
    ASSERT_EQ(symlink(".", (root + "/self").c_str()), 0);                  // to itself
    ASSERT_EQ(symlink("../..", (root + "/real/deeper/up").c_str()), 0);    // to the root

    auto tree = Load();
    // "self" points at the root itself, a cycle, so it shows as neither subdirectory nor file;
    // alias is followed like real.
    EXPECT_EQ(Names(tree->subdirectories), (std::vector<std::string>{"alias", "real"}));
    EXPECT_EQ(Names(tree->files), std::vector<std::string>{"file-link"});
    // The file link reports the size of its target data.txt, which holds three bytes.
    EXPECT_EQ(tree->files[0]->size, 3u);
    for (const auto &top : tree->subdirectories) {
        EXPECT_EQ(Names(top->files), std::vector<std::string>{"data.txt"}) << top->name;
        ASSERT_EQ(Names(top->subdirectories), std::vector<std::string>{"deeper"}) << top->name;
        // "up" leads back to the root, which is on the current path.
        EXPECT_TRUE(top->subdirectories[0]->subdirectories.empty()) << top->name;
        EXPECT_EQ(Names(top->subdirectories[0]->files), std::vector<std::string>{"d.txt"});
    }
}

TEST_F(LocalTreeLoaderTest, FifoAndSocketAreLeftOut)
{
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0644), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root + "/socket";
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding the socket creates it as an entry in root; it is closed only after the load has read
    // past it.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    WriteFile("regular");
    // Opening a FIFO for reading blocks until a writer appears, so the loader must not open it.
    auto tree = Load(); // must not block on the FIFO
    close(listener);
    EXPECT_EQ(Names(tree->files), std::vector<std::string>{"regular"});
}

TEST_F(LocalTreeLoaderTest, ProgressPositionRunsRoundPerHundredDirectories)
{
    // The root and 99 subdirectories: the 100th directory reads 0.
    for (int i = 1; i < 100; ++i)
        fs::create_directory(fs::path(root) / ("d" + std::to_string(100 + i)));
    RecordingObserver observer;
    auto tree = Load(&observer);
    ASSERT_EQ(observer.positions.size(), 100u);
    EXPECT_EQ(observer.positions[0], 1u);
    EXPECT_EQ(observer.positions[98], 99u);
    // The root plus 99 subdirectories make 100 directories, and the position is the count so far
    // modulo 100: the first reads 1, the 99th reads 99 and the 100th reads 0.
    EXPECT_EQ(observer.positions[99], 0u);
    EXPECT_EQ(observer.texts[0], root);
    EXPECT_EQ(observer.texts[1], root + "/d101");
    EXPECT_EQ(observer.events.back(), "end");
}

TEST_F(LocalTreeLoaderTest, SubdirectoriesAreReadAfterTheirParentInOrder)
{
    WriteFile("b/x/f");
    WriteFile("a/f");
    WriteFile("b/y/f");
    RecordingObserver observer;
    Load(&observer);
    // A parent is reported before its subdirectories, and siblings in sorted order: a, b, then b/x
    // and b/y.
    EXPECT_EQ(observer.texts, (std::vector<std::string>{root, root + "/a", root + "/b",
                                                        root + "/b/x", root + "/b/y"}));
}

TEST_F(LocalTreeLoaderTest, StopEndsTheLoadBeforeTheNextEntry)
{
    WriteFile("first/f");
    for (int i = 0; i < 50; ++i)
        WriteFile("second/f" + std::to_string(i));
    StopSignal stop;
    RecordingObserver observer;
    // Raised when the second directory is about to be read: not one of its entries is read.
    observer.onProgress = [&](size_t directories) {
        // The root is the first report, "first" the second and "second" the third, so the stop is
        // raised as "second" begins; the load must then fail before reading any of its 50 files.
        if (directories == 3)
            stop.Set();
    };
    try {
        Load(&observer, &stop);
        ADD_FAILURE() << "loaded";
    } catch (const TaskLocalStopRequestException &e) {
        EXPECT_EQ(e.message, "Loading canceled by user");
        EXPECT_TRUE(e.path.empty());
    }
    EXPECT_EQ(observer.texts.back(), root + "/second");
    // A stopped load never reports the end of its step.
    EXPECT_NE(observer.events.back(), "end");
}

TEST_F(LocalTreeLoaderTest, RaisedStopBeforeTheLoadReadsNothing)
{
    WriteFile("f");
    StopSignal stop;
    // The stop is raised before Load is called, so the load fails without reading the file.
    stop.Set();
    EXPECT_THROW(Load(nullptr, &stop), TaskLocalStopRequestException);
}

} // namespace
