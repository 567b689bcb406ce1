/*
 * Runs the FTP control connection: opening it (with TLS at once when implicit) and reading the
 * greeting, sending command lines, reading and judging replies, login and QUIT. SendCommand writes
 * each line with CR LF added. ReadReply builds a reply from ReadReplyLine, which takes bytes from
 * the controlInput_ window [begin, end) that ReceiveControlInput refills, and keeps the reply text
 * in lastReplyText_ for ReplyFailure. Failures travel as FTPException through Execute to
 * HandleFailure, which may drop the connection through EndSession and DropControl. Connect resets
 * the per-connection state before opening; Disconnect is SendQuit followed by FinishQuit.
 */
#include "ftp/FTPSession.h"

#include "base/TickCount.h"
#include "ftp/NetResultMapping.h"
#include "ftp/SessionErrorTable.h"
#include "ftp/net/TcpConnect.h"

#include <string_view>

namespace mirsand {

namespace {

// Only the line's characters are upper-cased, so the prefix must already be upper-case: "pass x"
// matches "PASS ", while "Pas" fails on length alone.
bool StartsWithIgnoreAsciiCase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// "230 Logged in" gives 2*100 + 3*10 + 0 = 230; "230-Welcome" and a bare "230" give -1, so neither
// ends a reply.
int ParseReplyCode(const std::string &line)
{
    if (line.size() < 4 || line[3] != ' ' || !IsDigit(line[0]) || !IsDigit(line[1]) ||
        !IsDigit(line[2])) {
        return -1;
    }
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

FTPSession::FTPSession(std::shared_ptr<Connector> connector, std::shared_ptr<SessionLogRef> log,
                       StopSignal *stop, ConnectionSettings settings)
    : connector_(std::move(connector))
    , log_(std::move(log))
    , stop_(stop)
    , settings_(std::move(settings))
{}

// Sends QUIT and waits briefly for its reply when still connected; Disconnect does nothing
// otherwise.
FTPSession::~FTPSession()
{
    Disconnect();
}

void FTPSession::LogEvent(const std::string &text) const
{
    if (log_) {
        log_->LogEvent(text);
    }
}

void FTPSession::LogLine(const std::string &line) const
{
    if (log_) {
        log_->Log(line, encoding_);
    }
}

bool FTPSession::IsStopRequested() const
{
    return stop_ != nullptr && stop_->IsSet();
}

void FTPSession::DropControl()
{
    // Releasing our reference closes the socket unless a data connection still shares it;
    // nothing more is sent, and nothing received on it is read any more.
    control_.reset();
    preparedData_.reset();
    // Replies still owed by the dropped connection can never arrive, so none are counted as
    // pending any more.
    unansweredReplies_ = 0;
    open_.store(false, std::memory_order_relaxed);
    // Bytes buffered from the old connection are discarded, so a later connection never reads them
    // as its own reply.
    controlInputBegin_ = 0;
    controlInputEnd_ = 0;
}

void FTPSession::EndSession()
{
    DropControl();
    LogEvent("*** Session finished ***");
}

void FTPSession::EndSessionOutOfStep()
{
    EndSession();
    throw RepliesOutOfStep{};
}

void FTPSession::HandleFailure(const FTPException &failure)
{
    const SessionErrorEntry &entry = SessionErrorTable().at(failure.Code());
    LogEvent(entry.text);
    // Pending replies to commands sent ahead also cost the connection, even for a failure the
    // table lets the session survive, since later replies could no longer be matched to their
    // commands.
    if (entry.sessionFinished || unansweredReplies_ != 0) {
        EndSession();
    }
}

void FTPSession::Connect(bool implicitTls)
{
    if (control_) {
        return;
    }
    // Everything negotiated on an earlier connection (UTF-8, CLNT, PBSZ, PROT, MLST facts, type)
    // is forgotten, so it is negotiated again; FTP starts each connection in ASCII type.
    encoding_ = settings_.encoding;
    tlsActive_ = false;
    loggedIn_ = false;
    utf8Refused_ = false;
    clientInfoSent_ = false;
    currentDirectory_.clear();
    mlstFacts_ = 0;
    pbszDone_ = false;
    protDone_ = false;
    asciiType_ = true;
    controlInputBegin_ = 0;
    controlInputEnd_ = 0;
    LogEvent("*** New session started ***");
    // The connect runs inside Execute, so its failure is logged with its table text like any other
    // exchange.
    Execute([&] { OpenControlConnection(implicitTls); });
}

void FTPSession::OpenControlConnection(bool implicitTls)
{
    // One checker for the connect and an implicit handshake together.
    TimeoutChecker checker(stop_, settings_.answerTimeout);
    try {
        std::shared_ptr<NetConnection> connection;
        NetResult result = connector_->ConnectByName(
            settings_.host, static_cast<uint32_t>(settings_.port), checker, connection);
        if (result != kNetOk) {
            throw ConnectFailure(result, false);
        }
        control_ = std::move(connection);
        // Commands go out as soon as they are written: the ones sent ahead of a reply too.
        control_->SendAtOnce();
        if (implicitTls) {
            result = control_->StartTls(checker, nullptr);
            if (result != kNetOk) {
                throw TlsFailure(result, *control_, false);
            }
            tlsActive_ = true;
            LogEvent("*** SSL enabled ***");
        }
        // "120 Service ready in 5 minutes" may come before the real greeting.
        for (;;) {
            // A 421 or any code other than 120 or 220 fails through CheckReply; only 220 accepts
            // the greeting.
            const int reply = ReadReply(nullptr, false);
            if (reply == 120) {
                continue;
            }
            CheckReply(reply, {{220, kReplySucceeds}});
            break;
        }
        // IsOpen turns true only once the greeting has been accepted, not as soon as the socket is
        // connected.
        open_.store(true, std::memory_order_relaxed);
    } catch (const FTPException &) {
        EndSession();
        // TLS may have started before the greeting failed, so the flag is cleared after the
        // connection is dropped.
        tlsActive_ = false;
        throw;
    }
}

void FTPSession::Disconnect()
{
    // FinishQuit is skipped when SendQuit returns false, because a failed send has already ended
    // the session.
    if (SendQuit()) {
        FinishQuit();
    }
}

bool FTPSession::SendQuit()
{
    if (!control_) {
        return false;
    }
    try {
        // QUIT goes out even while a stop is requested; its answer changes nothing.
        SendCommand("QUIT", false);
        return true;
    } catch (const FTPException &failure) {
        // A failed QUIT is only logged; the session is then ended here and no reply is awaited.
        LogEvent(SessionErrorTable().at(failure.Code()).text);
    }
    EndSession();
    return false;
}

void FTPSession::FinishQuit()
{
    if (!control_) {
        return;
    }
    try {
        // Waits only kShortTimeout; whatever the reply, or its failure, the session ends.
        ReadReply(nullptr, true);
    } catch (const FTPException &failure) {
        LogEvent(SessionErrorTable().at(failure.Code()).text);
    }
    EndSession();
}

void FTPSession::CheckCommandLine(const std::string &line)
{
    // The explicit length 3 puts the NUL among the characters searched; a plain literal would end
    // before it and leave only CR and LF.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw FTPException(kSessionFileNameNotAllowed);
    }
}

void FTPSession::SendCommand(const std::string &line, bool stopCheck)
{
    CheckCommandLine(line);
    // A data connection opened ahead serves only the command that goes next, and only if that
    // one is a transfer (which took it before it was sent): servers may drop a passive port
    // when other commands come between.
    preparedData_.reset();
    if (stopCheck && IsStopRequested()) {
        throw FTPException(kSessionStopped);
    }
    // Matching ignores case, so "pass secret" is masked as well; the USER argument is masked too.
    if (StartsWithIgnoreAsciiCase(line, "PASS ")) {
        LogEvent("PASS ******");
    } else if (StartsWithIgnoreAsciiCase(line, "USER ")) {
        LogEvent("USER ******");
    } else {
        LogLine(line);
    }
    if (!control_) {
        throw FTPException(MapDataConnectionError(kNetTransferError, false));
    }
    // Each command line gets its own answer time-out for the send.
    TimeoutChecker checker(stop_, settings_.answerTimeout);
    const std::string bytes = line + "\r\n";
    const NetResult result = SendAll(*control_, bytes.data(), bytes.size(), checker);
    if (result != kNetOk) {
        throw FTPException(MapDataConnectionError(result, false));
    }
}

int FTPSession::ReadReply(std::vector<std::string> *lines, bool shortTimeout)
{
    TimeoutChecker checker(stop_, shortTimeout ? kShortTimeout : settings_.answerTimeout);
    int linesWithoutCode = 0;
    // The lines before the final one, as far as a cause can show them.
    std::string earlierLines;
    for (;;) {
        std::string line = ReadReplyLine(checker);
        const int code = ParseReplyCode(line);
        // Only codeless lines are gathered, trimmed and separated by a blank; gathering stops once
        // the text reaches kMaxReplyLineLength, so the text can go past the limit by one line.
        // "211-Features", " MLST", "211 End" gives "211-Features MLST 211 End".
        if (code < 0 && earlierLines.size() < kMaxReplyLineLength) {
            earlierLines += TrimString(line);
            earlierLines += ' ';
        }
        if (lines != nullptr) {
            lines->push_back(std::move(line));
        }
        // The first "ddd " line ends the reply, whatever code the first line had.
        if (code >= 0) {
            lastReplyText_ = std::move(earlierLines);
            // When lines was given, the final line has already been moved into it, so it is read
            // back from there rather than from the moved-from local.
            lastReplyText_ += lines != nullptr ? lines->back() : line;
            return code;
        }
        // A server that sends 100 lines without a final "ddd " line fails the reply instead of
        // being read for ever.
        if (++linesWithoutCode >= kMaxReplyLinesWithoutCode) {
            throw FTPException(kSessionAnswerCountError);
        }
    }
}

void FTPSession::ReceiveControlInput(const TimeoutChecker &checker, const std::string &partialLine)
{
    // Called only when the window is empty, so the next fill starts at the beginning of the
    // buffer.
    controlInputBegin_ = 0;
    controlInputEnd_ = 0;
    if (controlInput_.size() != kControlReadSize) {
        controlInput_.resize(kControlReadSize);
    }
    for (;;) {
        if (!control_) {
            throw FTPException(MapDataConnectionError(kNetTransferError, false));
        }
        size_t count = 0;
        const NetResult result =
            control_->Receive(controlInput_.data(), controlInput_.size(), count, checker);
        if (result != kNetOk) {
            if (!partialLine.empty()) {
                // Logs the bytes of the unfinished line, so the log shows what arrived before the
                // failure.
                LogLine(partialLine);
            }
            if (result == kNetTimeout) {
                // A time-out that happens while the stop signal is raised is reported as a stop
                // with no answer, not as a plain time-out.
                throw FTPException(IsStopRequested() ? kSessionStoppedNoAnswer
                                                     : kSessionAnswerTimeout);
            }
            throw FTPException(MapDataConnectionError(result, false));
        }
        if (count != 0) {
            controlInputEnd_ = count;
            return;
        }
    }
}

std::string FTPSession::ReadReplyLine(const TimeoutChecker &checker)
{
    std::string line;
    for (;;) {
        if (!HasControlInput()) {
            ReceiveControlInput(checker, line);
        }
        const char byte = controlInput_[controlInputBegin_++];
        // A CR is dropped wherever it appears in the line, not only before the LF.
        if (byte == '\r') {
            continue;
        }
        if (byte == '\n') {
            // Recorded for the pool's maintenance thread, which reads it through LastReceiveTick.
            lastReceiveTick_.store(GetTickCount(), std::memory_order_relaxed);
            LogLine(line);
            return line;
        }
        line.push_back(byte);
        // A line reaching 4096 bytes fails, so any accepted line holds at most 4095 bytes.
        if (line.size() >= kMaxReplyLineLength) {
            LogLine(line);
            throw FTPException(kSessionAnswerLengthError);
        }
    }
}

void FTPSession::CheckReply(int reply, std::initializer_list<ReplyRule> rules) const
{
    // The first rule listing the code decides; a code listed twice is judged by its first rule.
    for (const ReplyRule &rule : rules) {
        if (rule.reply == reply) {
            if (rule.code == kReplySucceeds) {
                return;
            }
            throw ReplyFailure(rule.code);
        }
    }
    if (reply == 421) {
        throw ReplyFailure(kSessionServiceNotAvailable);
    }
    throw ReplyFailure(kSessionCompatibilityProblem);
}

FTPException FTPSession::ReplyFailure(SessionErrorCode code) const
{
    std::string line = lastReplyText_;
    // A server that repeats the password in its refusal must not carry it into a message.
    const std::string password = ToMultiByte(settings_.password, encoding_);
    // An empty password is skipped: find("") would match at every position.
    if (!password.empty()) {
        for (size_t at = line.find(password); at != std::string::npos;
             at = line.find(password, at + 6)) {
            line.replace(at, password.size(), "******");
        }
    }
    return FTPException(code, ShortenText(ToWide(line, encoding_), kMaxReplyCauseLength));
}

FTPException FTPSession::TlsFailure(NetResult result, const NetConnection &connection,
                                    bool dataConnection) const
{
    const std::string &reason = connection.TlsFailureReason();
    if (!reason.empty() && log_) {
        // The library's reason is logged as UTF-8, whatever the session's encoding.
        log_->Log("*** " + reason + " ***", kEncodingUtf8);
    }
    return FTPException(MapDataConnectionError(result, dataConnection), reason);
}

FTPException FTPSession::ConnectFailure(NetResult result, bool dataConnection) const
{
    const std::string reason = LastConnectFailureReason();
    if (!reason.empty() && log_) {
        log_->Log("*** " + reason + " ***", kEncodingUtf8);
    }
    return FTPException(MapDataConnectionError(result, dataConnection), reason);
}

void FTPSession::Login()
{
    // A refusal of anything but 421 and 530: a compatibility problem, unless the refused value
    // was empty (then the name or password is what is wrong).
    auto refuse = [this](int reply, bool valueEmpty, SessionErrorCode on530) {
        if (reply == 421) {
            throw ReplyFailure(kSessionServiceNotAvailable);
        }
        if (reply == 530) {
            throw ReplyFailure(on530);
        }
        throw ReplyFailure(valueEmpty ? kSessionUserNameIncorrect : kSessionCompatibilityProblem);
    };
    Execute([&] {
        SendCommand("USER " + ToMultiByte(settings_.user, encoding_), true);
        const int userReply = ReadReply(nullptr, false);
        // 331 asks for PASS; a 230 to USER logs in with no password sent.
        if (userReply == 331) {
            SendCommand("PASS " + ToMultiByte(settings_.password, encoding_), true);
            const int passReply = ReadReply(nullptr, false);
            if (passReply != 230) {
                refuse(passReply, settings_.password.empty(), kSessionPasswordIncorrect);
            }
        } else if (userReply != 230) {
            refuse(userReply, settings_.user.empty(), kSessionUserNameIncorrect);
        }
        // Set only when no refusal was thrown, so a failed login leaves IsLoggedIn false.
        loggedIn_ = true;
    });
}

} // namespace mirsand
