// Data connections (PASV, PORT) and the transfers over them (listings, STOR, RETR, ABOR).

#include "base/TickCount.h"
#include "ftp/FTPSession.h"
#include "ftp/ListingGrammars.h"
#include "ftp/ListingReceiver.h"
#include "ftp/NetResultMapping.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace mirsand {

namespace {

// One to three decimal digits, at most 255.
bool ParsePasvNumber(const std::string &text, size_t &pos, uint32_t &value)
{
    value = 0;
    size_t digits = 0;
    while (pos < text.size() && digits < 3 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0 && value <= 255;
}

// The wait for the end of an upload's data connection. After the last block the kernel may still
// hold megabytes of it (the send buffer grows to several MiB), which a slow link takes minutes
// to carry while the server waits for the rest before it closes and replies. Such a wait is no
// silence: every time the connection's unsent bytes fall the time-out starts again, and the fall
// goes to the source as progress. It expires only once they stopped falling for the answer
// time-out, or as usual when a stop is requested.
class DrainingChecker : public TimeoutChecker
{
public:
    DrainingChecker(const StopSignal *stop, uint32_t timeout, const NetConnection &connection,
                    UploadSource &source)
        : TimeoutChecker(stop, timeout)
        , stop_(stop)
        , connection_(connection)
        , source_(source)
        , unsent_(connection.UnsentBytes())
        , lastFall_(GetTickCount())
    {}

    bool IsExpired() const override
    {
        const size_t unsent = connection_.UnsentBytes();
        if (unsent < unsent_) {
            unsent_ = unsent;
            source_.SetUnsent(unsent);
            lastFall_ = GetTickCount();
        }
        if (!TimeoutChecker::IsExpired()) {
            return false;
        }
        const bool stopping = stop_ != nullptr && stop_->IsSet();
        return stopping || GetTickCount() - lastFall_ > Timeout();
    }

private:
    const StopSignal *stop_;
    const NetConnection &connection_;
    UploadSource &source_;
    mutable size_t unsent_;
    mutable uint32_t lastFall_;
};

// A line of a listing's final reply that says the server left entries out.
bool SaysTruncated(const std::string &line)
{
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; });
    return lower.find("truncated") != std::string::npos;
}

} // namespace

NetConnection &FTPSession::Control()
{
    if (!control_) {
        throw FTPException(MapDataConnectionError(kNetTransferError, false));
    }
    return *control_;
}

std::shared_ptr<DataConnectionProvider> FTPSession::OpenPassiveData()
{
    return Execute([&]() -> std::shared_ptr<DataConnectionProvider> {
        SendCommand("PASV", true);
        std::vector<std::string> lines;
        CheckReply(ReadReply(&lines, false),
                   {{227, kReplySucceeds}, {502, kSessionCommandNotImplemented}});
        return PassiveDataOfReply(lines);
    });
}

std::shared_ptr<DataConnectionProvider>
FTPSession::PassiveDataOfReply(const std::vector<std::string> &lines)
{
    // "227 Entering Passive Mode (127,0,0,1,4,51)." Text after ")" is ignored.
    const std::string text = ToWide(lines.back().substr(4), encoding_);
    size_t pos = text.find('(');
    if (pos == std::string::npos) {
        throw ReplyFailure(kSessionCompatibilityProblem);
    }
    ++pos;
    uint32_t numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        const char separator = i < 5 ? ',' : ')';
        if (!ParsePasvNumber(text, pos, numbers[i]) || pos >= text.size() ||
            text[pos] != separator) {
            throw ReplyFailure(kSessionCompatibilityProblem);
        }
        ++pos;
    }
    // The four address numbers are read only to check the reply: the data connection goes to
    // the control connection's own peer, so a hostile server (or anyone between us) cannot
    // send data connections to other hosts, this machine included (0,0,0,0).
    const uint32_t port = numbers[4] * 256 + numbers[5];
    TimeoutChecker checker(stop_, settings_.answerTimeout);
    std::shared_ptr<NetConnection> connection;
    const NetResult result = connector_->ConnectToPeer(Control(), port, checker, connection);
    if (result != kNetOk) {
        throw ConnectFailure(result, true);
    }
    return std::make_shared<PassiveDataProvider>(std::move(connection));
}

