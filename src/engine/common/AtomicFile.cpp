#include "engine/common/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirsand {

namespace {

// The folder a file lives in, "." for a bare name.
std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link is followed so that the link itself survives the replacement; a dangling
// link is replaced as it stands.
std::string ResolveTarget(const std::string &path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : path;
}

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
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

} // namespace

bool WriteFileAtomically(const std::string &path, std::string_view contents, mode_t newFileMode,
                         int *errorCode, const AtomicWriteFault &fault)
{
    int ignored = 0;
    int &error = errorCode != nullptr ? *errorCode : ignored;
    error = 0;
    if (path.empty()) {
        error = ENOENT;
        return false;
    }

    const std::string target = ResolveTarget(path);
    mode_t mode = newFileMode & 07777;
    struct stat existing
    {
    };
    if (stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            error = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        mode = existing.st_mode & 07777;
    }

    const std::string folder = FolderOf(target);
    std::string temporary = folder + "/." + NameOf(target) + ".XXXXXX";
    // mkostemp creates the file with O_EXCL and mode 0600, so nobody else can see the content
    // before the mode below is applied.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }

    const auto fail = [&](int code) {
        error = code;
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    if (fchmod(fd, mode) != 0)
        return fail(errno);
    if (!WriteAll(fd, contents))
        return fail(errno);
    if (fault && fault(AtomicWriteStep::TemporaryWritten))
        return fail(EIO);
    if (fsync(fd) != 0)
        return fail(errno);
    const auto failClosed = [&](int code) {
        error = code;
        unlink(temporary.c_str());
        return false;
    };
    if (close(fd) != 0)
        return failClosed(errno);
    if (fault && fault(AtomicWriteStep::TemporarySynced))
        return failClosed(EIO);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return failClosed(errno);
    SyncFolder(folder);
    return true;
}

} // namespace mirsand
