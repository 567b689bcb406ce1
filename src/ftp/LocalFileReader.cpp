#include "ftp/LocalFileReader.h"

#include "ftp/FTPException.h"
#include "ftp/ProgressObserver.h"
#include "ftp/ProgressStep.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mirsand {

LocalFileReader::LocalFileReader(std::string filePath, ProgressStep *progressStep,
                                 ProgressObserver *progressObserver)
    : path(std::move(filePath))
    , step(progressStep)
    , observer(progressObserver)
{}

LocalFileReader::~LocalFileReader()
{
    if (handle >= 0)
        ::close(handle);
}

namespace {

std::string SystemCause()
{
    return std::strerror(errno);
}

} // namespace

void LocalFileReader::Fail(std::string cause)
{
    throw FTPException(kSessionLocalFileReadError, std::move(cause));
}

void LocalFileReader::Open()
{
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
    }
    // O_NONBLOCK so that a FIFO or a device cannot hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        Fail(SystemCause());
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        std::string cause = SystemCause();
        ::close(fd);
        Fail(std::move(cause));
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(fd);
        Fail("not a regular file");
    }
    // Back to blocking reads. The open asked for no other status flag, so clearing them all
    // clears O_NONBLOCK alone, without asking for the flags first.
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        std::string cause = SystemCause();
        ::close(fd);
        Fail(std::move(cause));
    }
    handle = fd;
    size = static_cast<uint64_t>(status.st_size);
    openedModification = status.st_mtim;
    openedDevice = status.st_dev;
    openedInode = status.st_ino;
    lastWriteTime = FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    position = 0;
    unsent = 0;
    reported = 0;
    ReportProgress();
}

void LocalFileReader::Rewind()
{
    // Every read names its offset, so going back is only the position.
    if (handle < 0)
        Fail();
    position = 0;
    unsent = 0;
    reported = 0;
    ReportProgress();
}

size_t LocalFileReader::Read(char *buffer, size_t capacity)
{
    if (handle < 0)
        Fail();
    if (position >= size) {
        CheckUnchanged();
        return 0;
    }
    const uint64_t left = size - position;
    const size_t wanted = left < capacity ? static_cast<size_t>(left) : capacity;
    ssize_t count;
    do {
        count = ::pread(handle, buffer, wanted, static_cast<off_t>(position));
    } while (count < 0 && errno == EINTR);
    // 0 before the size found at opening: the file shrank while it was sent.
    if (count < 0)
        Fail(SystemCause());
    if (count == 0)
        Fail(kLocalFileChangedCause);
    position += static_cast<uint64_t>(count);
    ReportProgress();
    return static_cast<size_t>(count);
}

void LocalFileReader::CheckUnchanged()
{
    struct stat status
    {
    };
    if (::fstat(handle, &status) != 0 || status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) != size ||
        status.st_mtim.tv_sec != openedModification.tv_sec ||
        status.st_mtim.tv_nsec != openedModification.tv_nsec)
        Fail(kLocalFileChangedCause);
}

bool LocalFileReader::StillCurrent() const
{
    if (handle < 0)
        return false;
    const auto same = [this](const struct stat &status) {
        return status.st_dev == openedDevice && status.st_ino == openedInode &&
               status.st_size >= 0 && static_cast<uint64_t>(status.st_size) == size &&
               status.st_mtim.tv_sec == openedModification.tv_sec &&
               status.st_mtim.tv_nsec == openedModification.tv_nsec;
    };
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // The path is followed as Open followed it: a link in the local tree stands for its target.
    return ::fstat(handle, &opened) == 0 && same(opened) && ::stat(path.c_str(), &named) == 0 &&
           same(named);
}

void LocalFileReader::SetUnsent(uint64_t bytes)
{
    unsent = bytes;
    if (handle >= 0 && size != 0 && position >= size && SentThousandths() != reported)
        ReportProgress();
}

uint32_t LocalFileReader::SentThousandths() const
{
    if (size == 0)
        return 0;
    __extension__ using Wide = unsigned __int128; // sent * 1000 may not fit in 64 bits
    const uint64_t sent = position - std::min(unsent, position);
    // With TLS the connection counts record bytes, a little more than the file's: a later count
    // may then seem smaller than an earlier one.
    return std::max(reported, static_cast<uint32_t>(Wide(sent) * 1000 / size));
}

void LocalFileReader::ReportProgress()
{
    if (!step)
        return;
    reported = SentThousandths();
    step->range = size == 0 ? 0 : 1000;
    step->position = reported;
    if (observer)
        observer->OnStepProgress(*step);
}

} // namespace mirsand