std::shared_ptr<DataConnectionProvider> FTPSession::TakePreparedData()
{
    return std::exchange(preparedData_, nullptr);
}

std::shared_ptr<DataConnectionProvider> FTPSession::OpenActiveData()
{
    return Execute([&]() -> std::shared_ptr<DataConnectionProvider> {
        TimeoutChecker checker(stop_, settings_.answerTimeout);
        std::shared_ptr<DataListener> listener;
        const NetResult result = connector_->Listen(Control(), checker, listener);
        if (result != kNetOk) {
            throw FTPException(MapDataConnectionError(result, true));
        }
        const uint32_t a = listener->Address();
        const uint32_t p = listener->Port();
        const uint32_t numbers[6] = {a >> 24, (a >> 16) & 255, (a >> 8) & 255,
                                     a & 255, (p >> 8) & 255,  p & 255};
        std::string command = "PORT ";
        // g++ 12 at -O2 wrongly reports a -Wrestrict overlap inside std::string's operator+
        // (literal + temporary string), inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        for (int i = 0; i < 6; ++i) {
            command += (i > 0 ? "," : "") + FormatUnsigned(numbers[i]);
        }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        SendCommand(command, true);
        CheckReply(ReadReply(nullptr, false), {{200, kReplySucceeds}});
        return std::make_shared<ActiveDataProvider>(std::move(listener));
    });
}

std::shared_ptr<NetConnection> FTPSession::OpenDataConnection(DataConnectionProvider &provider,
                                                              const TimeoutChecker &checker)
{
    std::shared_ptr<NetConnection> connection = provider.GetConnection(checker);
    if (tlsActive_) {
        // Offer the control connection's session as it is now: under TLS 1.3 the resumable
        // session arrives after the handshake, and servers that require reuse (vsftpd,
        // proftpd) refuse any other.
        const NetResult result = connection->StartTls(checker, Control().TlsSession());
        if (result != kNetOk) {
            throw TlsFailure(result, *connection, true);
        }
    }
    return connection;
}

std::vector<char> &FTPSession::TransferBuffer()
{
    if (transferBuffer_.size() != kTransferBlockSize) {
        transferBuffer_.resize(kTransferBlockSize);
    }
    return transferBuffer_;
}

void FTPSession::ReceiveData(DataSink &sink, DataConnectionProvider &provider)
{
    TimeoutChecker checker(stop_, settings_.answerTimeout);
    std::shared_ptr<NetConnection> connection = OpenDataConnection(provider, checker);
    std::vector<char> &buffer = TransferBuffer();
    for (;;) {
        if (IsStopRequested()) {
            throw FTPException(kSessionStopped);
        }
        checker.Restart();
        size_t count = 0;
        const NetResult result = connection->Receive(buffer.data(), buffer.size(), count, checker);
        if (result == kNetOk) {
            sink.Write(buffer.data(), count);
        } else if (result == kNetClosedByPeer || result == kNetTlsClosedByPeer) {
            sink.Finish();
            checker.Restart();
            connection->Close(checker);
            return;
        } else if (result == kNetTimeout) {
            // A stalled transfer ends like every other data wait that expires, so a console
            // run with nobody to press Cancel does not hang.
            throw FTPException(IsStopRequested() ? kSessionStopped : kSessionDataConnectionTimeout);
        } else {
            throw FTPException(MapDataConnectionError(result, true));
        }
    }
}

void FTPSession::SendBlock(NetConnection &connection, const char *bytes, size_t size,
                           TimeoutChecker &checker)
{
    size_t sent = 0;
    while (sent < size) {
        if (IsStopRequested()) {
            throw FTPException(kSessionStopped);
        }
        checker.Restart();
        size_t count = 0;
        const NetResult result = connection.Send(bytes + sent, size - sent, count, checker);
        if (result == kNetOk) {
            sent += count;
        } else if (result == kNetTimeout) {
            throw FTPException(IsStopRequested() ? kSessionStopped : kSessionDataConnectionTimeout);
        } else {
            throw FTPException(MapDataConnectionError(result, true));
        }
    }
}

