#pragma once

// Saving the server log to a text file: for each session "*** Session n ***" and then its
// lines, each as the bytes the session logged (not converted) followed by CR LF, no header or
// byte-order mark. The bytes go out in blocks of 65 536 into a new temporary file (mode 0600)
// in the chosen folder, which replaces the chosen file only when the last block is on disk: a
// failed save leaves no temporary file behind and a file that was there as it was.

#include "base/ProgramException.h"
#include "ui/model/dialogs/log/FTPLogStore.h"

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace mirsand {

// The file system calls the writer makes, so tests can fail each of them (they run as root,
// who may write anywhere).
class LogFileCalls
{
public:
    virtual ~LogFileCalls() = default;
    // Creates and opens a new file from the template ending in "XXXXXX" (mkostemp: mode
    // 0600, never an existing file), filling in the name; -1 on failure.
    virtual int CreateTemporary(std::string &pathTemplate);
    virtual ssize_t Write(int descriptor, const char *bytes, size_t length);
    virtual int Sync(int descriptor);
    virtual int Close(int descriptor);
    virtual int Rename(const std::string &from, const std::string &to);
    virtual int Remove(const std::string &path);
};
LogFileCalls &SystemLogFileCalls();

// what() is the message.
class LogFileWriterException : public ProgramException
{
public:
    explicit LogFileWriterException(std::string text)
        : message(std::move(text))
    {}
    std::string message;

private:
    std::string Describe() const override { return message; }
};

inline constexpr size_t kLogFileBlockSize = 65536;

class LogFileWriter
{
public:
    explicit LogFileWriter(std::string path, LogFileCalls &calls = SystemLogFileCalls());
    // Closes and removes a temporary file that was not committed; never flushes.
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter &) = delete;
    LogFileWriter &operator=(const LogFileWriter &) = delete;

    // Each throws LogFileWriterException: Open with "Open \"<path>\" file error", the others
    // with "Write file \"<path>\" error"; after a failure the writer holds no file.
    void Open();
    // Buffers; every full buffer is written as one block of 65 536 bytes.
    void Write(const char *bytes, size_t length);
    void Write(const std::string &bytes) { Write(bytes.data(), bytes.size()); }
    // Writes what is buffered.
    void Flush();
    // Puts the written file in place of the chosen path (flush first).
    void Commit();
    // Drops the file being written (done by the destructor too).
    void Close();

    const std::string &TemporaryPath() const { return m_temporaryPath; }

private:
    [[noreturn]] void FailWrite();
    void WriteAll(const char *bytes, size_t length);

    std::string m_path;
    LogFileCalls &m_calls; // not owned
    int m_descriptor = -1;
    std::string m_temporaryPath; // empty while no file exists
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
};

// Writes the snapshot to the path as described above; throws LogFileWriterException.
void SaveLogFile(const std::string &path, const LogSnapshot &snapshot,
                 LogFileCalls &calls = SystemLogFileCalls());

} // namespace mirsand
