// The one-reply commands that move around the server tree and change it.

#include "ftp/FTPSession.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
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

FileTime FTPSession::FileTimeOfReply(int reply, const std::vector<std::string> &lines) const
{
    CheckReply(reply, {{213, kReplySucceeds},
                       {502, kSessionCommandNotImplemented},
                       {550, kSessionFileNotAccessed},
                       {553, kSessionFileNotAccessed}});
    // "213 20240131235959" or "213 20240131235959.123"; anything more (a trailing blank, a
    // comment) does not parse.
    const FileTime time = ParseFTPTime(ToWide(lines.back().substr(4), encoding_));
    if (time == 0) {
        throw ReplyFailure(kSessionTimeValueParsingError);
    }
    return time;
}

FileTime FTPSession::GetFileTime(const std::string &name)
{
    return Execute([&] {
        SendCommand("MDTM " + ServerName(name), true);
        std::vector<std::string> lines;
        const int reply = ReadReply(&lines, false);
        return FileTimeOfReply(reply, lines);
    });
}

namespace {

// The replies MDTM gets: its time, a refusal of the name, or the service closing.
bool IsFileTimeReply(int reply)
{
    return reply == 213 || reply == 502 || reply == 550 || reply == 553 || reply == 421;
}

} // namespace

void FTPSession::GetFileTimes(const std::vector<std::string> &names, size_t &next, bool ahead,
                              const std::function<void(size_t, FileTime)> &onTime)
{
    Execute([&] {
        // Every name is sent, answered and judged in turn; only the waits overlap. A name that
        // cannot be sent stops the sending there and fails once its turn comes, as it would
        // one at a time.
        size_t sent = next;
        size_t bytesAhead = 0;
        std::deque<size_t> lengths; // of the commands in flight, oldest first
        bool wentAhead = false;     // a command was sent before the one ahead of it was answered
        std::optional<FTPException> unsendable;
        const auto sendMore = [&] {
            while (!unsendable && sent < names.size() &&
                   (sent == next || (ahead && sent - next < kCommandsAhead))) {
                std::string line;
                try {
                    line = "MDTM " + ServerName(names[sent]);
                    CheckCommandLine(line);
                } catch (const FTPException &failure) {
                    unsendable = failure;
                    break;
                }
                if (sent != next && bytesAhead + line.size() > kCommandBytesAhead) {
                    break;
                }
                wentAhead = wentAhead || sent != next;
                SendCommand(line, true);
                ++unansweredReplies_;
                bytesAhead += line.size();
                lengths.push_back(line.size());
                ++sent;
            }
        };
        while (next < names.size()) {
            sendMore();
            if (sent == next) {
                throw *unsendable;
            }
            std::vector<std::string> lines;
            int reply = 0;
            try {
                reply = ReadReply(&lines, false);
            } catch (const FTPException &failure) {
                // A server that drops commands sent ahead leaves their replies missing.
                if (wentAhead && failure.Code() == kSessionAnswerTimeout) {
                    LogEvent(SessionErrorTable().at(failure.Code()).text);
                    EndSessionOutOfStep();
                }
                throw;
            }
            if (wentAhead && !IsFileTimeReply(reply)) {
                EndSessionOutOfStep();
            }
            --unansweredReplies_;
            bytesAhead -= lengths.front();
            lengths.pop_front();
            FileTime time = 0;
            try {
                time = FileTimeOfReply(reply, lines);
            } catch (const FTPException &) {
                // The names sent after a refused one are answered before the refusal is
                // reported, so the connection's next reply is its own. Anything else than
                // their replies leaves unanswered ones, which costs the connection.
                while (reply != 421 && unansweredReplies_ != 0) {
                    reply = ReadReply(nullptr, false);
                    if (!IsFileTimeReply(reply) || reply == 421) {
                        break;
                    }
                    --unansweredReplies_;
                }
                if (unansweredReplies_ == 0 && HasControlInput()) {
                    unansweredReplies_ = 1;
                }
                throw;
            }
            onTime(next, time);
            ++next;
        }
        if (wentAhead && HasControlInput()) {
            EndSessionOutOfStep(); // more replies than commands
        }
    });
}

void FTPSession::CheckTimeSetReply(int reply, bool mfmt) const
{
    // Both forms write the same text; only the refusals of the name differ (31 for MDTM, which
    // a server without the two-argument form refuses the same way).
    const SessionErrorCode refused =
        mfmt ? kSessionFileNotAccessed : kSessionFileNotAccessedOrUnsupported;
    CheckReply(reply, {{213, kReplySucceeds},
                       {502, kSessionCommandNotImplemented},
                       {550, refused},
                       {553, refused}});
}

void FTPSession::SetFileTimeMdtm(FileTime time, const std::string &name)
{
    Execute([&] {
        SendCommand("MDTM " + FormatFTPTime(time) + " " + ServerName(name), true);
        CheckTimeSetReply(ReadReply(nullptr, false), false);
    });
}

void FTPSession::SetFileTimeMfmt(FileTime time, const std::string &name)
{
    Execute([&] {
        SendCommand("MFMT " + FormatFTPTime(time) + " " + ServerName(name), true);
        CheckTimeSetReply(ReadReply(nullptr, false), true);
    });
}

void FTPSession::SetFileTimePreparingData(FileTime time, const std::string &name, bool mfmt)
{
    Execute([&] {
        SendCommand(std::string(mfmt ? "MFMT " : "MDTM ") + FormatFTPTime(time) + " " +
                        ServerName(name),
                    true);
        // A stop sends nothing more; the time's reply is still read.
        const bool ahead = !IsStopRequested();
        if (ahead) {
            SendCommand("PASV", false);
            ++unansweredReplies_;
        }
        const int reply = ReadReply(nullptr, false);
        if (ahead && reply != 213 && reply < 400) {
            EndSessionOutOfStep(); // a reply no time set gets: the PASV's, or one of neither
        }
        std::optional<FTPException> refusal;
        try {
            CheckTimeSetReply(reply, mfmt);
        } catch (const FTPException &failure) {
            refusal = failure;
        }
        if (!ahead || (refusal && refusal->Code() == kSessionServiceNotAvailable)) {
            if (refusal) {
                throw *refusal;
            }
            return;
        }
        // The time's reply decides the outcome. What becomes of the PASV only decides whether
        // the next transfer finds its data connection open: it is opened even after a refusal,
        // since some servers report a passive port that nobody connects to after a while, and
        // such a reply would then come between a later command and its own.
        std::vector<std::string> lines;
        int passive = 0;
        try {
            passive = ReadReply(&lines, false);
        } catch (const FTPException &failure) {
            if (failure.Code() == kSessionAnswerTimeout) {
                LogEvent(SessionErrorTable().at(failure.Code()).text);
                EndSessionOutOfStep(); // a server that lost the command sent ahead
            }
            if (refusal) {
                throw *refusal;
            }
            HandleFailure(failure); // the time was set; the connection is gone
            return;
        }
        unansweredReplies_ = 0;
        if (passive != 227 && passive < 400) {
            EndSessionOutOfStep();
        }
        if (passive == 227) {
            try {
                preparedData_ = PassiveDataOfReply(lines);
            } catch (const FTPException &failure) {
                // The transfer that wanted it asks for a data connection itself.
                HandleFailure(failure);
            }
        } else if (passive == 421) {
            HandleFailure(ReplyFailure(kSessionServiceNotAvailable));
        }
        if (refusal) {
            throw *refusal;
        }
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
