/*
 * Buffers log bytes and writes them through a file that is either committed in one step or
 * abandoned. The order of calls is Open, then any number of Write, then Commit. Any failure closes
 * the file before throwing, and the destructor abandons whatever was not committed.
 */
#include "ui/model/dialogs/log/LogFileWriter.h"

#include "base/TextHelpers.h"

#include <cstring>

namespace mirsand {

LogFileWriter::LogFileWriter(std::string path, AtomicFileCalls &calls)
    : m_path(path)
    , m_file(std::move(path), 0600, calls)
{}

LogFileWriter::~LogFileWriter()
{
    Close();
}

void LogFileWriter::Open()
{
    // A writer that is opened again first drops the file it had; the buffer is made once and kept.
    Close();
    if (!m_file.Open())
        throw LogFileWriterException(FormatWString("Open \"%s\" file error", m_path.c_str()));
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kLogFileBlockSize);
}

void LogFileWriter::FailWrite()
{
    // The file is closed before the throw, so a caller that catches it holds no half-written file.
    Close();
    throw LogFileWriterException(FormatWString("Write file \"%s\" error", m_path.c_str()));
}

void LogFileWriter::WriteBlock(const char *bytes, size_t length)
{
    if (!m_file.Write(std::string_view(bytes, length)))
        FailWrite();
}

void LogFileWriter::Write(const char *bytes, size_t length)
{
    while (length > 0) {
        // Fills the buffer up to the block size and writes each full block. With 65 000 bytes
        // buffered and 1 000 to add, 536 complete a block, which is written, and the other 464
        // start the next one.
        const size_t room = kLogFileBlockSize - m_used;
        const size_t taken = length < room ? length : room;
        std::memcpy(m_buffer.get() + m_used, bytes, taken);
        m_used += taken;
        bytes += taken;
        length -= taken;
        if (m_used == kLogFileBlockSize) {
            WriteBlock(m_buffer.get(), m_used);
            m_used = 0;
        }
    }
}

void LogFileWriter::Flush()
{
    if (m_used > 0) {
        WriteBlock(m_buffer.get(), m_used);
        m_used = 0;
    }
}

void LogFileWriter::Commit()
{
    // The buffered tail must reach the file before the file takes the chosen path's place.
    Flush();
    if (!m_file.Commit())
        FailWrite();
}

void LogFileWriter::Close()
{
    m_file.Abandon();
    // Buffered bytes that were not yet written are dropped along with the file.
    m_used = 0;
}

void SaveLogFile(const std::string &path, const LogSnapshot &snapshot, AtomicFileCalls &calls)
{
    LogFileWriter writer(path, calls);
    writer.Open();
    for (size_t i = 0; i < snapshot.size(); ++i) {
        // Sessions are numbered from 1 in the file, and each line goes out as its logged bytes,
        // not converted.
        writer.Write(FormatString("*** Session %zu ***\r\n", i + 1));
        for (const LogLine &line : snapshot[i]) {
            writer.Write(line.line);
            writer.Write("\r\n", 2);
        }
    }
    // When this is not reached, for example because a write threw, the writer's destructor
    // abandons the file.
    writer.Commit();
}

} // namespace mirsand
