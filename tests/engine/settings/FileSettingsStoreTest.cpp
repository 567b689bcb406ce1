/*
 * Exercises the file-backed settings store through RegistryKey: reads that leave the disk
 * untouched, the modes of what writes create, sight of written values across stores and processes,
 * concurrent writers, interrupted and failing writes, damaged or non-regular files in the file's
 * place, and how the default folder is chosen. Each fixture test gets a fresh scratch folder, a
 * FileSettingsStore rooted two levels below it, and a key onto that store. Other stores and child
 * processes reach the same values by opening the same folder with the key's SubKeyPath. Children
 * are made with fork and report back only through exit codes, and write faults are injected with
 * SetWriteFault, whose callback sees each AtomicWriteStep of a write.
 */
#include "ScratchFolder.h"

#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {
namespace {

using test::ModeOf;
using test::ReadFileText;
using test::ScratchFolder;

// Runs body in a child process and returns its exit code (body's result); the child never
// returns into the test.
int InChildProcess(const std::function<int()> &body)
{
    // In the child, body runs and _exit ends the process with its result, so the child never goes
    // on to run the rest of the test binary or its exit handlers.
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    // -1 covers a failed fork, a wait that did not reap this child, or a child ended by a signal.
    // An exit code is only 0..255, so a body returning 42 comes back as 42 and -1 cannot be
    // mistaken for any child's code.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class FileSettingsStoreTest : public testing::Test
{
protected:
    ScratchFolder scratch;
    // Nested below scratch/config so the tests can check that writing creates each missing parent
    // folder and that reading creates none.
    std::string folder = scratch / "config/Corvame/Mirsand";
    std::shared_ptr<FileSettingsStore> store = std::make_shared<FileSettingsStore>(folder);
    // Later stores and children pass key.SubKeyPath() rather than this literal, so they address
    // exactly the same values.
    RegistryKey key{store, "Software\\Corvame\\Mirsand\\setup1"};
};

// Reads give their defaults and deletes of missing names give NotFound, all without creating the
// folder tree.
TEST_F(FileSettingsStoreTest, ReadingCreatesNothing)
{
    EXPECT_EQ(key.ReadString("DateFormat", "none"), "none");
    EXPECT_EQ(key.ReadDword("ProxyPort", 1080), 1080u);
    EXPECT_EQ(key.DeleteValue("ProxyPort").error, SettingsError::NotFound);
    EXPECT_EQ(key.DeleteTree("projects").error, SettingsError::NotFound);
    EXPECT_FALSE(test::Exists(scratch / "config"));
}

TEST_F(FileSettingsStoreTest, WritesArePrivateAndReadBack)
{
    // With the umask at 0 nothing is masked away, so 0600 and 0700 below can only come from modes
    // the store sets itself.
    const mode_t previous = umask(0); // the modes must not depend on the umask
    const SettingsStatus status = key.WriteString("ProxyPassword", "0ABCDEF0123");
    umask(previous);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(ModeOf(store->FilePath()), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(scratch / "config"), 0700u);

    // The embedded line break checks that the file's line-based format still keeps a value holding
    // one intact.
    ASSERT_TRUE(key.SubKey("projects").WriteString("0", "/home/me/a\nb.mirsand"));
    ASSERT_TRUE(key.WriteDword("ProxyPort", 65535));
    // A second store on the same folder (as another program would have) sees it all.
    const RegistryKey other(std::make_shared<FileSettingsStore>(folder), key.SubKeyPath());
    // Read back as "proxypassword" and below as "Projects": names of values and subkeys are
    // matched without regard to letter case.
    EXPECT_EQ(other.ReadString("proxypassword", ""), "0ABCDEF0123");
    EXPECT_EQ(other.ReadDword("ProxyPort", 0), 65535u);
    EXPECT_EQ(other.SubKey("Projects").ReadString("0", ""), "/home/me/a\nb.mirsand");
    EXPECT_EQ(ModeOf(store->FilePath()), 0600u);
}

TEST_F(FileSettingsStoreTest, AnotherProcessSeesWhatWasWritten)
{
    ASSERT_TRUE(key.WriteString("Mode", "active"));
    // The child reads what this process wrote, then writes something of its own ...
    const int code = InChildProcess([&] {
        const RegistryKey childKey(std::make_shared<FileSettingsStore>(folder), key.SubKeyPath());
        if (childKey.ReadString("Mode", "") != "active")
            return 1;
        return childKey.WriteString("Mode", "passive") ? 0 : 2;
    });
    ASSERT_EQ(code, 0);
    // ... which this process's existing store sees at once: nothing is cached.
    EXPECT_EQ(key.ReadString("Mode", ""), "passive");
}

TEST_F(FileSettingsStoreTest, ConcurrentWritersLoseNothing)
{
    // 4 writers of 25 distinct names each make 100 values; if one writer's replacement of the file
    // overwrote another's additions, the count at the end would fall below 100.
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = fork();
        // Child branch: it exits 1 at its first failed write and 0 after all 25, so the parent can
        // tell each outcome apart.
        if (child == 0) {
            const RegistryKey childKey(std::make_shared<FileSettingsStore>(folder),
                                       key.SubKeyPath());
            for (int i = 0; i < kValuesEach; ++i) {
                if (!childKey.WriteDword("w" + std::to_string(writer) + "-" + std::to_string(i),
                                         static_cast<uint32_t>(i)))
                    _exit(1);
            }
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every name from every writer must be present, none missing or duplicated.
    EXPECT_EQ(key.ValueNames().size(), static_cast<size_t>(kWriters * kValuesEach));
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            // Read with "W" although written with "w", which also relies on names matching without
            // letter case; the default 99 lies outside 0..24, so a lost value cannot pass.
            EXPECT_EQ(key.ReadDword("W" + std::to_string(writer) + "-" + std::to_string(i), 99),
                      static_cast<uint32_t>(i));
        }
    }
}

TEST_F(FileSettingsStoreTest, InterruptedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(key.WriteString("DateFormat", "std"));
    const std::string before = ReadFileText(store->FilePath());

    // The writer dies once the new file is complete but before it replaces the old one.
    const int code = InChildProcess([&] {
        // The store lives on the child's stack, so the shared_ptr below gets a deleter that does
        // nothing and never frees it.
        FileSettingsStore dying(folder);
        // Returning false lets a step go on; at TemporarySynced the child exits with 42, when the
        // new file is complete but has not yet replaced the old one.
        dying.SetWriteFault([](AtomicWriteStep step) {
            if (step == AtomicWriteStep::TemporarySynced)
                _exit(42);
            return false;
        });
        RegistryKey(std::shared_ptr<SettingsStore>(&dying, [](SettingsStore *) {}),
                    key.SubKeyPath())
            .WriteString("DateFormat", "ddmmyy");
        return 0;
    });
    // 42 shows the child died at that step; a write that ran to the end would have returned 0.
    ASSERT_EQ(code, 42);
    EXPECT_EQ(ReadFileText(store->FilePath()), before);
    EXPECT_EQ(key.ReadString("DateFormat", ""), "std");

    // The lock died with the writer: the next write goes through.
    ASSERT_TRUE(key.WriteString("DateFormat", "yymmdd"));
    EXPECT_EQ(key.ReadString("DateFormat", ""), "yymmdd");
}

TEST_F(FileSettingsStoreTest, FailedWriteIsReportedAndChangesNothing)
{
    ASSERT_TRUE(key.WriteString("TimeFormat", "24h"));
    const std::string before = ReadFileText(store->FilePath());
    // Returning true makes the store fail the TemporaryWritten step; the status must be
    // WriteFailed, name the file, and leave its bytes unchanged.
    store->SetWriteFault(
        [](AtomicWriteStep step) { return step == AtomicWriteStep::TemporaryWritten; });
    const SettingsStatus status = key.WriteString("TimeFormat", "12h");
    EXPECT_EQ(status.error, SettingsError::WriteFailed);
    EXPECT_NE(status.message.find(store->FilePath()), std::string::npos) << status.message;
    EXPECT_EQ(ReadFileText(store->FilePath()), before);
}

TEST_F(FileSettingsStoreTest, FolderThatCannotBeMadeFailsClearly)
{
    // A plain file where the folder should be.
    const std::string blocked = scratch / "blocked";
    {
        // A regular file named "blocked" makes creating blocked/Mirsand impossible; the braces
        // close the stream before the store is used.
        std::ofstream(blocked) << "x";
    }
    const RegistryKey blockedKey(std::make_shared<FileSettingsStore>(blocked + "/Mirsand"), "k");
    const SettingsStatus status = blockedKey.WriteDword("n", 1);
    EXPECT_EQ(status.error, SettingsError::WriteFailed);
    EXPECT_NE(status.message.find(blocked), std::string::npos) << status.message;
    // Reading through the folder that could not be made gives the default 7.
    EXPECT_EQ(blockedKey.ReadDword("n", 7), 7u);
}

TEST_F(FileSettingsStoreTest, DamagedFileIsReadButNeverOverwritten)
{
    ASSERT_TRUE(key.WriteString("Mode", "active"));
    // Appending a line the store did not write leaves the rest of the file readable; the write
    // must then be refused as Unreadable and the file keep every byte, the foreign line included.
    const std::string damaged = ReadFileText(store->FilePath()) + "a line from elsewhere\n";
    {
        std::ofstream(store->FilePath(), std::ios::binary | std::ios::trunc) << damaged;
    }

    EXPECT_EQ(key.ReadString("Mode", ""), "active"); // what can be read still counts
    const SettingsStatus status = key.WriteString("Mode", "passive");
    EXPECT_EQ(status.error, SettingsError::Unreadable);
    EXPECT_NE(status.message.find(store->FilePath()), std::string::npos) << status.message;
    EXPECT_EQ(ReadFileText(store->FilePath()), damaged);
}

// Something other than a file in the settings file's place: reading must not wait on it (a FIFO
// with no writer would block an ordinary open) and writing must not replace it.
TEST_F(FileSettingsStoreTest, FifoInPlaceOfTheFileIsNeitherWaitedOnNorReplaced)
{
    std::filesystem::create_directories(folder);
    // No process ever opens the FIFO for writing, so a blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo(store->FilePath().c_str(), 0600), 0);

    EXPECT_EQ(key.ReadString("Mode", "none"), "none");
    const SettingsStatus status = key.WriteString("Mode", "passive");
    EXPECT_EQ(status.error, SettingsError::Unreadable);
    EXPECT_NE(status.message.find(store->FilePath()), std::string::npos) << status.message;
    struct stat info
    {
    };
    // lstat looks at the path itself, so S_ISFIFO confirms the failed write left the FIFO in place
    // and put no file there.
    ASSERT_EQ(lstat(store->FilePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Reading tells what it could not read: the warning a program shows names the file and says
// that the defaults stand in. Writing is refused as before (DamagedFileIsReadButNeverOverwritten).
TEST_F(FileSettingsStoreTest, ReadingSaysWhatItCouldNotRead)
{
    const std::string file = store->FilePath();
    const std::string prefix = "Settings file " + file + ": ";
    const std::string notUnderstood =
        prefix + "holds text this program does not understand, using the default for each "
                 "setting it could not read";
    const struct
    {
        const char *what;
        std::function<void()> arrange; // the file as it is found
        SettingsError error;
        std::string message;
        const char *mode; // what is read of "Mode"
    } cases[] = {
        {"no file", [] {}, SettingsError::None, "", "none"},
        {"a file this program wrote", [&] { ASSERT_TRUE(key.WriteString("Mode", "active")); },
         SettingsError::None, "", "active"},
        {"a line from elsewhere",
         [&] {
             ASSERT_TRUE(key.WriteString("Mode", "active"));
             std::ofstream(file, std::ios::binary | std::ios::app) << "a line from elsewhere\n";
         },
         SettingsError::Unreadable, notUnderstood, "active"},
        {"no header",
         [&] {
             std::filesystem::create_directories(folder);
             // A file holding only a key line and not the store's header is not understood at all,
             // so even what it holds is not taken and Mode reads as "none".
             std::ofstream(file, std::ios::binary) << "K\tSoftware\n";
         },
         SettingsError::Unreadable, notUnderstood, "none"},
        {"a FIFO",
         [&] {
             std::filesystem::create_directories(folder);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         },
         SettingsError::Unreadable, prefix + "not a regular file, using the default settings",
         "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no folder at all; remove_all also clears a FIFO left by a previous
        // case.
        std::filesystem::remove_all(scratch / "config");
        c.arrange();
        // Starting from NotFound and "unset" means a Snapshot that never sets the status fails
        // every case, the clean ones included.
        SettingsStatus status{SettingsError::NotFound, "unset"};
        const SettingsNode stored = key.Snapshot(&status);
        EXPECT_EQ(status.error, c.error);
        EXPECT_EQ(status.message, c.message);
        EXPECT_EQ(stored.ReadString("Mode", "none"), c.mode);
    }
}

// The program settings take what a damaged file still holds, and say that it is damaged.
TEST_F(FileSettingsStoreTest, ProgramSettingsTakeWhatTheyCanAndSaySo)
{
    ProgramSettings settings;
    settings.proxyType = ProxyKind::Socks5;
    settings.proxyHostName = "proxy";
    // The saved proxy type and host name are what the damaged file must still yield below.
    ASSERT_TRUE(SaveProgramSettings(settings, key));
    // The appended line is foreign to the store, so loading must report Unreadable yet still take
    // the lines before it.
    std::ofstream(store->FilePath(), std::ios::binary | std::ios::app) << "V\tbroken\n";

    const SettingsStatus status = LoadProgramSettings(key);
    EXPECT_EQ(status.error, SettingsError::Unreadable);
    EXPECT_NE(status.message.find(store->FilePath()), std::string::npos) << status.message;
    EXPECT_EQ(CurrentProgramSettings(), settings);

    // The process-wide record goes back to the defaults for the tests after this one.
    EXPECT_TRUE(LoadProgramSettings(RegistryKey(std::make_shared<MemorySettingsStore>(), "")));
    EXPECT_EQ(CurrentProgramSettings(), ProgramSettings{});
}

TEST(DefaultSettingsFolder, FollowsTheConfigurationHome)
{
    // The values are copied into strings because setenv may invalidate the pointers getenv
    // returned.
    const char *savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char *savedHome = std::getenv("HOME");
    const std::string config = savedConfig ? savedConfig : "";
    const std::string home = savedHome ? savedHome : "";

    setenv("XDG_CONFIG_HOME", "/tmp/cfg/", 1);
    // The trailing slash of the configuration home is not doubled before the appended folders.
    EXPECT_EQ(DefaultSettingsFolder(), "/tmp/cfg/Corvame/Mirsand");
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored
    // A relative configuration home is ignored and HOME plus "/.config" is used; unsetting it at
    // 566 gives the same folder.
    EXPECT_EQ(DefaultSettingsFolder(), "/home/someone/.config/Corvame/Mirsand");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsFolder(), "/home/someone/.config/Corvame/Mirsand");

    // Each variable is restored to its saved value, or unset again if it was absent before the
    // test.
    savedConfig ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

} // namespace
} // namespace mirsand
