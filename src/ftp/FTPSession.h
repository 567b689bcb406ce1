#pragma once

// One FTP control connection and everything the client remembers about it. A session never
// reconnects by itself: its pooled connection decides when to connect, log in and try again.
// Every exchange runs through Execute, which logs a failure with its table text and, for the
// failures that leave the control connection unusable, drops it.
//
// Used by one thread at a time; only LastReceiveTick is read by the pool's maintenance thread.

#include "base/FileTime.h"
#include "base/StopSignal.h"
#include "ftp/ConnectionSettings.h"
#include "ftp/DataConnectionProvider.h"
#include "ftp/DataSink.h"
#include "ftp/FTPException.h"
#include "ftp/ListEntry.h"
#include "ftp/ServerFeatures.h"
#include "ftp/SessionLogSink.h"
#include "ftp/UploadSource.h"
#include "ftp/net/Connector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirsand {

// The code of a final reply line "ddd text": the first three characters are digits and the
// fourth is a blank; -1 for any other line ("211-Features", " MLST type*;", "").
int ParseReplyCode(const std::string &line);

// Thrown instead of a result when a server answered commands sent ahead of their replies
// otherwise than with one reply each, in order: a reply no such command gets, none at all, or
// more replies than commands. None of the replies of the run can be matched to its command, so
// none is handed out as a result; the control connection is dropped.
struct RepliesOutOfStep
{
};

class FTPSession
{
public:
    // At most this many commands, and this many bytes of them, are sent ahead of their
    // replies; the first always goes. The replies (a few dozen bytes each) never fill the
    // socket buffers while the commands do not, so neither side waits on the other.
    static constexpr size_t kCommandsAhead = 32;
    static constexpr size_t kCommandBytesAhead = 16384;
    // Reply line and reply size limits: a line holds at most 4095 bytes, a reply at most 99
    // lines before its final one.
    static constexpr size_t kMaxReplyLineLength = 4096;
    static constexpr int kMaxReplyLinesWithoutCode = 100;
    // The most of a reply a failure's cause shows (its beginning and its end).
    static constexpr size_t kMaxReplyCauseLength = 512;
    // The wait for the replies to QUIT and ABOR.
    static constexpr uint32_t kShortTimeout = 5000;
    // Both directions of a transfer move blocks of this size, through a buffer kept by the
    // session so a small file costs no allocation. On loopback 64 KiB moved a single large file
    // fastest: 16 KiB costs four times the system calls, 256 KiB and more lose the cache.
    static constexpr size_t kTransferBlockSize = 65536;
    // The control connection is read in blocks of this size; what follows a reply line waits
    // in the session for the next one.
    static constexpr size_t kControlReadSize = 4096;

    FTPSession(std::shared_ptr<Connector> connector, std::shared_ptr<SessionLogRef> log,
               StopSignal *stop, ConnectionSettings settings);
    ~FTPSession();
    FTPSession(const FTPSession &) = delete;
    FTPSession &operator=(const FTPSession &) = delete;

    // --- Control connection, replies and login ---

    // Opens the control connection (TLS at once when implicit) and reads the greeting. Nothing
    // happens when connected.
    void Connect(bool implicitTls);
    // QUIT, then the connection is dropped; failures are only logged. Nothing when not
    // connected.
    void Disconnect();
    // Disconnect in two halves, so that several sessions can send their QUIT before any waits
    // for its reply: SendQuit sends it and says whether a reply is to be awaited (a failed send
    // has dropped the connection already); FinishQuit reads the reply and drops the connection.
    bool SendQuit();
    void FinishQuit();

    // Runs an exchange: an FTPException leaving it is logged with its table text and, when its
    // entry has the session-finished flag, costs the control connection. Nested runs hand the
    // failure to the outermost one, so it is handled once.
    template<class Routine>
    decltype(auto) Execute(Routine &&routine)
    {
        ExecuteDepth depth(executeDepth_);
        try {
            return routine();
        } catch (const FTPException &failure) {
            if (depth.Outermost()) {
                HandleFailure(failure);
            }
            throw;
        }
    }

