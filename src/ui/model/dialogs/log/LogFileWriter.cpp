#include "ui/model/dialogs/log/LogFileWriter.h"

#include "base/TextHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirsand {

int LogFileCalls::CreateTemporary(std::string &pathTemplate)
{
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}

ssize_t LogFileCalls::Write(int descriptor, const char *bytes, size_t length)
{
    return ::write(descriptor, bytes, length);
}

int LogFileCalls::Sync(int descriptor)
{
    return ::fsync(descriptor);
}

int LogFileCalls::Close(int descriptor)
{
    return ::close(descriptor);
}

int LogFileCalls::Rename(const std::string &from, const std::string &to)
{
    return std::rename(from.c_str(), to.c_str());
}

int LogFileCalls::Remove(const std::string &path)
{
    return ::unlink(path.c_str());
}

LogFileCalls &SystemLogFileCalls()
{
    static LogFileCalls calls;
    return calls;
}

LogFileWriter::LogFileWriter(std::string path, LogFileCalls &calls)
    : m_path(std::move(path))
    , m_calls(calls)
{}

LogFileWriter::~LogFileWriter()
{
    Close();
}

void LogFileWriter::Open()
{
    Close();
    // The temporary file sits beside the chosen one, so the rename stays on one file system.
    const size_t slash = m_path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : m_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    std::string pathTemplate =
        folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    const int descriptor = name.empty() ? -1 : m_calls.CreateTemporary(pathTemplate);
    if (descriptor < 0)
        throw LogFileWriterException(FormatWString("Open \"%s\" file error", m_path.c_str()));
    m_descriptor = descriptor;
    m_temporaryPath = pathTemplate;
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kLogFileBlockSize);
    m_used = 0;
}

void LogFileWriter::FailWrite()
{
    Close();
    throw LogFileWriterException(FormatWString("Write file \"%s\" error", m_path.c_str()));
}

void LogFileWriter::WriteAll(const char *bytes, size_t length)
{
    if (m_descriptor < 0)
        FailWrite();
    // One call per block; a short write is a failure, as on a full disk.
    ssize_t written;
    do {
        errno = 0;
        written = m_calls.Write(m_descriptor, bytes, length);
    } while (written < 0 && errno == EINTR);
    if (written < 0 || static_cast<size_t>(written) != length)
        FailWrite();
}

void LogFileWriter::Write(const char *bytes, size_t length)
{
    while (length > 0) {
        const size_t room = kLogFileBlockSize - m_used;
        const size_t taken = length < room ? length : room;
        std::memcpy(m_buffer.get() + m_used, bytes, taken);
        m_used += taken;
        bytes += taken;
        length -= taken;
        if (m_used == kLogFileBlockSize) {
            WriteAll(m_buffer.get(), m_used);
            m_used = 0;
        }
    }
}

void LogFileWriter::Flush()
{
    if (m_used > 0) {
        WriteAll(m_buffer.get(), m_used);
        m_used = 0;
    }
}

void LogFileWriter::Commit()
{
    Flush();
    if (m_calls.Sync(m_descriptor) != 0)
        FailWrite();
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (m_calls.Close(descriptor) != 0 || m_calls.Rename(m_temporaryPath, m_path) != 0)
        FailWrite();
    m_temporaryPath.clear();
}

void LogFileWriter::Close()
{
    if (m_descriptor >= 0) {
        m_calls.Close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporaryPath.empty()) {
        m_calls.Remove(m_temporaryPath);
        m_temporaryPath.clear();
    }
    m_used = 0;
}

void SaveLogFile(const std::string &path, const LogSnapshot &snapshot, LogFileCalls &calls)
{
    LogFileWriter writer(path, calls);
    writer.Open();
    for (size_t i = 0; i < snapshot.size(); ++i) {
        writer.Write(FormatString("*** Session %zu ***\r\n", i + 1));
        for (const LogLine &line : snapshot[i]) {
            writer.Write(line.line);
            writer.Write("\r\n", 2);
        }
    }
    writer.Commit();
}

} // namespace mirsand
