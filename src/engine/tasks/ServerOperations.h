#pragma once

// The server operations an upload run needs, as the pooled FTPConnection offers them: each one
// runs inside the connection's envelope (connect, negotiate, log in, retry). The upload tasks
// work through this interface so that engine tests can run them against a fake server; in the
// programs it is always the lent FTPConnection (FTPConnectionOperations).
//
// Paths are full server paths ("/" separated, leading "/"). Every operation throws
// FTPException with the session code of a failure.

#include "base/FileTime.h"
#include "ftp/ListEntry.h"
#include "ftp/UploadSource.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mirsand {

class FTPConnection;

class ServerOperations
{
public:
    virtual ~ServerOperations() = default;

    virtual void DeleteFile(const std::string &path) = 0;
    virtual void RemoveDirectory(const std::string &path) = 0;
    virtual void MakeDirectory(const std::string &path) = 0;
    // STOR of the source's bytes; the source is rewound before every try.
    virtual void UploadFile(const std::string &path, UploadSource &source) = 0;
    // MFMT when the server lists it, else the two-argument MDTM; time in UTC.
    virtual void SetFileTime(FileTime time, const std::string &path) = 0;
    virtual FileTime GetFileTime(const std::string &path) = 0;
    // The times of the named files of one directory, onTime(index, time) for each in order;
    // answered counts the names answered (start it at 0), so after a failure it is the index of
    // the name the failure concerns. onTime may hear an index again (a connection that asks
    // again what a server answered out of step). One GetFileTime after the other unless the
    // connection does better.
    virtual void GetFileTimes(const std::string &directory, const std::vector<std::string> &names,
                              size_t &answered,
                              const std::function<void(size_t, FileTime)> &onTime);
    virtual SharedListEntryList ListDirectory(const std::string &path) = 0;
    virtual SharedListEntryList ListDirectoryMlsd(const std::string &path) = 0;
};

// The lent pooled connection behind the interface.
class FTPConnectionOperations : public ServerOperations
{
public:
    explicit FTPConnectionOperations(FTPConnection &lent)
        : connection(lent)
    {}

    void DeleteFile(const std::string &path) override;
    void RemoveDirectory(const std::string &path) override;
    void MakeDirectory(const std::string &path) override;
    void UploadFile(const std::string &path, UploadSource &source) override;
    void SetFileTime(FileTime time, const std::string &path) override;
    FileTime GetFileTime(const std::string &path) override;
    void GetFileTimes(const std::string &directory, const std::vector<std::string> &names,
                      size_t &answered,
                      const std::function<void(size_t, FileTime)> &onTime) override;
    SharedListEntryList ListDirectory(const std::string &path) override;
    SharedListEntryList ListDirectoryMlsd(const std::string &path) override;

private:
    FTPConnection &connection; // not owned; lent for one task
};

} // namespace mirsand