    // Sends one command line (CR LF is added). A line holding CR, LF or NUL is refused with 32
    // before anything is sent: a name like "x\r\nDELE y" must never become two commands. With
    // stopCheck a raised stop signal refuses the command with 1.
    void SendCommand(const std::string &line, bool stopCheck);
    // Reads one reply, up to and including its final line; lines (when given) receive every
    // line. shortTimeout waits kShortTimeout instead of the answer time-out.
    int ReadReply(std::vector<std::string> *lines, bool shortTimeout);
    std::string ReadReplyLine(const TimeoutChecker &checker);

    // USER and PASS; logged masked, whatever the letter case.
    void Login();

    // A failure caused by the last reply: the reply, as program text cut to a length a message
    // can show, is the cause. The password never shows in it, even when a server echoes it.
    FTPException ReplyFailure(SessionErrorCode code) const;

    bool IsConnected() const { return control_ != nullptr; }
    // Whether the control connection is open and was greeted; safe to read from any thread
    // (the pool asks it of sessions lent to others).
    bool IsOpen() const { return open_.load(std::memory_order_relaxed); }
    bool IsTlsActive() const { return tlsActive_; }
    bool IsLoggedIn() const { return loggedIn_; }
    uint32_t LastReceiveTick() const { return lastReceiveTick_.load(std::memory_order_relaxed); }
    TextEncoding Encoding() const { return encoding_; }
    const std::string &CurrentDirectory() const { return currentDirectory_; }
    const ConnectionSettings &Settings() const { return settings_; }

    // --- Security and feature negotiation ---

    // AUTH with "TLS" or "SSL": 234 starts TLS on the control connection; a refusal is no
    // error. Returns whether TLS is active.
    bool StartTls(const std::string &mechanism);
    // FEAT; a server without it yields no features.
    ServerFeatures QueryFeatures();
    // CLNT with the program's name and version, once per connection; the reply is not judged.
    void SendClientInfo();
    // OPTS UTF8 ON: 200, 202 and 501 switch the session to UTF-8; any other answer (504 from
    // pure-ftpd, 530 from pyftpdlib before login) leaves the start encoding and is no failure.
    // Returns true when the server refused it before the login (pyftpdlib's 530, a "503 Login
    // first"): it may well take it once logged in. A refusal after the login holds for the
    // connection: later calls send nothing until the next Connect.
    bool EnableUtf8();
    // SYST; the text after the code, or empty when the server does not say.
    std::string QuerySystem();
    void SetProtectionBufferSize(); // PBSZ 0, once per connection
    void SetPrivateProtection();    // PROT P, once per connection
    void SetMlstFacts(uint32_t mask);

    // --- Directory and file commands (paths and names are program text) ---

    void ChangeDirectory(const std::string &path);
    void MakeDirectory(const std::string &name);
    void RemoveDirectory(const std::string &name);
    void DeleteFile(const std::string &name);
    void RenameFrom(const std::string &name);
    void RenameTo(const std::string &name);
    FileTime GetFileTime(const std::string &name);
    // MDTM of names[next] onwards, onTime(index, time) for each in order; next counts the
    // names answered, so after a failure it is the index of the name it concerns and a caller
    // that tries again after a broken connection asks only the rest. ahead: send up to
    // kCommandsAhead of them before their replies, for a server that answers in order; a
    // server seen not to throws RepliesOutOfStep. A refusal of one name (550, 553, 502) is
    // thrown once the replies of the names sent after it are read; the connection stays.
    void GetFileTimes(const std::vector<std::string> &names, size_t &next, bool ahead,
                      const std::function<void(size_t, FileTime)> &onTime);
    void SetFileTimeMdtm(FileTime time, const std::string &name);
    void SetFileTimeMfmt(FileTime time, const std::string &name);
    // Sets the time (MFMT, or the two-argument MDTM) and sends PASV right behind it, without
    // waiting for the time's reply, for a server that answers in order: the data connection
    // of the next transfer is then open (TakePreparedData) when its turn comes. The time's
    // reply decides success as in the methods above; a refused PASV or a data connection that
    // cannot be opened only leaves none prepared. A server seen not to answer in order throws
    // RepliesOutOfStep.
    void SetFileTimePreparingData(FileTime time, const std::string &name, bool mfmt);
    void SetType(const std::string &letter);
    void SetAsciiType();
    void SetBinaryType();

