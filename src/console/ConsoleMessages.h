#pragma once

// Every line the list and update runs print of their own (task errors come from the task
// error table, local load failures carry their message). "%s" stands for an inserted text.
//
// The window says several of these too. Where the words are the same they are written once
// (engine/project/ProjectTexts.h) and stand here by name. The others are two texts on purpose:
// scripts read these lines as they always were ("FTP-server", no full stop after kNoChanges,
// "cannot be open" in kNewerVersion), and the remedies they name are the project file's
// settings (kServerClockOff, kServerNamesLookUtf8, kProjectFileLeftOut); the window's boxes
// speak in sentences, say "FTP server" and name its dialogs (ItemCommandText::kNoChanges and
// kServerClockOff, ServerNamesText::kLookUtf8, ProjectFileText::kLeftOut, the main frame's box
// for a file of a newer version).

#include "engine/project/ProjectTexts.h"

namespace mirsand::console_messages {

inline constexpr const char *kParserError = ProjectText::kParserError;
inline constexpr const char *kFileReadError = ProjectText::kFileReadError;
inline constexpr const char *kNewerVersion =
    "The project file was created in a newer version (%s) of the program and cannot be open";
inline constexpr const char *kLocalRootNotDefined = ProjectText::kLocalRootNotDefined;
inline constexpr const char *kLoadingLocal = "Loading local directories...";
inline constexpr const char *kHostNotDefined = ProjectText::kHostNotDefined;
// In its place when the project names the server by an IPv6 address.
inline constexpr const char *kHostIsIpv6 = ProjectText::kHostIsIpv6;
inline constexpr const char *kLoadingServer = "Loading FTP directories...";
inline constexpr const char *kNoChanges = "There are no changes for uploading";
inline constexpr const char *kUpdateCompleted = "Update completed";
inline constexpr const char *kDeletingDirectory = "Deleting directory: %s";
inline constexpr const char *kDeletingFile = "Deleting file: %s";
inline constexpr const char *kCreatingDirectory = "Creating directory: %s";
inline constexpr const char *kUploadingFile = "Uploading file: %s";
// A local item whose server namesake is never written through or over: nothing is sent for it.
inline constexpr const char *kLinkConflict = "Conflict with a link on the FTP-server: %s";
inline constexpr const char *kUnknownTypeConflict =
    "Conflict with an item of unknown type on the FTP-server: %s";
// A server item the update was to delete, left in place: its local counterpart appeared on the
// local disk after the local tree was read.
inline constexpr const char *kLocalItemConflict =
    "Conflict with a local item that appeared after loading, kept on the FTP-server: %s";

// A local file whose rename rule gives no usable name: its local path and the new name. Said by
// every run (also a quiet one) before anything else it plans; an update then changes nothing.
inline constexpr const char *kRuleErrorEmptyName = "Rename rule error: %s: the new name is empty";
inline constexpr const char *kRuleErrorUnusableName =
    "Rename rule error: %s: the new name \"%s\" is not a file name (it cannot hold a folder, "
    "\"/\" or \"\\\", nor be \".\" or \"..\")";
inline constexpr const char *kRuleErrorDuplicateName =
    "Rename rule error: %s: the new name \"%s\" is also the new name of another file in its "
    "directory";
inline constexpr const char *kRuleErrorDirectoryName =
    "Rename rule error: %s: the new name \"%s\" is the name of a local directory beside it";
inline constexpr const char *kRuleErrorsStopUpdate =
    "Nothing is changed on the FTP-server while a rename rule gives a file no usable name: mend "
    "the rules in project file %s";

// Warnings on standard error: the run goes on as the file's rules say.
// An upload found the server's times off (its clock is off, or MDTM answers on its local
// clock): the found minutes, the correction that undoes them, the project file.
inline constexpr const char *kServerClockOff =
    "The FTP-server reports file times %d minutes off the moment they were stored (its clock is "
    "off, or its MDTM answers are not in UTC); this run reads them with that difference. Set "
    "\"timeCorrection\" to %d, or \"copyFileTime\" to 1, in project file %s";
// With copied file times, a file dated before 1970 (no FTP server sets such a time).
inline constexpr const char *kTimeNotCopied =
    "The time of %s is before 1970 and was not set on the FTP-server: it keeps the time of the "
    "upload, and later runs compare it by size";
inline constexpr const char *kConnectionsLowered =
    "The FTP-server refused a further connection (%s): the run goes on with %u connection(s)";
inline constexpr const char *kServerNamesLookUtf8 =
    "The names on the FTP-server look like UTF-8, but the project reads them as Windows-1252: "
    "set \"encoding\" to \"utf-8\" in the project file";
// The project file lies in the local directory: it holds the login, so it is never uploaded.
inline constexpr const char *kProjectFileLeftOut =
    "Project file %s lies in the local directory: it is never uploaded (it holds the login), and "
    "a file of its name on the FTP-server is left as it is";
inline constexpr const char *kUnknownSetting = "Project file %s: unknown setting \"%s\"";
inline constexpr const char *kUnknownSettingValue =
    "Project file %s: unknown value \"%s\" of setting \"%s\", using \"%s\"";
// A Dir or File path that names nothing in either tree: its mode applies to nothing.
inline constexpr const char *kUnmatchedDirectoryMode =
    "Project file %s: sync setting for directory \"%s\" matches nothing locally or on the "
    "FTP-server";
inline constexpr const char *kUnmatchedFileMode =
    "Project file %s: sync setting for file \"%s\" matches nothing locally or on the FTP-server";

} // namespace mirsand::console_messages
