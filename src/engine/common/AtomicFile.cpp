#include "engine/common/AtomicFile.h"

#include "engine/common/PathHelpers.h"
#include "ftp/ServerPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirsand {

namespace {

// A symbolic link is followed so that the link itself survives the replacement; a dangling
// link is replaced as it stands.
std::string ResolveTarget(const std::string &path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    const std::string resolved = RealPath(path);
    return resolved.empty() ? path : resolved;
}

// The rename is only durable once the folder's entry is on the disk too.
void SyncFolder(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The system's calls, failing where a test's fault says.
class FaultAtSteps final : public AtomicFileCalls
{
public:
    explicit FaultAtSteps(const AtomicWriteFault &fault)
        : m_fault(fault)
    {}
    // Sync comes right after the last byte was written, Rename right after the file was
    // synced and closed.
    int Sync(int descriptor) override
    {
        return FailsAt(AtomicWriteStep::TemporaryWritten) ? -1 : AtomicFileCalls::Sync(descriptor);
    }
    int Rename(const std::string &from, const std::string &to) override
    {
        return FailsAt(AtomicWriteStep::TemporarySynced) ? -1 : AtomicFileCalls::Rename(from, to);
    }

private:
    bool FailsAt(AtomicWriteStep step) const
    {
        if (!m_fault || !m_fault(step))
            return false;
        errno = EIO;
        return true;
    }

    const AtomicWriteFault &m_fault; // not owned
};

} // namespace

int AtomicFileCalls::CreateTemporary(std::string &pathTemplate)
{
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}

ssize_t AtomicFileCalls::Write(int descriptor, const char *bytes, size_t length)
{
    return ::write(descriptor, bytes, length);
}

int AtomicFileCalls::Sync(int descriptor)
{
    return ::fsync(descriptor);
}

int AtomicFileCalls::Close(int descriptor)
{
    return ::close(descriptor);
}

int AtomicFileCalls::Rename(const std::string &from, const std::string &to)
{
    return std::rename(from.c_str(), to.c_str());
}

int AtomicFileCalls::Remove(const std::string &path)
{
    return ::unlink(path.c_str());
}

AtomicFileCalls &SystemFileCalls()
{
    static AtomicFileCalls calls;
    return calls;
}

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t newFileMode, AtomicFileCalls &calls)
    : m_path(std::move(path))
    , m_newFileMode(newFileMode)
    , m_calls(calls)
{}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Fail(int error)
{
    Abandon();
    m_error = error;
    return false;
}

bool AtomicFileWriter::Open()
{
    Abandon();
    m_error = 0;
    if (m_path.empty())
        return Fail(ENOENT);

    m_target = ResolveTarget(m_path);
    mode_t mode = m_newFileMode & 07777;
    struct stat existing
    {
    };
    if (stat(m_target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return Fail(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
        mode = existing.st_mode & 07777;
    }

    // Beside the target, so that the rename stays on one file system; a bare name lives in the
    // current folder.
    m_folder = ParentOfServerPath(m_target);
    // (push_back: g++ 12 warns falsely of an overlap in assigning a literal here in Release)
    if (m_folder.empty())
        m_folder.push_back('.');
    std::string temporary = m_folder + "/." + NameOfServerPath(m_target) + ".XXXXXX";
    // mkostemp creates the file with O_EXCL and mode 0600, so nobody else can see the content
    // before the mode below is applied.
    const int fd = m_calls.CreateTemporary(temporary);
    if (fd < 0)
        return Fail(errno);
    m_descriptor = fd;
    m_temporaryPath = std::move(temporary);
    if (fchmod(fd, mode) != 0)
        return Fail(errno);
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes)
{
    if (m_descriptor < 0)
        return Fail(EBADF);
    if (bytes.empty())
        return true;
    ssize_t written;
    do {
        errno = 0;
        written = m_calls.Write(m_descriptor, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return Fail(errno);
    if (static_cast<size_t>(written) != bytes.size())
        return Fail(ENOSPC);
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (m_descriptor < 0)
        return Fail(EBADF);
    if (m_calls.Sync(m_descriptor) != 0)
        return Fail(errno);
    const int descriptor = std::exchange(m_descriptor, -1);
    if (m_calls.Close(descriptor) != 0)
        return Fail(errno);
    if (m_calls.Rename(m_temporaryPath, m_target) != 0)
        return Fail(errno);
    m_temporaryPath.clear();
    SyncFolder(m_folder);
    return true;
}

void AtomicFileWriter::Abandon()
{
    if (m_descriptor >= 0)
        m_calls.Close(std::exchange(m_descriptor, -1));
    if (!m_temporaryPath.empty()) {
        m_calls.Remove(m_temporaryPath);
        m_temporaryPath.clear();
    }
}

bool WriteFileAtomically(const std::string &path, std::string_view contents, mode_t newFileMode,
                         int *errorCode, const AtomicWriteFault &fault)
{
    FaultAtSteps calls(fault);
    AtomicFileWriter writer(path, newFileMode, calls);
    const bool written = writer.Open() && writer.Write(contents) && writer.Commit();
    if (errorCode != nullptr)
        *errorCode = writer.Error();
    return written;
}

} // namespace mirsand
