// The one-reply commands that move around the server tree and change it.

#include "ftp/FTPSession.h"
#include "ftp/SessionErrorTable.h"

namespace mirsand {

std::string FTPSession::ServerName(const std::string &name) const
{
    std::string bytes = ToMultiByte(name, encoding_);
    // Windows-1252 turns a character it cannot hold into "?": "a\u4e2d.txt" would reach the
    // server as "a?.txt", another file (or a pattern, for servers that expand one).
    if (encoding_ == kEncodingAnsi && ToWide(bytes, encoding_) != name) {
        throw FTPException(kSessionFileNameNotAllowed);
    }
    return bytes;
}

void FTPSession::SimpleCommand(const std::string &command, std::initializer_list<ReplyRule> rules)
{
    Execute([&] {
        SendCommand(command, true);
        CheckReply(ReadReply(nullptr, false), rules);
    });
}

void FTPSession::ChangeDirectory(const std::string &path)
{
    if (path == currentDirectory_) {
        return;
    }
    Execute([&] {
        SendCommand("CWD " + ServerName(path), true);
        CheckReply(ReadReply(nullptr, false), {{250, kReplySucceeds},
                                               {502, kSessionCommandNotImplemented},
                                               {550, kSessionDirectoryNotAccessed},
                                               {553, kSessionDirectoryNotAccessed}});
    });
    currentDirectory_ = path;
}

void FTPSession::MakeDirectory(const std::string &name)
{
    Execute([&] {
        SimpleCommand("MKD " + ServerName(name), {{250, kReplySucceeds},
                                                  {257, kReplySucceeds},
                                                  {502, kSessionCommandNotImplemented},
                                                  {550, kSessionDirectoryNotAccessed},
                                                  {553, kSessionDirectoryNotAccessed}});
    });
}

void FTPSession::RemoveDirectory(const std::string &name)
{
    Execute([&] {
        SimpleCommand("RMD " + ServerName(name), {{250, kReplySucceeds},
                                                  {502, kSessionCommandNotImplemented},
                                                  {550, kSessionDirectoryNotAccessed},
                                                  {553, kSessionDirectoryNotAccessed}});
    });
}

void FTPSession::DeleteFile(const std::string &name)
{
    Execute([&] {
        SimpleCommand("DELE " + ServerName(name), {{250, kReplySucceeds},
                                                   {502, kSessionCommandNotImplemented},
                                                   {450, kSessionFileNotAccessed},
                                                   {550, kSessionFileNotAccessed},
                                                   {553, kSessionFileNotAccessed}});
    });
}

void FTPSession::RenameFrom(const std::string &name)
{
    // 450 and 550 are not mapped here: they fall to 20 like any unlisted code.
    Execute([&] {
        SimpleCommand("RNFR " + ServerName(name),
                      {{350, kReplySucceeds}, {502, kSessionCommandNotImplemented}});
    });
}

void FTPSession::RenameTo(const std::string &name)
{
    Execute([&] {
        SimpleCommand("RNTO " + ServerName(name), {{250, kReplySucceeds},
                                                   {502, kSessionCommandNotImplemented},
                                                   {450, kSessionFileNotAccessed},
                                                   {550, kSessionFileNotAccessed},
                                                   {553, kSessionFileNotAccessed}});
    });
}

FileTime FTPSession::GetFileTime(const std::string &name)
{
    return Execute([&] {
        SendCommand("MDTM " + ServerName(name), true);
        std::vector<std::string> lines;
        CheckReply(ReadReply(&lines, false), {{213, kReplySucceeds},
                                              {502, kSessionCommandNotImplemented},
                                              {550, kSessionFileNotAccessed},
                                              {553, kSessionFileNotAccessed}});
        // "213 20240131235959" or "213 20240131235959.123"; anything more (a trailing blank,
        // a comment) does not parse.
        const FileTime time = ParseFTPTime(ToWide(lines.back().substr(4), encoding_));
        if (time == 0) {
            throw ReplyFailure(kSessionTimeValueParsingError);
        }
        return time;
    });
}

void FTPSession::SetFileTimeMdtm(FileTime time, const std::string &name)
{
    Execute([&] {
        SimpleCommand("MDTM " + FormatFTPTime(time) + " " + ServerName(name),
                      {{213, kReplySucceeds},
                       {502, kSessionCommandNotImplemented},
                       {550, kSessionFileNotAccessedOrUnsupported},
                       {553, kSessionFileNotAccessedOrUnsupported}});
    });
}

void FTPSession::SetFileTimeMfmt(FileTime time, const std::string &name)
{
    Execute([&] {
        SimpleCommand("MFMT " + FormatFTPTime(time) + " " + ServerName(name),
                      {{213, kReplySucceeds},
                       {502, kSessionCommandNotImplemented},
                       {550, kSessionFileNotAccessed},
                       {553, kSessionFileNotAccessed}});
    });
}

void FTPSession::SetType(const std::string &letter)
{
    SimpleCommand("TYPE " + letter, {{200, kReplySucceeds}});
}

void FTPSession::SetAsciiType()
{
    if (asciiType_) {
        return;
    }
    SetType("A");
    asciiType_ = true;
}

void FTPSession::SetBinaryType()
{
    if (!asciiType_) {
        return;
    }
    SetType("I");
    asciiType_ = false;
}

} // namespace mirsand
