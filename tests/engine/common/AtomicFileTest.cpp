/*
 * Tests check that WriteFileAtomically creates a file with the requested mode, replaces an
 * existing file while keeping that file's own mode, and leaves the previous contents when a fault
 * hook fires after the temporary file exists. They also check that it reports the errno of paths
 * the system refuses and writes through a symbolic link to its target. Each test uses a fresh
 * TempFolder and lists its names afterwards, so a temporary file left behind shows up as an extra
 * name. The optional fourth argument receives the error number, 0 on success. The optional fifth
 * is called with each AtomicWriteStep, and a true result makes the write fail with EIO.
 */
#include "engine/common/AtomicFile.h"

#include "engine/project/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace mirsand {
namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

// Masking with 07777 drops the file-type bits, so a regular file whose st_mode is 0100600 compares
// as 0600. A failed stat is recorded as a test failure, and the zero-initialised struct then
// yields 0.
mode_t ModeOf(const std::string &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(AtomicFile, CreatesANewFileWithTheGivenMode)
{
    TempFolder folder;
    const std::string path = folder.File("new.mirsand");
    // Starting at -1 means the check for 0 proves the call wrote the value itself.
    int error = -1;
    ASSERT_TRUE(WriteFileAtomically(path, "content", 0600, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadWholeFile(path), "content");
    EXPECT_EQ(ModeOf(path), 0600u);
    // Only the target is listed, so the temporary file used for the write no longer exists under
    // its own name.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"new.mirsand"});
}

TEST(AtomicFile, ReplacesAnExistingFileKeepingItsMode)
{
    // None of these modes is the 0600 passed to the write, except the last, so a match afterwards
    // shows the existing file's mode won over the argument.
    for (const mode_t mode : {mode_t{0644}, mode_t{0640}, mode_t{0600}}) {
        TempFolder folder;
        const std::string path = folder.File("p.mirsand");
        // The old content is longer than the new, so bytes left over from an in-place overwrite
        // would show up in the read-back.
        WriteWholeFile(path, "a much longer old content than the new one");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
        EXPECT_EQ(ReadWholeFile(path), "new");
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.mirsand"});
    }
}

TEST(AtomicFile, AFailureAtAnyStepLeavesThePreviousFile)
{
    // Both steps come after the temporary file is written. The hook answers true only at the
    // chosen step, so the write fails exactly there.
    for (const AtomicWriteStep step :
         {AtomicWriteStep::TemporaryWritten, AtomicWriteStep::TemporarySynced}) {
        TempFolder folder;
        const std::string path = folder.File("p.mirsand");
        WriteWholeFile(path, "previous");
        bool temporaryWasThere = false;
        int error = 0;
        const bool ok =
            WriteFileAtomically(path, "replacement", 0600, &error, [&](AtomicWriteStep at) {
                if (at != step)
                    return false;
                // Two names at that moment mean the target and the temporary file both exist.
                temporaryWasThere = folder.Names().size() == 2;
                return true;
            });
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, EIO);
        EXPECT_TRUE(temporaryWasThere) << "the fault came after the temporary file was made";
        EXPECT_EQ(ReadWholeFile(path), "previous");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.mirsand"});
    }
}

TEST(AtomicFile, ReportsWhatTheSystemRefuses)
{
    TempFolder folder;
    int error = 0;
    // A missing parent folder gives ENOENT.
    EXPECT_FALSE(WriteFileAtomically(folder.File("missing/p.mirsand"), "x", 0600, &error));
    EXPECT_EQ(error, ENOENT);

    std::filesystem::create_directory(folder.Path() / "adir");
    // A directory as target gives EISDIR, and nothing is created inside it.
    EXPECT_FALSE(WriteFileAtomically(folder.File("adir"), "x", 0600, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "adir"));

    // Only failure and an unchanged folder are checked for the empty path, not its error number.
    EXPECT_FALSE(WriteFileAtomically("", "x", 0600, &error));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"adir"});
}

TEST(AtomicFile, FollowsASymbolicLink)
{
    TempFolder folder;
    const std::string real = folder.File("real.mirsand");
    const std::string link = folder.File("link.mirsand");
    WriteWholeFile(real, "old");
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(WriteFileAtomically(link, "new", 0600));
    // The link stays a link and the new content lands in the file it points to, so the write
    // replaces the resolved target, not the link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new");
}

} // namespace
} // namespace mirsand
