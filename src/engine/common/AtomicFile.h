#pragma once

// Replacing a file so that a reader (or a crash) sees either the old content or the new one,
// never a mixture or a truncated file: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the target. Every file the program writes
// whole goes this way: the project file, the settings file, a saved server log.

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace mirsand {

// The file system calls a replacement makes, so that tests can fail each of them (they run as
// root, whom permissions do not stop). The base class makes the system's calls.
class AtomicFileCalls
{
public:
    virtual ~AtomicFileCalls() = default;
    // Creates and opens a new file from the template ending in "XXXXXX" (mkostemp: mode
    // 0600, never an existing file), filling in the name; -1 on failure.
    virtual int CreateTemporary(std::string &pathTemplate);
    virtual ssize_t Write(int descriptor, const char *bytes, size_t length);
    virtual int Sync(int descriptor);
    virtual int Close(int descriptor);
    virtual int Rename(const std::string &from, const std::string &to);
    virtual int Remove(const std::string &path);
};
AtomicFileCalls &SystemFileCalls();

// One replacement written piece by piece: Open makes the temporary file, Write adds to it,
// Commit puts it in place of the target. A new file gets newFileMode; an existing one keeps its
// permission bits. When the path is a symbolic link, the file it points to is replaced and the
// link stays. Each step returns false with Error() set (errno-style) on failure; the writer then
// holds no file, the previous file is as it was and no temporary file is left behind.
class AtomicFileWriter
{
public:
    AtomicFileWriter(std::string path, mode_t newFileMode,
                     AtomicFileCalls &calls = SystemFileCalls());
    // Drops a file that was not committed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool Open();
    // One call of the file system for all the bytes: a short write fails as a full disk
    // (ENOSPC), which is what it means for a regular file. Callers write blocks far below the
    // 2 GiB one call can carry.
    bool Write(std::string_view bytes);
    // Syncs the temporary file, closes it, renames it over the target and syncs the folder.
    bool Commit();
    // Drops the file being written (done by the destructor too).
    void Abandon();

    int Error() const { return m_error; }

private:
    bool Fail(int error);

    std::string m_path;
    mode_t m_newFileMode;
    AtomicFileCalls &m_calls;    // not owned
    std::string m_target;        // the path, a symbolic link followed
    std::string m_folder;        // the target's folder, where the temporary file lives
    std::string m_temporaryPath; // empty while no file exists
    int m_descriptor = -1;
    int m_error = 0;
};

// The points of a write at which a test can make it fail as if the system had.
enum class AtomicWriteStep
{
    TemporaryWritten, // all bytes are in the temporary file, not yet synced
    TemporarySynced,  // synced and closed, not yet renamed
};
// Called at each step; returning true fails the write there (the temporary file is removed).
using AtomicWriteFault = std::function<bool(AtomicWriteStep)>;

// Writes contents to path in one replacement, as AtomicFileWriter describes. Returns false with
// errno-style errorCode set on failure.
bool WriteFileAtomically(const std::string &path, std::string_view contents, mode_t newFileMode,
                         int *errorCode = nullptr, const AtomicWriteFault &fault = {});

} // namespace mirsand
