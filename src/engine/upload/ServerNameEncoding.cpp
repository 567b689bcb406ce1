#include "engine/upload/ServerNameEncoding.h"

#include "engine/common/PathHelpers.h"
#include "engine/compare/ModelNode.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>

namespace mirsand {

namespace {

// The session's own rule for the names it sends: in UTF-8 a name goes byte for byte (a local
// name that is not valid UTF-8 included); Windows-1252 must give back exactly the same name.
bool Fits(const std::string &text, TextEncoding encoding)
{
    return encoding != kEncodingAnsi || ToWide(ToMultiByte(text, encoding), encoding) == text;
}

bool TakesPart(const PlanItem &item)
{
    return item.included && !item.skip;
}

void CheckItem(const PlanItem &item, const std::string &serverRoot, TextEncoding encoding)
{
    if (!TakesPart(item) || !item.modelNode)
        return;
    const std::string path = JoinServerPath(serverRoot, ServerPathOfModelNode(*item.modelNode));
    if (Fits(path, encoding))
        return;
    TaskFTPException error(kTaskErrorFileNameNotAllowed, path);
    error.cause = FormatString("the names on the FTP-server are written in %s, which cannot hold "
                               "this name",
                               EncodingName(encoding));
    throw error;
}

void CheckDirectory(const DirectoryPlanItem &directory, const std::string &serverRoot,
                    TextEncoding encoding)
{
    for (const std::shared_ptr<DirectoryPlanItem> &subdirectory : directory.subdirectories) {
        CheckItem(*subdirectory, serverRoot, encoding);
        CheckDirectory(*subdirectory, serverRoot, encoding);
    }
    for (const std::shared_ptr<FilePlanItem> &file : directory.files)
        CheckItem(*file, serverRoot, encoding);
}

bool LooksUtf8(const std::string &name)
{
    const std::string bytes = ToMultiByte(name, kEncodingAnsi);
    const bool beyondAscii = std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && IsValidUtf8(bytes);
}

} // namespace

const char *EncodingName(TextEncoding encoding)
{
    return encoding == kEncodingUtf8 ? "UTF-8" : "Windows-1252";
}

TextEncoding PoolNameEncoding(FTPSessionPool &pool)
{
    const std::unique_ptr<FTPConnection> connection = pool.AcquireAfterClosing();
    // Called between jobs, when nothing holds a session.
    if (!connection)
        throw TaskFTPException(kTaskErrorInternal);
    try {
        return connection->NameEncoding();
    } catch (const FTPException &failure) {
        throw TaskFTPException::FromSessionError(failure, {}, {});
    }
}

void CheckPlanNames(const DirectoryPlanItem &plan, const std::string &serverRoot,
                    TextEncoding encoding)
{
    // The root of the plan exists on the server and is never sent as a name of its own, but
    // every path below it begins with it.
    CheckItem(plan, serverRoot, encoding);
    CheckDirectory(plan, serverRoot, encoding);
}

bool ServerNamesLookUtf8(const ServerDirectoryNode &root)
{
    for (const std::shared_ptr<ServerFileNode> &file : root.files) {
        if (LooksUtf8(file->name))
            return true;
    }
    for (const std::shared_ptr<ServerDirectoryNode> &subdirectory : root.subdirectories) {
        if (LooksUtf8(subdirectory->name) || ServerNamesLookUtf8(*subdirectory))
            return true;
    }
    return false;
}

} // namespace mirsand
