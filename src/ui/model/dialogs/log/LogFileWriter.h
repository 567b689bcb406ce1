#pragma once

// Saving the server log to a text file: for each session "*** Session n ***" and then its
// lines, each as the bytes the session logged (not converted) followed by CR LF, no header or
// byte-order mark. The bytes go out in blocks of 65 536 through an atomic replacement
// (engine/common/AtomicFile.h; a new file gets mode 0600): the chosen file is replaced only when
// the last block is on disk, and a failed save leaves no temporary file behind and a file that
// was there as it was.

#include "base/ProgramException.h"
#include "engine/common/AtomicFile.h"
#include "ui/model/dialogs/log/FTPLogStore.h"

#include <cstddef>
#include <memory>
#include <string>

namespace mirsand {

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
    explicit LogFileWriter(std::string path, AtomicFileCalls &calls = SystemFileCalls());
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

private:
    [[noreturn]] void FailWrite();
    void WriteBlock(const char *bytes, size_t length);

    std::string m_path;
    AtomicFileWriter m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
};

// Writes the snapshot to the path as described above; throws LogFileWriterException.
void SaveLogFile(const std::string &path, const LogSnapshot &snapshot,
                 AtomicFileCalls &calls = SystemFileCalls());

} // namespace mirsand
