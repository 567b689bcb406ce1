/*
 * Tells, after names were sent, whether the server kept them. A name is suspect when it holds
 * control characters or blanks that reach either end, which is what ServerMayChangeName looks for.
 * HoldsNameServerMayChange says whether a directory's finished creations and uploads include such
 * a name. CheckStoredNames looks for those names in the directory's server listings and throws a
 * failure whose cause quotes a listed name that looks like the sent one after such changes.
 */
#include "engine/upload/StoredNames.h"

#include "engine/compare/ModelNode.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/upload/UploadTasks.h"

#include <unordered_set>

namespace mirsand {

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Example: in "a  b " the blank at 4 reaches the end, so it may be changed; the blanks at 1 and 2
// sit between letters, so they may not.
bool MayBeChanged(std::string_view name, size_t at)
{
    const auto c = static_cast<unsigned char>(name[at]);
    if (IsControl(c))
        return true;
    if (!IsBlank(c))
        return false;
    // A blank in a run that reaches either end of the name.
    size_t start = at;
    while (start > 0 && IsBlank(static_cast<unsigned char>(name[start - 1])))
        --start;
    size_t end = at;
    while (end + 1 < name.size() && IsBlank(static_cast<unsigned char>(name[end + 1])))
        ++end;
    return start == 0 || end + 1 == name.size();
}

// Whether listed is what a server made of sent: each character it may change replaced by one
// other character, or the blanks at the ends dropped.
bool LooksStoredAs(std::string_view sent, std::string_view listed)
{
    // An identical listing shows no change, so it is never quoted as the stored form.
    if (sent == listed)
        return false;
    // Same length: every differing byte must sit where MayBeChanged allows. For example, "a\tb"
    // listed as "a_b" matches, because the tab is a control character.
    if (sent.size() == listed.size()) {
        for (size_t i = 0; i < sent.size(); ++i) {
            if (sent[i] != listed[i] && !MayBeChanged(sent, i))
                return false;
        }
        return true;
    }
    // Other lengths: only blanks dropped from both ends are recognised, so " a " listed as "a"
    // matches; a control character removed or added does not.
    size_t first = 0;
    size_t last = sent.size();
    while (first < last && IsBlank(static_cast<unsigned char>(sent[first])))
        ++first;
    while (last > first && IsBlank(static_cast<unsigned char>(sent[last - 1])))
        --last;
    return sent.substr(first, last - first) == listed;
}

bool TakesPart(const PlanItem &item)
{
    return item.included && !item.skip;
}

// Only finished Create actions count, and Upload only for files, since those are what sent a name.
// item.modelNode must not be null here.
bool IsDoneSending(const PlanItem &item)
{
    const ModelAction action = item.modelNode->action;
    return TakesPart(item) && item.state.load() == PlanItemState::Done &&
           (action == ModelAction::Create ||
            (!item.IsDirectory() && action == ModelAction::Upload));
}

} // namespace

bool ServerMayChangeName(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        if (MayBeChanged(name, i))
            return true;
    }
    return false;
}

// Looks only at the directory's direct children, not at deeper levels.
bool HoldsNameServerMayChange(const DirectoryPlanItem &directory)
{
    for (const auto &file : directory.files) {
        if (IsDoneSending(*file) && ServerMayChangeName(file->modelNode->serverName))
            return true;
    }
    for (const auto &subdirectory : directory.subdirectories) {
        if (IsDoneSending(*subdirectory) &&
            ServerMayChangeName(subdirectory->modelNode->serverName))
            return true;
    }
    return false;
}

TaskFTPException NameNotStoredFailure(const std::string &serverPath, std::string_view sentName,
                                      const std::vector<std::string> &listedNames)
{
    TaskFTPException failure(kTaskErrorFileNameNotAllowed, serverPath);
    failure.cause = "the FTP-server did not store it under this name";
    // The first listed name that passes LooksStoredAs is quoted; when none does, the general cause
    // stays.
    for (const std::string &listed : listedNames) {
        if (LooksStoredAs(sentName, listed)) {
            failure.cause = "the FTP-server stored it as \"" + listed + "\"";
            break;
        }
    }
    return failure;
}

// Only direct children are checked, and the first name missing from the listing throws, so later
// ones are not examined.
void CheckStoredNames(const DirectoryPlanItem &directory, const std::string &serverRoot)
{
    const DirectoryPlanItem::ServerListings &listings = directory.serverListings;
    // Files and subdirectories are looked up in separate sets, so a file does not count as stored
    // because a directory of its name was listed; listed keeps both kinds for the quoted guess.
    std::unordered_set<std::string> files;
    std::unordered_set<std::string> subdirectories;
    std::vector<std::string> listed;
    for (const auto &file : listings.files) {
        files.insert(file->name);
        listed.push_back(file->name);
    }
    for (const auto &subdirectory : listings.directories) {
        subdirectories.insert(subdirectory->name);
        listed.push_back(subdirectory->name);
    }
    const auto check = [&](const PlanItem &item, const std::unordered_set<std::string> &names) {
        const std::string &name = item.modelNode->serverName;
        // Names the server would keep as sent are skipped, so an ordinary name missing from the
        // listing throws nothing here.
        if (IsDoneSending(item) && ServerMayChangeName(name) && names.count(name) == 0)
            throw NameNotStoredFailure(ServerPathOfPlanItem(serverRoot, item), name, listed);
    };
    for (const auto &subdirectory : directory.subdirectories)
        check(*subdirectory, subdirectories);
    for (const auto &file : directory.files)
        check(*file, files);
}

} // namespace mirsand
