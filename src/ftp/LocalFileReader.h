#pragma once

// The upload source through which a local file is sent with STOR. It moves the task's progress
// step after every read (range 1000, position in thousandths) and remembers the file's
// last-write time for copying file times to the server. The position counts the bytes handed out
// less those the connection says it still holds (SetUnsent), so on a slow link it follows what
// left this machine rather than what the kernel took; once the last block is handed out it
// moves on as those bytes leave. It never goes back, except to 0 at a rewind.
//
// Nothing keeps other programs from writing to the file meanwhile on this platform, so the
// reader refuses to end an upload whose file changed under it: a torn copy must never count
// as uploaded. An editor that saves by renaming a new file over the old one leaves the open file
// as it was; StillCurrent finds that out once the server has the bytes.

#include "base/FileTime.h"
#include "ftp/UploadSource.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace mirsand {

// The cause of a read error when the file changed (or shrank) while it was sent.
inline constexpr const char *kLocalFileChangedCause = "the file changed while it was sent";

class ProgressObserver;
struct ProgressStep;

class LocalFileReader : public UploadSource
{
public:
    // Nothing is opened yet. The step belongs to the task and outlives the reader.
    LocalFileReader(std::string path, ProgressStep *step, ProgressObserver *observer);
    ~LocalFileReader() override;
    LocalFileReader(const LocalFileReader &) = delete;
    LocalFileReader &operator=(const LocalFileReader &) = delete;

    // Opens a regular file for reading and notes its size and last-write time. Anything else
    // (missing, unreadable, a directory, a pipe) throws FTPException 44.
    void Open();

    // Hands out bytes up to the size found by Open and never beyond. At the end it checks that
    // the file still has that size and last-write time; a file that ended early or changed
    // throws FTPException 44.
    size_t Read(char *buffer, size_t size) override;
    // Back to the first byte before every STOR attempt.
    void Rewind() override;

    // Reports at once only after the last block was handed out, and only a changed position;
    // before that the next block's report counts it.
    void SetUnsent(uint64_t bytes) override;

    // Whether the path still names the file that was opened, with the size and last-write time
    // it had then: false when it was replaced (renamed over, deleted, recreated) or written to.
    // Asked after the server confirmed the upload, so a change during the send is seen.
    bool StillCurrent() const;

    FileTime LastWriteTime() const { return lastWriteTime; }
    uint64_t Size() const { return size; }

private:
    // Thousandths of the file that left: handed out less unsent, never below the last report.
    uint32_t SentThousandths() const;
    void ReportProgress();
    // Session code 44 with the system's words as the cause ("Permission denied", "not a
    // regular file", ...).
    [[noreturn]] void Fail(std::string cause = {});
    void CheckUnchanged();

    std::string path;
    ProgressStep *step;         // not owned
    ProgressObserver *observer; // not owned, may be null
    int handle = -1;
    FileTime lastWriteTime = 0;
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t unsent = 0;   // of the bytes handed out, those the connection still holds
    uint32_t reported = 0; // the last position reported since the opening or the last rewind
    timespec openedModification{};
    dev_t openedDevice = 0;
    ino_t openedInode = 0;
};

} // namespace mirsand