    // --- Data connections and transfers ---

    std::shared_ptr<DataConnectionProvider> OpenPassiveData();
    std::shared_ptr<DataConnectionProvider> OpenActiveData();
    // The data connection SetFileTimePreparingData opened, for the transfer whose command goes
    // next; nothing when none is. Any other command drops it.
    std::shared_ptr<DataConnectionProvider> TakePreparedData();
    // LIST of the current directory, MLSD of the directory path names (the current one when
    // empty). LIST skips lines in no known format; in MLSD every line must parse. On failure
    // the partial list is dropped. hiddenEntries sends "LIST -a": servers that leave dot files
    // out of a plain LIST (vsftpd as installed) list them then. LIST takes no path: some
    // servers read its argument as options.
    SharedListEntryList ListDirectory(const std::shared_ptr<DataConnectionProvider> &provider,
                                      bool hiddenEntries = false);
    SharedListEntryList ListDirectoryMlsd(const std::shared_ptr<DataConnectionProvider> &provider,
                                          const std::string &path = {});
    void StoreFile(const std::string &name, UploadSource &source,
                   const std::shared_ptr<DataConnectionProvider> &provider);
    void RetrieveFile(const std::string &name, DataSink &sink,
                      const std::shared_ptr<DataConnectionProvider> &provider);
    // fileFlag: RETR (failures name the file) rather than a listing (they name the directory).
    void DownloadData(const std::string &command, DataSink &sink,
                      const std::shared_ptr<DataConnectionProvider> &provider, bool fileFlag);
    void UploadData(const std::string &command, UploadSource &source,
                    const std::shared_ptr<DataConnectionProvider> &provider);
    // ABOR and its two replies, sent even while a stop is requested.
    void Abort();

private:
    class ExecuteDepth
    {
    public:
        explicit ExecuteDepth(int &depth)
            : depth_(depth)
        {
            ++depth_;
        }
        ~ExecuteDepth() { --depth_; }
        bool Outermost() const { return depth_ == 1; }

    private:
        int &depth_;
    };

    struct ReplyRule
    {
        int reply;
        SessionErrorCode code; // kReplySucceeds: the exchange succeeded
    };
    static constexpr SessionErrorCode kReplySucceeds = -1;

    void HandleFailure(const FTPException &failure);
    // The command line check of SendCommand: CR, LF or NUL refuse it with 32.
    static void CheckCommandLine(const std::string &line);
    // MDTM's reply read: the time of a 213, else the failure its code means (thrown).
    FileTime FileTimeOfReply(int reply, const std::vector<std::string> &lines) const;
    // The reply to setting a time (MFMT when mfmt, else the two-argument MDTM) judged.
    void CheckTimeSetReply(int reply, bool mfmt) const;
    // The data connection a 227 reply names, opened (to the control connection's peer).
    std::shared_ptr<DataConnectionProvider>
    PassiveDataOfReply(const std::vector<std::string> &lines);
    void DropControl();
    // DropControl, and the log's line that the session has ended.
    void EndSession();
    // A server that lost, refused or over-answered commands sent ahead: nothing read any more
    // can be matched to its command. Ends the session and throws RepliesOutOfStep.
    [[noreturn]] void EndSessionOutOfStep();
    void LogEvent(const std::string &text) const;
    void LogLine(const std::string &line) const;
    bool IsStopRequested() const;

