#pragma once

// One session of the pool lent to one caller for one task or one operation. Every server
// operation of the program goes through it, wrapped in the same envelope: connect on demand,
// negotiate on every new connection (explicit TLS, CLNT, UTF-8, login), protect the data
// channel before transfers, and after a transport failure (connection errors, time-outs,
// broken connections) wait and run the whole operation again on a fresh connection.
//
// Used by the one thread that holds it; destroying it gives the session back to the pool.

#include "base/FileTime.h"
#include "base/StopSignal.h"
#include "ftp/ConnectionOptions.h"
#include "ftp/DataConnectionProvider.h"
#include "ftp/DataSink.h"
#include "ftp/FTPException.h"
#include "ftp/FTPSession.h"
#include "ftp/ListEntry.h"
#include "ftp/ServerInfo.h"
#include "ftp/SessionLogSink.h"
#include "ftp/UploadSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;

class FTPConnection
{
public:
    // Made by FTPSessionPool::Acquire.
    FTPConnection(std::shared_ptr<FTPSessionPool> pool, ConnectionOptions options,
                  std::shared_ptr<FTPSession> session, std::shared_ptr<SessionLogRef> log,
                  ServerInfo serverInfo);
    ~FTPConnection();
    FTPConnection(const FTPConnection &) = delete;
    FTPConnection &operator=(const FTPConnection &) = delete;

    // --- The envelope ---

    // Connects when needed and runs the operation; a failure whose code allows a reconnection
    // is tried again, up to reconnectionCount tries in all, after the log line
    // "*** Timeout N second(s) ***" and a pause that the stop signal cuts short (then 1).
    template<class Operation>
    decltype(auto) Execute(Operation &&operation)
    {
        for (uint32_t attempt = 1;; ++attempt) {
            try {
                session_->Connect(options_.securityMode == ConnectionOptions::kImplicitTls);
                return operation();
            } catch (const FTPException &failure) {
                if (!MayTryAgain(failure, attempt)) {
                    throw;
                }
            }
            PauseBeforeRetry();
        }
    }

    // Execute of an operation that needs the negotiated, logged-in session.
    template<class Operation>
    decltype(auto) ExecutePrepared(Operation &&operation)
    {
        return Execute([&]() -> decltype(auto) {
            PrepareSession();
            return operation();
        });
    }

    // ExecutePrepared of an operation that moves data: the data channel is protected first.
    template<class Operation>
    decltype(auto) ExecuteDataOperation(Operation &&operation)
    {
        return ExecutePrepared([&]() -> decltype(auto) {
            ProtectDataChannel();
            return operation();
        });
    }

    // Connects a session that is not connected, with one try, before a task begins. False when
    // the server refused the connection and the pool retired the session for it (see
    // FTPSessionPool::RetireRefusedSession): the task must go to another connection. Any other
    // failure is left to the task's first operation, which tries again and reports it with the
    // task's paths.
    bool OpenForTask();
    // Connects and prepares (logs in, negotiates) a session that has no work yet, with one try,
    // so that its login runs while other connections work. A failure is left to the
    // connection's first task, which tries again and reports it: false then.
    bool OpenAhead();

    // PORT when the options ask for active mode, else the data connection a time set just
    // opened ahead (see SetFileTime), else PASV.
    std::shared_ptr<DataConnectionProvider> OpenDataConnection();

    // --- Server operations (paths are full server paths: "/" separated, leading "/") ---

    // AUTH with "TLS" or "SSL", without login; whether TLS is active afterwards.
    bool StartTls(const std::string &mechanism);
    ServerFeatures GetFeatures();
    std::string GetSystemType();
    void Rename(const std::string &directory, const std::string &oldName,
                const std::string &newName);
    void DeleteFile(const std::string &path);
    void RemoveDirectory(const std::string &path);
    void MakeDirectory(const std::string &path);
    FileTime GetFileTime(const std::string &path);
    // MDTM of the named files of one directory, several sent ahead of their replies while the
    // pool's server answers in order (see FTPSession::GetFileTimes): onTime(index, time) for
    // each in order. answered counts the names answered (start it at 0); after a failure it is
    // the index of the name the failure concerns. A try after a broken connection asks only
    // what was not answered; a server seen to answer out of step is asked again, one name at
    // a time, for everything this try had sent ahead. onTime may then hear an index again.
    void GetFileTimes(const std::string &directory, const std::vector<std::string> &names,
                      size_t &answered, const std::function<void(size_t, FileTime)> &onTime);
    // MFMT when the server lists it, else the two-argument MDTM. In passive mode, on a server
    // that answers in order, a PASV follows without waiting for the reply: the next transfer
    // on the connection finds its data connection open (see OpenDataConnection).
    void SetFileTime(FileTime time, const std::string &path);
    SharedListEntryList ListDirectory(const std::string &path);
    SharedListEntryList ListDirectoryMlsd(const std::string &path);
    // The source is rewound and the sink reset before every try.
    void UploadFile(const std::string &path, UploadSource &source);
    void DownloadFile(const std::string &path, DataSink &sink);

    // The encoding the session speaks for names once ready for commands (connected, logged
    // in, negotiated).
    TextEncoding NameEncoding();

    const ConnectionOptions &Options() const { return options_; }
    const ServerInfo &Info() const { return serverInfo_; }
    FTPSession &Session() { return *session_; }

private:
    bool MayTryAgain(const FTPException &failure, uint32_t attempt) const;
    void PauseBeforeRetry();
    void PrepareSession();
    // After the UTF-8 negotiation: the session must speak the encoding of the pool's other
    // connections, else 20 before any name is sent.
    void CheckPoolEncoding();
    void ProtectDataChannel();
    // After RepliesOutOfStep: the pool sends nothing ahead any more; a new connection, ready.
    void AskAgainOneAtATime();
    // What a command on the item at path names: the whole path where its directory can be
    // named, else the item's name after a CWD into its directory (sent here).
    std::string ItemArgument(const std::string &path);

    std::shared_ptr<FTPSessionPool> pool_;
    ConnectionOptions options_;
    std::shared_ptr<FTPSession> session_;
    std::shared_ptr<SessionLogRef> log_;
    ServerInfo serverInfo_;
};

} // namespace mirsand
