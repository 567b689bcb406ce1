// The one-reply commands that move around the server tree and change it.

#include "ftp/FTPSession.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace mirsand {

namespace {

// How servers say in a 550 that they refuse a name itself: "550 File name too long."
// (pyftpdlib), "550 <name>: File name too long" (proftpd), "550 *: Invalid directory name"
// (proftpd), "553 Prohibited file name" (pure-ftpd, but in a 550 elsewhere), the Windows
// "The filename, directory name, or volume label syntax is incorrect". A 550 says many other
// things (no such file, permission denied, file exists), so only these count.
constexpr std::array<std::string_view, 10> kNameRefusals = {
    "name too long",        "invalid directory name",    "invalid file name",
    "invalid filename",     "filename invalid",          "name not allowed",
    "prohibited file name", "prohibited directory name", "illegal file name",
    "syntax is incorrect",
};

// The reason of a refusal, lower-cased: the text after the last ": " (servers put the name they
// refuse first, and a name may say anything), else the text after the code.
std::string RefusalReason(const std::string &reply)
{
    const size_t colon = reply.rfind(": ");
    std::string reason =
        reply.substr(colon == std::string::npos ? std::min<size_t>(4, reply.size()) : colon + 2);
    std::transform(reason.begin(), reason.end(), reason.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return reason;
}

} // namespace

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

bool FTPSession::RefusesName(int reply) const
{
    if (reply == 553)
        return true;
    if (reply != 550)
        return false;
    const std::string reason = RefusalReason(lastReplyText_);
    // Whole words only: "Rename not allowed" refuses the rename, not the name.
    const auto startsWord = [&](size_t at) {
        return at == 0 || reason[at - 1] < 'a' || reason[at - 1] > 'z';
    };
    return std::any_of(kNameRefusals.begin(), kNameRefusals.end(), [&](std::string_view words) {
        for (size_t at = reason.find(words); at != std::string::npos;
             at = reason.find(words, at + 1)) {
            if (startsWord(at))
                return true;
        }
        return false;
    });
}

void FTPSession::NamingCommand(const std::string &command, std::initializer_list<ReplyRule> rules)
{
    Execute([&] {
        SendCommand(command, true);
        const int reply = ReadReply(nullptr, false);
        if (RefusesName(reply)) {
            throw ReplyFailure(kSessionFileNameNotAllowed);
        }
        CheckReply(reply, rules);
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
        NamingCommand("MKD " + ServerName(name), {{250, kReplySucceeds},
                                                  {257, kReplySucceeds},
                                                  {502, kSessionCommandNotImplemented},
                                                  {550, kSessionDirectoryNotAccessed}});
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
        NamingCommand("RNTO " + ServerName(name), {{250, kReplySucceeds},
                                                   {502, kSessionCommandNotImplemented},
                                                   {450, kSessionFileNotAccessed},
                                                   {550, kSessionFileNotAccessed}});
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
