#include "ftp/FTPConnection.h"

#include "base/TextHelpers.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/ServerPath.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace mirsand {

namespace {

// The facts a listing needs of MLSD: type, size and modify.
constexpr uint32_t kListingMlstFacts = 7;

// "/a/b/c" -> "/a/b" and "c"; "/c" -> "/" and "c".
struct ServerPathParts
{
    std::string parent;
    std::string name;
};

ServerPathParts SplitServerPath(const std::string &path)
{
    return {ParentOfServerPath(path), NameOfServerPath(path)};
}

// Whether a directory can be named in a command's argument instead of being entered by CWD
// first. Some servers expand patterns in the arguments of commands (as they do for LIST); a
// CWD takes its argument as it stands, so a directory whose path holds a pattern character is
// still entered that way.
bool NameableDirectory(const std::string &directory)
{
    return directory.find_first_of("*?[]{}") == std::string::npos;
}

} // namespace

FTPConnection::FTPConnection(std::shared_ptr<FTPSessionPool> pool, ConnectionOptions options,
                             std::shared_ptr<FTPSession> session,
                             std::shared_ptr<SessionLogRef> log, ServerInfo serverInfo)
    : pool_(std::move(pool))
    , options_(std::move(options))
    , session_(std::move(session))
    , log_(std::move(log))
    , serverInfo_(std::move(serverInfo))
{}

FTPConnection::~FTPConnection()
{
    pool_->Release(session_);
}

bool FTPConnection::MayTryAgain(const FTPException &failure, uint32_t attempt) const
{
    return SessionErrorTable().at(failure.Code()).reconnect && attempt < options_.reconnectionCount;
}

void FTPConnection::PauseBeforeRetry()
{
    if (log_)
        log_->LogEvent(FormatString("*** Timeout %u second(s) ***", options_.reconnectionTimeout));
    const auto pause = std::chrono::seconds(options_.reconnectionTimeout);
    StopSignal *stop = pool_->UserStop();
    if (stop == nullptr) {
        std::this_thread::sleep_for(pause);
        return;
    }
    if (stop->WaitFor(static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(pause).count())))
        throw FTPException(kSessionStopped);
}

void FTPConnection::PrepareSession()
{
    if (options_.securityMode == ConnectionOptions::kExplicitTls) {
        // A server that took AUTH when the pool opened but refuses it now must not get the
        // password in the clear.
        session_->Execute([&] {
            if (!session_->StartTls(options_.tlsMechanism))
                throw session_->ReplyFailure(kSessionSecureConnectionError);
        });
    }
    if (serverInfo_.features.clnt && options_.sendClientInfo)
        session_->SendClientInfo();
    const bool negotiateUtf8 = serverInfo_.features.utf8 && options_.useUtf8;
    const bool utf8AfterLogin = negotiateUtf8 && session_->EnableUtf8();
    if (!session_->IsLoggedIn())
        session_->Login();
    // Servers that refused OPTS before the login (pyftpdlib, and others that want a login
    // first) get it again now, before any name goes out.
    if (utf8AfterLogin)
        session_->EnableUtf8();
    if (negotiateUtf8)
        CheckPoolEncoding();
}

void FTPConnection::CheckPoolEncoding()
{
    // A connection that reads names in another encoding than the rest of the pool sees every
    // non-ASCII name as another file: the next comparison would delete the real file under its
    // garbled name. Such a connection sends and reads no name at all.
    const TextEncoding spoken = session_->Encoding();
    const TextEncoding settled = pool_->SettleEncoding(spoken);
    if (spoken == settled)
        return;
    const std::string cause =
        settled == kEncodingUtf8
            ? "the server did not switch this connection to UTF-8 as it did the others"
            : "the server switched this connection to UTF-8 but not the others";
    session_->Execute([&] { throw FTPException(kSessionCompatibilityProblem, cause); });
}

void FTPConnection::ProtectDataChannel()
{
    if (options_.securityMode == ConnectionOptions::kNoTls)
        return;
    if (serverInfo_.features.pbsz)
        session_->SetProtectionBufferSize();
    if (serverInfo_.features.prot)
        session_->SetPrivateProtection();
}

