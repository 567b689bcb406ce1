/*
 * Forwards each FTPConnectionOperations call unchanged to the lent FTPConnection, and gives the
 * base class a GetFileTimes that asks for one file time after another.
 */
#include "engine/tasks/ServerOperations.h"

#include "engine/common/PathHelpers.h"
#include "ftp/FTPConnection.h"

namespace mirsand {

void FTPConnectionOperations::DeleteFile(const std::string &path)
{
    connection.DeleteFile(path);
}

void FTPConnectionOperations::RemoveDirectory(const std::string &path)
{
    connection.RemoveDirectory(path);
}

void FTPConnectionOperations::MakeDirectory(const std::string &path)
{
    connection.MakeDirectory(path);
}

void FTPConnectionOperations::UploadFile(const std::string &path, UploadSource &source)
{
    connection.UploadFile(path, source);
}

void FTPConnectionOperations::SetFileTime(FileTime time, const std::string &path)
{
    connection.SetFileTime(time, path);
}

void ServerOperations::GetFileTimes(const std::string &directory,
                                    const std::vector<std::string> &names, size_t &answered,
                                    const std::function<void(size_t, FileTime)> &onTime)
{
    // answered is both the loop counter and the caller's progress: the loop resumes at the
    // caller's value, and when GetFileTime throws for names[2], answered is still 2, the index of
    // the failing name. With directory "/d" and names {"a", "b"}, the paths of "/d" joined with
    // "a", then with "b", are asked for in turn.
    for (; answered < names.size(); ++answered)
        onTime(answered, GetFileTime(JoinServerPath(directory, names[answered])));
}

FileTime FTPConnectionOperations::GetFileTime(const std::string &path)
{
    return connection.GetFileTime(path);
}

void FTPConnectionOperations::GetFileTimes(const std::string &directory,
                                           const std::vector<std::string> &names, size_t &answered,
                                           const std::function<void(size_t, FileTime)> &onTime)
{
    // The connection takes the whole batch itself; answered keeps the same meaning as in the base
    // version, so a caller can resume after a failure either way.
    connection.GetFileTimes(directory, names, answered, onTime);
}

SharedListEntryList FTPConnectionOperations::ListDirectory(const std::string &path)
{
    return connection.ListDirectory(path);
}

SharedListEntryList FTPConnectionOperations::ListDirectoryMlsd(const std::string &path)
{
    return connection.ListDirectoryMlsd(path);
}

} // namespace mirsand
