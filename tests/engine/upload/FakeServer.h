#pragma once

// An FTP server's file system kept in memory, behind the operations the upload tasks use, for
// engine tests without a network. It behaves like a strict server: DELE needs the file, RMD an
// empty directory, MKD and STOR an existing parent, so a task that runs too early fails. Every
// command is recorded with the event numbers of its start and its end, so tests can check
// what ran before what even when several connections work at once. Fault knobs make chosen
// commands fail, and hooks play another client that changes the server between commands.
//
// A connection source whose lent connections run upload tasks against one such server makes the
// pair a stand-in for the session pool.

#include "engine/tasks/FakeConnectionSource.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/upload/UploadTasks.h"
#include "ftp/FTPException.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mirsand::test {

struct ServerCommand
{
    std::string verb; // "DELE", "RMD", "MKD", "STOR", "MFMT", "MDTM", "LIST", "MLSD"
    std::string path;
    FileTime time = 0;  // what MFMT set
    uint64_t begin = 0; // event number when the command arrived
    uint64_t end = 0;   // event number when it ended; 0 when it failed
};

class FakeServer : public ServerOperations
{
public:
    FakeServer() { items_["/"] = Item{true, {}, 0}; }

    // --- Contents, set up by the test or changed by "another client" ---

    void AddDirectory(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        items_[path] = Item{true, {}, 0};
    }
    void AddFile(const std::string &path, const std::string &content, FileTime time)
    {
        std::lock_guard lock(mutex_);
        items_[path] = Item{false, content, time};
    }
    void Remove(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        items_.erase(path);
    }

    // Every item below the path, relative to it, sorted: "a/" for a directory, "a/f=content"
    // for a file.
    std::vector<std::string> Tree(const std::string &root) const
    {
        std::vector<std::string> lines;
        for (const Entry &entry : Entries(root))
            lines.push_back(entry.directory ? entry.path + "/" : entry.path + "=" + entry.content);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    struct Entry
    {
        std::string path; // relative to the root asked for
        bool directory;
        std::string content;
        FileTime time;
    };
    // Every item below the path, in name order (a directory before what is inside it).
    std::vector<Entry> Entries(const std::string &root) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Entry> entries;
        const std::string prefix = root == "/" ? "/" : root + "/";
        for (const auto &[path, item] : items_) {
            if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size())
                entries.push_back(
                    {path.substr(prefix.size()), item.directory, item.content, item.time});
        }
        return entries;
    }
    bool Exists(const std::string &path) const
    {
        std::lock_guard lock(mutex_);
        return items_.count(path) != 0;
    }
    FileTime TimeOf(const std::string &path) const
    {
        std::lock_guard lock(mutex_);
        const auto found = items_.find(path);
        return found == items_.end() ? 0 : found->second.time;
    }

    // --- Knobs ---

    // The command on this path fails with the session code.
    void Fail(const std::string &verb, const std::string &path, SessionErrorCode code)
    {
        std::lock_guard lock(mutex_);
        failures_[verb + " " + path] = code;
    }
    // Runs once after the command on this path succeeded (without the server's lock).
    void After(const std::string &verb, const std::string &path, std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        hooks_[verb + " " + path] = std::move(hook);
    }
    // Listings by LIST show times to the second (0), the minute (1) or the date (2); MLSD
    // always to the second.
    void SetListPrecision(int32_t precision) { listPrecision_ = precision; }
    // Commands then give the other connections a chance to run in between.
    void SetJitter(bool jitter) { jitter_ = jitter; }

    // --- What happened ---

    std::vector<ServerCommand> Commands() const
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    // "VERB path" of every command, in the order they arrived.
    std::vector<std::string> CommandLines() const
    {
        std::vector<std::string> lines;
        for (const ServerCommand &command : Commands())
            lines.push_back(command.verb + " " + command.path);
        return lines;
    }

    // --- ServerOperations ---

    void DeleteFile(const std::string &path) override
    {
        Run("DELE", path, [&](Item *item) {
            if (!item || item->directory)
                throw FTPException(kSessionFileNotAccessed);
            items_.erase(path);
        });
    }
    void RemoveDirectory(const std::string &path) override
    {
        Run("RMD", path, [&](Item *item) {
            if (!item || !item->directory || HasChildren(path))
                throw FTPException(kSessionDirectoryNotAccessed);
            items_.erase(path);
        });
    }
    void MakeDirectory(const std::string &path) override
    {
        Run("MKD", path, [&](Item *item) {
            if (item || !IsDirectory(Parent(path)))
                throw FTPException(kSessionDirectoryNotAccessed);
            items_[path] = Item{true, {}, 0};
        });
    }
    void UploadFile(const std::string &path, UploadSource &source) override
    {
        // The bytes are read before the server's state is touched, as a transfer reads them
        // from the data connection; a failing source fails the command.
        std::string content;
        uint64_t number = Begin("STOR", path);
        try {
            source.Rewind();
            char buffer[4096];
            for (size_t count; (count = source.Read(buffer, sizeof buffer)) != 0;)
                content.append(buffer, count);
        } catch (...) {
            Jitter();
            throw;
        }
        Finish("STOR", path, number, [&](Item *item) {
            if (item && item->directory)
                throw FTPException(kSessionFileNotAccessed);
            if (!IsDirectory(Parent(path)))
                throw FTPException(kSessionDirectoryNotAccessed);
            items_[path] = Item{false, content, ++clock_};
        });
    }
    void SetFileTime(FileTime time, const std::string &path) override
    {
        const uint64_t number = Begin("MFMT", path);
        {
            std::lock_guard lock(mutex_);
            commands_[number].time = time;
        }
        Finish("MFMT", path, number, [&](Item *item) {
            if (!item || item->directory)
                throw FTPException(kSessionFileNotAccessedOrUnsupported);
            item->time = time;
        });
    }
    FileTime GetFileTime(const std::string &path) override
    {
        FileTime time = 0;
        Run("MDTM", path, [&](Item *item) {
            if (!item || item->directory)
                throw FTPException(kSessionFileNotAccessed);
            time = item->time;
        });
        return time;
    }
    SharedListEntryList ListDirectory(const std::string &path) override
    {
        return List("LIST", path, listPrecision_);
    }
    SharedListEntryList ListDirectoryMlsd(const std::string &path) override
    {
        return List("MLSD", path, 0);
    }