void FTPSession::SendData(UploadSource &source, DataConnectionProvider &provider)
{
    TimeoutChecker checker(stop_, settings_.answerTimeout);
    std::shared_ptr<NetConnection> connection = OpenDataConnection(provider, checker);
    // Every source goes the same way, plain or TLS, to a server near or far: its blocks are read
    // into the session's buffer and sent, as lftp does. Sent from the file (sendfile), the bytes
    // cost a server on this machine up to twice the processor time to receive (it copies them
    // out of our page cache pages), and nothing was to be gained elsewhere.
    std::vector<char> &buffer = TransferBuffer();
    for (;;) {
        source.SetUnsent(connection->UnsentBytes());
        const size_t size = source.Read(buffer.data(), buffer.size());
        if (size == 0) {
            break;
        }
        SendBlock(*connection, buffer.data(), size, checker);
    }
    DrainingChecker draining(stop_, settings_.answerTimeout, *connection, source);
    const NetResult result = connection->Close(draining);
    if (result != kNetOk) {
        throw FTPException(MapDataConnectionError(result, true));
    }
    // The server closed after it read everything: every byte left.
    source.SetUnsent(0);
}

int FTPSession::AbortExchange()
{
    // Sent without the stop check: it is what a stop asks for. The data connection is already
    // gone, so the server first answers the interrupted transfer ("426 Transfer aborted", or
    // "226" when it had finished) and then ABOR itself ("226", or "225" when nothing was left
    // to abort). A first reply of 225 means no transfer was running and nothing follows
    // (pyftpdlib when no byte had moved yet); waiting for a second one would only time out.
    SendCommand("ABOR", false);
    const int firstReply = ReadReply(nullptr, true);
    if (firstReply != 225) {
        // The caller judges the first reply: a failure names it, not ABOR's.
        std::string firstText = lastReplyText_;
        ReadReply(nullptr, true);
        lastReplyText_ = std::move(firstText);
    }
    return firstReply;
}

void FTPSession::Abort()
{
    Execute([&] { AbortExchange(); });
}

void FTPSession::DownloadData(const std::string &command, DataSink &sink,
                              const std::shared_ptr<DataConnectionProvider> &provider,
                              bool fileFlag)
{
    const SessionErrorCode notAccessed =
        fileFlag ? kSessionFileNotAccessed : kSessionDirectoryNotAccessed;
    Execute([&] {
        SendCommand(command, true);
        CheckReply(ReadReply(nullptr, false), {{125, kReplySucceeds},
                                               {150, kReplySucceeds},
                                               {502, kSessionCommandNotImplemented},
                                               {450, notAccessed},
                                               {550, notAccessed},
                                               {553, notAccessed}});
    });
    std::optional<FTPException> failure;
    try {
        // The data connection lives only inside this step, so it is closed before ABOR.
        Execute([&] { ReceiveData(sink, *provider); });
    } catch (const FTPException &receiveFailure) {
        failure = receiveFailure;
    }
    if (failure) {
        if (IsConnected()) {
            Abort();
        }
        throw *failure;
    }
    Execute([&] {
        std::vector<std::string> lines;
        CheckReply(ReadReply(&lines, false), {{226, kReplySucceeds},
                                              {250, kReplySucceeds},
                                              {425, kSessionDataConnectionError},
                                              {426, kSessionDataConnectionError},
                                              {451, notAccessed},
                                              {552, kSessionInsufficientStorage}});
        // pure-ftpd stops a listing at its limit and still answers 226 ("226 Output truncated
        // to 10000 matches"). What came is not the whole directory: taken as such, the files
        // left out would be uploaded again on every run and never deleted.
        if (!fileFlag) {
            const auto truncated = std::find_if(lines.begin(), lines.end(), SaysTruncated);
            if (truncated != lines.end()) {
                throw FTPException(kSessionListParsingError, ToWide(*truncated, encoding_));
            }
        }
    });
}

