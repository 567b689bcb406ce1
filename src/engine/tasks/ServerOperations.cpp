#include "engine/tasks/ServerOperations.h"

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

FileTime FTPConnectionOperations::GetFileTime(const std::string &path)
{
    return connection.GetFileTime(path);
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
