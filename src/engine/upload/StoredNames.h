#pragma once

// Some servers store a file or make a directory under another name than the one sent, and
// still answer that all went well: pure-ftpd writes "_one.txt" for " one.txt", "two.txt_" for
// "two.txt " and "tab_name" for a name holding a tab. The run must not end done then, since the
// server never equals the local tree (and every later run sends the item again, over another
// item of the new name). Only such names are looked for after the upload: the directory they
// went into is listed once. Ordinary names pay nothing.

#include "engine/compare/UploadPlan.h"
#include "engine/tasks/TaskException.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

// Whether a server may store this name under another: a blank at either end, or a control
// character anywhere.
bool ServerMayChangeName(std::string_view name);

// Whether the directory item holds an item of the run, done, with such a name: a file uploaded
// or a directory made.
bool HoldsNameServerMayChange(const DirectoryPlanItem &directory);

// The failure of a name the server did not store as sent: "File name not allowed: <server path>,
// the FTP-server stored it as "<name>"" when a listed name looks like the one sent (its blanks or
// control characters replaced or dropped), else "..., the FTP-server did not store it under this
// name". listedNames: the directory's entries after the upload.
TaskFTPException NameNotStoredFailure(const std::string &serverPath, std::string_view sentName,
                                      const std::vector<std::string> &listedNames);

// Checks the directory item's fresh listing (its serverListings) against the files it uploaded
// and the directories it made whose names the server may change: throws NameNotStoredFailure for
// the first that is missing. (An ordinary name missing is another client's doing: the final
// check of the windowed program tells that.)
void CheckStoredNames(const DirectoryPlanItem &directory, const std::string &serverRoot);

} // namespace mirsand