private:
    struct Item
    {
        bool directory = false;
        std::string content;
        FileTime time = 0;
    };

    static std::string Parent(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        return slash == 0 ? "/" : path.substr(0, slash);
    }
    bool IsDirectory(const std::string &path) const
    {
        const auto found = items_.find(path);
        return found != items_.end() && found->second.directory;
    }
    // The direct children of a directory, in name order.
    template<typename Visit>
    void ForEachChild(const std::string &path, Visit &&visit) const
    {
        const std::string prefix = path == "/" ? "/" : path + "/";
        for (auto it = items_.upper_bound(prefix); it != items_.end(); ++it) {
            if (it->first.rfind(prefix, 0) != 0)
                break;
            if (it->first.find('/', prefix.size()) == std::string::npos)
                visit(it->first.substr(prefix.size()), it->second);
        }
    }
    bool HasChildren(const std::string &path) const
    {
        bool any = false;
        ForEachChild(path, [&](const std::string &, const Item &) { any = true; });
        return any;
    }

    void Jitter()
    {
        if (!jitter_)
            return;
        thread_local std::minstd_rand random(std::random_device{}());
        for (unsigned i = random() % 4; i != 0; --i)
            std::this_thread::yield();
    }

    uint64_t Begin(const std::string &verb, const std::string &path)
    {
        std::lock_guard lock(mutex_);
        commands_.push_back({verb, path, 0, ++events_, 0});
        return commands_.size() - 1;
    }
    template<typename Action>
    void Finish(const std::string &verb, const std::string &path, uint64_t number, Action &&action)
    {
        Jitter();
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            const auto failure = failures_.find(verb + " " + path);
            if (failure != failures_.end())
                throw FTPException(failure->second);
            const auto found = items_.find(path);
            action(found == items_.end() ? nullptr : &found->second);
            commands_[number].end = ++events_;
            const auto hookFound = hooks_.find(verb + " " + path);
            if (hookFound != hooks_.end()) {
                hook = std::move(hookFound->second);
                hooks_.erase(hookFound);
            }
        }
        if (hook)
            hook();
        Jitter();
    }

    template<typename Action>
    void Run(const std::string &verb, const std::string &path, Action &&action)
    {
        Finish(verb, path, Begin(verb, path), std::forward<Action>(action));
    }

    SharedListEntryList List(const std::string &verb, const std::string &path, int32_t precision)
    {
        auto entries = std::make_shared<ListEntryList>();
        Run(verb, path, [&](Item *item) {
            if (!item || !item->directory)
                throw FTPException(kSessionDirectoryNotAccessed);
            ForEachChild(path, [&](const std::string &name, const Item &child) {
                ListEntry entry;
                entry.name = name;
                entry.directory = child.directory;
                if (!child.directory) {
                    entry.size = child.content.size();
                    const FileTime unit = precision == 0   ? kFileTimeUnitsPerSecond
                                          : precision == 1 ? kFileTimeUnitsPerMinute
                                                           : kFileTimeUnitsPerMinute * 60 * 24;
                    entry.time = child.time / unit * unit;
                    entry.precision = precision;
                }
                entries->push_back(std::move(entry));
            });
        });
        return entries;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_; // full path -> item; "/" is the root
    std::map<std::string, SessionErrorCode> failures_;
    std::map<std::string, std::function<void()>> hooks_;
    std::vector<ServerCommand> commands_;
    uint64_t events_ = 0;
    FileTime clock_ = 0; // what STOR gives as the time of a new file
    int32_t listPrecision_ = 0;
    bool jitter_ = false;
};

// A connection source of slotCount connections whose tasks run against the server.
inline std::shared_ptr<FakeConnectionSource> MakeFakeSource(FakeServer &server, size_t slotCount)
{
    return std::make_shared<FakeConnectionSource>(slotCount, [&server](Task &task, size_t) {
        dynamic_cast<UploadTask &>(task).ExecuteOn(server);
    });
}

} // namespace mirsand::test