bool FTPConnection::OpenForTask()
{
    if (session_->IsConnected())
        return true;
    try {
        session_->Connect(options_.securityMode == ConnectionOptions::kImplicitTls);
    } catch (const FTPException &failure) {
        // vsftpd (max_per_ip) and pure-ftpd (-C) greet a connection beyond their limit with
        // 421 and close it.
        if (failure.Code() == kSessionServiceNotAvailable &&
            pool_->RetireRefusedSession(session_, failure.Cause()))
            return false;
    }
    return true;
}

bool FTPConnection::OpenAhead()
{
    try {
        session_->Connect(options_.securityMode == ConnectionOptions::kImplicitTls);
        PrepareSession();
        return true;
    } catch (const FTPException &) {
        return false;
    }
}

std::shared_ptr<DataConnectionProvider> FTPConnection::OpenDataConnection()
{
    if (options_.activeMode == 1)
        return session_->OpenActiveData();
    if (std::shared_ptr<DataConnectionProvider> prepared = session_->TakePreparedData())
        return prepared;
    return session_->OpenPassiveData();
}

void FTPConnection::AskAgainOneAtATime()
{
    // The replies of what was sent ahead cannot be told apart: the pool's connections send
    // nothing ahead any more, and this one starts again on a new connection.
    pool_->SetAnswersOneAtATime();
    session_->Connect(options_.securityMode == ConnectionOptions::kImplicitTls);
    PrepareSession();
}

bool FTPConnection::StartTls(const std::string &mechanism)
{
    return Execute([&] { return session_->StartTls(mechanism); });
}

TextEncoding FTPConnection::NameEncoding()
{
    return ExecutePrepared([&] { return session_->Encoding(); });
}

ServerFeatures FTPConnection::GetFeatures()
{
    return ExecutePrepared([&] { return session_->QueryFeatures(); });
}

std::string FTPConnection::GetSystemType()
{
    return ExecutePrepared([&] { return session_->QuerySystem(); });
}

void FTPConnection::Rename(const std::string &directory, const std::string &oldName,
                           const std::string &newName)
{
    ExecutePrepared([&] {
        session_->ChangeDirectory(directory);
        session_->RenameFrom(oldName);
        session_->RenameTo(newName);
    });
}

std::string FTPConnection::ItemArgument(const std::string &path)
{
    const ServerPathParts parts = SplitServerPath(path);
    if (NameableDirectory(parts.parent))
        return path;
    session_->ChangeDirectory(parts.parent);
    return parts.name;
}

void FTPConnection::DeleteFile(const std::string &path)
{
    ExecutePrepared([&] { session_->DeleteFile(ItemArgument(path)); });
}

void FTPConnection::RemoveDirectory(const std::string &path)
{
    ExecutePrepared([&] { session_->RemoveDirectory(ItemArgument(path)); });
}

void FTPConnection::MakeDirectory(const std::string &path)
{
    ExecutePrepared([&] { session_->MakeDirectory(ItemArgument(path)); });
}

FileTime FTPConnection::GetFileTime(const std::string &path)
{
    return ExecutePrepared([&] { return session_->GetFileTime(ItemArgument(path)); });
}

void FTPConnection::GetFileTimes(const std::string &directory,
                                 const std::vector<std::string> &names, size_t &answered,
                                 const std::function<void(size_t, FileTime)> &onTime)
{
    ExecutePrepared([&] {
        const bool namedDirectory = NameableDirectory(directory);
        std::vector<std::string> arguments;
        arguments.reserve(names.size());
        for (const std::string &name : names)
            arguments.push_back(namedDirectory ? (directory == "/" ? "/" : directory + "/") + name
                                               : name);
        for (;;) {
            if (!namedDirectory)
                session_->ChangeDirectory(directory);
            const size_t start = answered;
            try {
                session_->GetFileTimes(arguments, answered, pool_->AnswersInOrder(), onTime);
                return;
            } catch (const RepliesOutOfStep &) {
                answered = start;
                AskAgainOneAtATime();
            }
        }
    });
}