    void OpenControlConnection(bool implicitTls);
    // Program text -> bytes of the session's encoding; a name the encoding cannot carry
    // exactly (it would reach the server as another name) is refused with 32.
    std::string ServerName(const std::string &name) const;
    // Judges a reply code by its rules; 421 gives 19 and an unlisted code 20 everywhere. A
    // failure carries the reply as its cause.
    void CheckReply(int reply, std::initializer_list<ReplyRule> rules) const;
    // A failed StartTls on a connection: the mapped code with the TLS library's reason as the
    // cause, which the log also records (no reply line holds it).
    FTPException TlsFailure(NetResult result, const NetConnection &connection,
                            bool dataConnection) const;
    // A failed connect (control or passive data connection): the mapped code with the
    // system's reason ("Connection refused") as the cause, which the log also records.
    FTPException ConnectFailure(NetResult result, bool dataConnection) const;
    void SimpleCommand(const std::string &command, std::initializer_list<ReplyRule> rules);
    // Whether the last reply refuses the name a command gave a new item: RFC 959's 553 "File
    // name not allowed", or a 550 whose reason says so. Those commands (MKD, STOR, RNTO) fail
    // with 32 on it, before their own rules.
    bool RefusesName(int reply) const;
    // SimpleCommand for a command that names a new item.
    void NamingCommand(const std::string &command, std::initializer_list<ReplyRule> rules);

    // The control connection, or 13 when it is gone.
    NetConnection &Control();
    // Refills the empty control input from the connection. A failure logs the partial line
    // and throws.
    void ReceiveControlInput(const TimeoutChecker &checker, const std::string &partialLine);
    bool HasControlInput() const { return controlInputBegin_ != controlInputEnd_; }
    void ReceiveData(DataSink &sink, DataConnectionProvider &provider);
    void SendData(UploadSource &source, DataConnectionProvider &provider);
    // One block of the upload, piece by piece as the socket takes it: the stop check before
    // each piece, the checker restarted for each.
    void SendBlock(NetConnection &connection, const char *bytes, size_t size,
                   TimeoutChecker &checker);
    std::vector<char> &TransferBuffer();
    std::shared_ptr<NetConnection> OpenDataConnection(DataConnectionProvider &provider,
                                                      const TimeoutChecker &checker);
    // ABOR and its two replies; returns the first reply (the interrupted transfer's own).
    int AbortExchange();

    std::shared_ptr<Connector> connector_;
    std::shared_ptr<SessionLogRef> log_;
    StopSignal *stop_; // not owned; the pool's user stop signal
    ConnectionSettings settings_;

    std::shared_ptr<NetConnection> control_;
    // Received control bytes not yet taken into a reply line: [begin, end) of the buffer.
    std::vector<char> controlInput_;
    size_t controlInputBegin_ = 0;
    size_t controlInputEnd_ = 0;
    std::vector<char> transferBuffer_; // kTransferBlockSize once the first transfer ran
    // The data connection opened ahead for the next transfer (SetFileTimePreparingData).
    std::shared_ptr<DataConnectionProvider> preparedData_;
    bool tlsActive_ = false;
    bool loggedIn_ = false;
    TextEncoding encoding_ = kEncodingAnsi;
    bool utf8Refused_ = false;
    bool clientInfoSent_ = false;
    std::string currentDirectory_;
    bool asciiType_ = true;
    uint32_t mlstFacts_ = 0;
    bool pbszDone_ = false;
    bool protDone_ = false;
    std::atomic<uint32_t> lastReceiveTick_{0};
    std::atomic<bool> open_{false};
    // The last reply read, as received (bytes of the session's encoding): its one line, or the
    // lines of a multi-line reply joined by blanks. pure-ftpd gives the reason first and
    // figures last ("451-Error during write to file", "451 0.010 seconds (measured here), ..."),
    // so the final line alone would hide why a command failed.
    std::string lastReplyText_;
    // Commands sent ahead whose replies were not read: a failure that leaves any costs the
    // control connection, since a later reply could no longer be matched to its command.
    size_t unansweredReplies_ = 0;
    int executeDepth_ = 0;
};

} // namespace mirsand
