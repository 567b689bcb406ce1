#pragma once

// What the tests hold the upload job's order against: the ordering rules, checked on the start
// and end of every command a run sent; and, for one connection, the order of the plain
// procedure that walks the whole plan again after every finished task.

#include "engine/compare/ModelNode.h"
#include "engine/compare/UploadPlan.h"
#include "engine/upload/FakeServer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirsand::test {

inline bool IsBelow(const std::string &path, const std::string &directory)
{
    return path.size() > directory.size() + 1 && path.rfind(directory + "/", 0) == 0;
}

inline std::string ParentOf(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

// Every broken rule, as text: no creation or upload before the last deletion has ended; a
// directory removed only after everything below it ended; nothing inside a new directory before
// its MKD ended; a directory listed again only after every task on its items ended.
inline std::vector<std::string> OrderingViolations(const std::vector<ServerCommand> &commands)
{
    std::vector<std::string> violations;
    const auto is = [](const ServerCommand &command, std::initializer_list<const char *> verbs) {
        return std::any_of(verbs.begin(), verbs.end(),
                           [&](const char *verb) { return command.verb == verb; });
    };
    const auto describe = [](const ServerCommand &command) {
        return command.verb + " " + command.path;
    };
    uint64_t lastDeletionEnd = 0;
    for (const ServerCommand &command : commands) {
        if (is(command, {"DELE", "RMD"}))
            lastDeletionEnd = std::max(lastDeletionEnd, command.end);
    }
    for (const ServerCommand &command : commands) {
        if (is(command, {"MKD", "STOR"}) && command.begin < lastDeletionEnd)
            violations.push_back(describe(command) + " began before the last deletion ended");
        for (const ServerCommand &other : commands) {
            if (is(command, {"RMD"}) && IsBelow(other.path, command.path) &&
                other.end > command.begin)
                violations.push_back(describe(command) + " began before " + describe(other) +
                                     " ended");
            if (is(command, {"MKD"}) && IsBelow(other.path, command.path) &&
                other.begin < command.end)
                violations.push_back(describe(other) + " began before " + describe(command) +
                                     " ended");
            if (is(command, {"MLSD", "LIST"}) &&
                is(other, {"DELE", "RMD", "MKD", "STOR", "MFMT"}) &&
                ParentOf(other.path) == command.path && other.end > command.begin)
                violations.push_back(describe(command) + " began before " + describe(other) +
                                     " ended");
        }
    }
    return violations;
}

// A server tree as sorted lines: "a/" for a directory, "a/f 5" for a file of 5 bytes; with
// times, "a/f 5 13300000000", its effective time in whole seconds added.
inline std::vector<std::string> DescribeServerTree(const ServerDirectoryNode &directory,
                                                   bool withTimes = false,
                                                   const std::string &prefix = "")
{
    std::vector<std::string> lines;
    for (const auto &file : directory.files) {
        std::string line = prefix + file->name + " " + std::to_string(file->size);
        if (withTimes)
            line += " " + std::to_string(file->effectiveTime / kFileTimeUnitsPerSecond);
        lines.push_back(std::move(line));
    }
    for (const auto &child : directory.subdirectories) {
        lines.push_back(prefix + child->name + "/");
        for (std::string &line : DescribeServerTree(*child, withTimes, prefix + child->name + "/"))
            lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What the fake server holds below "/site", in the same form.
inline std::vector<std::string> DescribeServer(const FakeServer &server)
{
    std::vector<std::string> lines;
    for (const FakeServer::Entry &entry : server.Entries("/site"))
        lines.push_back(entry.directory ? entry.path + "/"
                                        : entry.path + " " + std::to_string(entry.content.size()));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The commands one connection sends for a plan when every finished task is followed by a walk
// over the whole plan: deletions first (each directory after everything below it), then
// creations and uploads (a directory before its contents, a new directory entered once made,
// a new directory that takes no part never entered), and in the windowed program a listing of
// each directory once its counted child tasks have all finished. Nothing fails.
class WalkingReference
{
public:
    WalkingReference(bool windowed, bool copyFileTimes)
        : windowed_(windowed)
        , copyFileTimes_(copyFileTimes)
    {}

    std::vector<std::string> Commands(const std::shared_ptr<DirectoryPlanItem> &root)
    {
        if (windowed_)
            CountChildTasks(*root);
        Pass(*root);
        while (!queue_.empty()) {
            const auto [kind, item] = queue_.front();
            queue_.pop_front();
            Execute(kind, *item);
            Pass(*root);
        }
        return lines_;
    }

private:
    enum class Kind
    {
        Remove,
        Delete,
        Make,
        Upload,
        List,
    };

    static bool TakesPart(const PlanItem &item) { return item.included && !item.skip; }
    static ModelAction Action(const PlanItem &item) { return item.modelNode->action; }
    static std::string PathOf(const PlanItem &item)
    {
        const std::string relative = ServerPathOfModelNode(*item.modelNode);
        return relative.empty() ? "/site" : "/site/" + relative;
    }

    void Push(Kind kind, const PlanItem &item)
    {
        state_[&item] = 1;
        queue_.emplace_back(kind, &item);
    }

    void Execute(Kind kind, const PlanItem &item)
    {
        static const char *const verbs[] = {"RMD", "DELE", "MKD", "STOR", "MLSD"};
        lines_.push_back(std::string(verbs[static_cast<int>(kind)]) + " " + PathOf(item));
        if (kind == Kind::Upload && copyFileTimes_)
            lines_.push_back("MFMT " + PathOf(item));
        if (kind == Kind::List)
            return;
        state_[&item] = 2;
        const auto parent = item.parent.lock();
        if (parent && count_[parent.get()] != 0)
            ++finished_[parent.get()];
    }

    void Pass(const DirectoryPlanItem &root)
    {
        if (!DeletePass(root))
            CreatePass(root);
    }

    bool DeletePass(const DirectoryPlanItem &directory)
    {
        bool pending = false;
        for (const auto &child : directory.subdirectories) {
            if (DeletePass(*child)) {
                pending = true;
                continue;
            }
            if (TakesPart(*child) && Action(*child) == ModelAction::Delete) {
                if (state_[child.get()] != 2)
                    pending = true;
                if (state_[child.get()] == 0)
                    Push(Kind::Remove, *child);
            }
        }
        for (const auto &file : directory.files) {
            if (TakesPart(*file) && Action(*file) == ModelAction::Delete) {
                if (state_[file.get()] != 2)
                    pending = true;
                if (state_[file.get()] == 0)
                    Push(Kind::Delete, *file);
            }
        }
        QueueCompletion(directory);
        return pending;
    }

    void CreatePass(const DirectoryPlanItem &directory)
    {
        for (const auto &child : directory.subdirectories) {
            const bool made = Action(*child) == ModelAction::Create;
            if (made && TakesPart(*child) && state_[child.get()] == 0)
                Push(Kind::Make, *child);
            if (!made || (TakesPart(*child) && state_[child.get()] == 2))
                CreatePass(*child);
        }
        for (const auto &file : directory.files) {
            const ModelAction action = Action(*file);
            if (TakesPart(*file) &&
                (action == ModelAction::Create || action == ModelAction::Upload) &&
                state_[file.get()] == 0)
                Push(Kind::Upload, *file);
        }
        QueueCompletion(directory);
    }

    void QueueCompletion(const DirectoryPlanItem &directory)
    {
        const int count = count_[&directory];
        if (count != 0 && !completed_.count(&directory) && finished_[&directory] == count) {
            completed_.insert(&directory);
            queue_.emplace_back(Kind::List, &directory);
        }
    }

    void CountChildTasks(const DirectoryPlanItem &directory)
    {
        const bool removed = TakesPart(directory) && Action(directory) == ModelAction::Delete &&
                             !directory.parent.expired();
        if (!removed) {
            for (const auto &child : directory.subdirectories)
                count_[&directory] += TakesPart(*child) && Action(*child) != ModelAction::Upload;
            for (const auto &file : directory.files)
                count_[&directory] += TakesPart(*file);
        }
        for (const auto &child : directory.subdirectories)
            CountChildTasks(*child);
    }

    bool windowed_;
    bool copyFileTimes_;
    std::deque<std::pair<Kind, const PlanItem *>> queue_;
    std::map<const PlanItem *, int> state_;
    std::map<const PlanItem *, int> count_;
    std::map<const PlanItem *, int> finished_;
    std::set<const PlanItem *> completed_;
    std::vector<std::string> lines_;
};

} // namespace mirsand::test