void FTPConnection::SetFileTime(FileTime time, const std::string &path)
{
    const bool mfmt = serverInfo_.features.mfmt;
    ExecutePrepared([&] {
        for (;;) {
            const std::string argument = ItemArgument(path);
            try {
                // Uploads set their file's time after STOR: the next upload's PASV goes right
                // behind, and its wait overlaps the time's.
                if (options_.activeMode != 1 && pool_->AnswersInOrder())
                    session_->SetFileTimePreparingData(time, argument, mfmt);
                else if (mfmt)
                    session_->SetFileTimeMfmt(time, argument);
                else
                    session_->SetFileTimeMdtm(time, argument);
                return;
            } catch (const RepliesOutOfStep &) {
                AskAgainOneAtATime();
            }
        }
    });
}

SharedListEntryList FTPConnection::ListDirectory(const std::string &path)
{
    // The listing goes in whatever type the connection is in: servers send the same lines in
    // either, and the receiver takes CR LF and LF alike, so a connection that uploads and lists
    // sends TYPE once.
    const auto list = [&](bool hiddenEntries) {
        return ExecuteDataOperation([&] {
            session_->ChangeDirectory(path);
            return session_->ListDirectory(OpenDataConnection(), hiddenEntries);
        });
    };
    switch (pool_->HiddenEntries()) {
    case HiddenListing::Works:
        return list(true);
    case HiddenListing::Refused:
        return list(false);
    case HiddenListing::Unknown:
        break;
    }
    // The first LIST of the pool finds out whether the server takes "-a". A refusal (500, 501,
    // 502, 504) or a listing of "-a" as a path (550 after the CWD succeeded, or an entry named
    // "-a") sends plain LIST, and when that succeeds the pool keeps to it; when plain LIST
    // fails too, its failure is the directory's own.
    try {
        SharedListEntryList entries = list(true);
        const bool namesOption =
            std::any_of(entries->begin(), entries->end(),
                        [](const ListEntry &entry) { return entry.name == "-a"; });
        if (!namesOption) {
            pool_->SetHiddenEntries(HiddenListing::Works);
            return entries;
        }
    } catch (const FTPException &failure) {
        if (failure.Code() != kSessionCommandNotImplemented &&
            failure.Code() != kSessionCompatibilityProblem &&
            failure.Code() != kSessionDirectoryNotAccessed)
            throw;
    }
    SharedListEntryList entries = list(false);
    pool_->SetHiddenEntries(HiddenListing::Refused);
    return entries;
}

SharedListEntryList FTPConnection::ListDirectoryMlsd(const std::string &path)
{
    // MLSD sends its lines as if in TYPE L 8 whatever the connection's type (RFC 3659), so no
    // TYPE is sent for it.
    const auto list = [&](bool namedPath) {
        return ExecuteDataOperation([&] {
            if (!namedPath)
                session_->ChangeDirectory(path);
            session_->SetMlstFacts(kListingMlstFacts);
            return session_->ListDirectoryMlsd(OpenDataConnection(), namedPath ? path : "");
        });
    };
    const MlsdPathListing known = pool_->MlsdPath();
    if (known == MlsdPathListing::Refused || !NameableDirectory(path))
        return list(false);
    // MLSD takes the directory as its argument (RFC 3659), which saves the round trip of a CWD.
    // A server that refuses the argument (500, 501, 504) lists after a CWD, as one that says
    // the path is no directory does: the CWD's answer then stands, as it always did.
    try {
        SharedListEntryList entries = list(true);
        if (known == MlsdPathListing::Unknown)
            pool_->SetMlsdPath(MlsdPathListing::Works);
        return entries;
    } catch (const FTPException &failure) {
        if (failure.Code() != kSessionCompatibilityProblem)
            throw;
    }
    SharedListEntryList entries = list(false);
    if (known == MlsdPathListing::Unknown)
        pool_->SetMlsdPath(MlsdPathListing::Refused);
    return entries;
}

void FTPConnection::UploadFile(const std::string &path, UploadSource &source)
{
    ExecuteDataOperation([&] {
        const std::string argument = ItemArgument(path);
        session_->SetBinaryType();
        source.Rewind();
        session_->StoreFile(argument, source, OpenDataConnection());
    });
}

void FTPConnection::DownloadFile(const std::string &path, DataSink &sink)
{
    const ServerPathParts parts = SplitServerPath(path);
    ExecuteDataOperation([&] {
        session_->ChangeDirectory(parts.parent);
        session_->SetBinaryType();
        sink.Reset();
        session_->RetrieveFile(parts.name, sink, OpenDataConnection());
    });
}

} // namespace mirsand