void FTPSession::UploadData(const std::string &command, UploadSource &source,
                            const std::shared_ptr<DataConnectionProvider> &provider)
{
    // A refusal of the file is a failure of that file, as for DELE, so the run names its path
    // (a compatibility problem names none); a refusal of the name itself (553, or a 550 that
    // says so) was judged before these rules. "550 Not enough privileges." (pyftpdlib), "550
    // /www/a.txt: Permission denied" (proftpd), "552 Quota exceeded: [/www/c.txt] won't be
    // saved" (pure-ftpd's file quota); 451 and 552 mean here what they mean at the end.
    NamingCommand(command, {{125, kReplySucceeds},
                            {150, kReplySucceeds},
                            {450, kSessionFileNotAccessed},
                            {451, kSessionFileNotAccessed},
                            {452, kSessionInsufficientStorage},
                            {502, kSessionCommandNotImplemented},
                            {550, kSessionFileNotAccessed},
                            {551, kSessionFileNotAccessed},
                            {552, kSessionInsufficientStorage}});
    const std::initializer_list<ReplyRule> endRules = {{226, kReplySucceeds},
                                                       {250, kReplySucceeds},
                                                       {425, kSessionDataConnectionError},
                                                       {426, kSessionDataConnectionError},
                                                       {451, kSessionFileNotAccessed},
                                                       {552, kSessionInsufficientStorage}};
    std::optional<FTPException> failure;
    try {
        Execute([&] { SendData(source, *provider); });
    } catch (const FTPException &sendFailure) {
        failure = sendFailure;
    }
    if (!failure) {
        Execute([&] { CheckReply(ReadReply(nullptr, false), endRules); });
        return;
    }
    if (!IsConnected()) {
        throw *failure;
    }
    // The server saw our side of the data connection close and may well call the truncated
    // file complete; the upload failed all the same. A reply that names its own cause (the
    // disk filled up, a local error, the service closing) says more than our broken send;
    // 425 and 426 only echo our abort. A stop stays a stop.
    Execute([&] {
        const int transferReply = AbortExchange();
        if (failure->Code() != kSessionStopped) {
            CheckReply(transferReply, {{451, kSessionFileNotAccessed},
                                       {552, kSessionInsufficientStorage},
                                       {421, kSessionServiceNotAvailable},
                                       {transferReply, kReplySucceeds}});
        }
    });
    throw *failure;
}

SharedListEntryList
FTPSession::ListDirectory(const std::shared_ptr<DataConnectionProvider> &provider,
                          bool hiddenEntries)
{
    auto entries = std::make_shared<ListEntryList>();
    ListingReceiver receiver(ListingGrammars(), encoding_, ListingClockNow(), log_, true, entries);
    DownloadData(hiddenEntries ? "LIST -a" : "LIST", receiver, provider, false);
    return entries;
}

SharedListEntryList
FTPSession::ListDirectoryMlsd(const std::shared_ptr<DataConnectionProvider> &provider,
                              const std::string &path)
{
    const std::string command =
        path.empty() ? "MLSD" : "MLSD " + Execute([&] { return ServerName(path); });
    auto entries = std::make_shared<ListEntryList>();
    ListingReceiver receiver(MlsdGrammar(), encoding_, ListingClockNow(), log_, false, entries);
    DownloadData(command, receiver, provider, false);
    return entries;
}

void FTPSession::StoreFile(const std::string &name, UploadSource &source,
                           const std::shared_ptr<DataConnectionProvider> &provider)
{
    UploadData("STOR " + Execute([&] { return ServerName(name); }), source, provider);
}

void FTPSession::RetrieveFile(const std::string &name, DataSink &sink,
                              const std::shared_ptr<DataConnectionProvider> &provider)
{
    DownloadData("RETR " + Execute([&] { return ServerName(name); }), sink, provider, true);
}

} // namespace mirsand
