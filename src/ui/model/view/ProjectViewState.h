#pragma once

// What the project view keeps between runs and shows when a load fails, without a window: the
// two panel values of the program's settings key, the server panel's message for a failed
// server load, and the warning about sync settings that match nothing.

#include "engine/compare/UnmatchedSyncPaths.h"
#include "engine/settings/RegistryKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirsand {

// "PanelLayout": 0 local panel left, 1 server panel left. "PanelSplitPos": the splitter bar's
// place as a proportion of the usable width, 0..10000.
inline constexpr const char *kPanelLayoutValue = "PanelLayout";
inline constexpr const char *kPanelSplitPosValue = "PanelSplitPos";
inline constexpr uint32_t kDefaultPanelSplitPos = 5000;
inline constexpr uint32_t kMaxPanelSplitPos = 10000;

// Missing, of another type or out of range: 0 and 5000.
uint32_t ReadPanelLayout(const RegistryKey &key);
uint32_t ReadPanelSplitPos(const RegistryKey &key);
// Writing has no failure the view could act on; the store's answer is dropped.
void WritePanelLayout(const RegistryKey &key, uint32_t layout);
void WritePanelSplitPos(const RegistryKey &key, uint32_t position);

// Said once per opened server when its names, read as Windows-1252, look like UTF-8.
namespace ServerNamesText {
inline constexpr const char *kCaption = "Warning";
inline constexpr const char *kLookUtf8 =
    "The names on the FTP server look like UTF-8, but the project reads them as Windows-1252. "
    "Choose UTF-8 as the start encoding in the FTP server settings.";
} // namespace ServerNamesText

// The server panel's message page after a failed server load.
struct ServerLoadMessage
{
    std::string caption;          // the task error's text
    // The error's detail (a path, or the unknown code) and the cause (the server's reply or the
    // TLS library's reason), each on a line of its own when there are both; shown as by
    // MessageText.
    std::string subCaption;
    bool timeZoneButtons = false; // "Define Time Zone" and "Set Time Zone to GMT+00:00"

    bool operator==(const ServerLoadMessage &) const = default;
};

// A code the task error table lacks never ends the program: it shows as the internal error
// with the code as sub-caption. Task error 31 (the zone could not be found) offers the two
// time-zone buttons instead of the reload button.
ServerLoadMessage DescribeServerLoadError(uint32_t taskCode, const std::string &detail,
                                          const std::string &cause = {});

// The local panel's sub-caption after a failed local load: the path, and the system's words
// (the cause) on a line of their own when there are any; shown as by MessageText.
std::string LocalLoadFailureText(const std::string &path, const std::string &cause);

namespace UnmatchedSyncPathText {
inline constexpr const char *kCaption = "Warning";
inline constexpr const char *kIntroduction =
    "These sync settings match nothing on the local site or on the FTP server, so they apply "
    "to nothing (names are compared with their letter case):";
inline constexpr const char *kDirectory = "Directory: ";
inline constexpr const char *kFile = "File: ";
} // namespace UnmatchedSyncPathText

// The warning box's text: the introduction, then one line per path; empty for no path.
std::string UnmatchedSyncPathsText(const std::vector<UnmatchedSyncPath> &paths);

// Said once when a local load finds the project file itself in the local tree.
namespace ProjectFileText {
inline constexpr const char *kCaption = "Information";
inline constexpr const char *kLeftOut =
    "The project file \"%s\" lies in the local directory. It holds the FTP server's login, so "
    "it is never uploaded, and a file of its name on the FTP server is left as it is.";
} // namespace ProjectFileText

// The box's text with the project file's path (shown as by MessageText).
std::string ProjectFileLeftOutText(const std::string &projectFilePath);

} // namespace mirsand
