/*
 * Reads and writes the two panel values in the settings key, clamping each to its allowed values.
 * It also builds the texts the project view shows after a failed load, for unmatched sync paths,
 * and for the project file found in the local tree. Each function is stateless, and paths and
 * causes pass through MessageText.
 */
#include "ui/model/view/ProjectViewState.h"

#include "base/TextHelpers.h"
#include "engine/tasks/TaskErrorTable.h"
#include "ui/model/controls/DisplayTexts.h"

#include <stdexcept>

namespace mirsand {

uint32_t ReadPanelLayout(const RegistryKey &key)
{
    const uint32_t layout = key.ReadDword(kPanelLayoutValue, 0);
    // Any stored value other than 1, such as 2 or the missing-value default 0, reads as 0.
    return layout == 1 ? 1 : 0;
}

uint32_t ReadPanelSplitPos(const RegistryKey &key)
{
    const uint32_t position = key.ReadDword(kPanelSplitPosValue, kDefaultPanelSplitPos);
    // Example: a stored 12000 reads as 5000, and 10000 reads as 10000.
    return position <= kMaxPanelSplitPos ? position : kDefaultPanelSplitPos;
}

void WritePanelLayout(const RegistryKey &key, uint32_t layout)
{
    // Writing applies the same limits as reading, so a written value reads back unchanged.
    key.WriteDword(kPanelLayoutValue, layout == 1 ? 1 : 0);
}

void WritePanelSplitPos(const RegistryKey &key, uint32_t position)
{
    key.WriteDword(kPanelSplitPosValue,
                   position <= kMaxPanelSplitPos ? position : kDefaultPanelSplitPos);
}

ServerLoadMessage DescribeServerLoadError(uint32_t taskCode, const std::string &detail,
                                          const std::string &cause)
{
    ServerLoadMessage message;
    // An out_of_range thrown by either call replaces both fields: the internal error's text
    // becomes the caption and the numeric code the sub-caption, and the detail is dropped.
    try {
        message.caption = LookupTaskError(taskCode);
        message.subCaption = MessageText(detail);
    } catch (const std::out_of_range &) {
        message.caption = LookupTaskError(kTaskErrorInternal);
        message.subCaption = std::to_string(taskCode);
    }
    // The newline goes in only when the sub-caption already has text. Example: an empty detail
    // with a cause gives just the cause's text.
    if (!cause.empty()) {
        if (!message.subCaption.empty())
            message.subCaption += '\n';
        message.subCaption += MessageText(cause);
    }
    message.timeZoneButtons = taskCode == kTaskErrorTimeZoneNotDetected;
    return message;
}

std::string LocalLoadFailureText(const std::string &path, const std::string &cause)
{
    std::string text = MessageText(path);
    if (!cause.empty()) {
        if (!text.empty())
            text += '\n';
        text += MessageText(cause);
    }
    return text;
}

std::string UnmatchedSyncPathsText(const std::vector<UnmatchedSyncPath> &paths)
{
    namespace T = UnmatchedSyncPathText;
    // An empty list gives an empty string, not the introduction alone.
    if (paths.empty())
        return {};
    std::string text = T::kIntroduction;
    for (const UnmatchedSyncPath &entry : paths) {
        text += '\n';
        text += entry.directory ? T::kDirectory : T::kFile;
        text += entry.path;
    }
    return text;
}

std::string ProjectFileLeftOutText(const std::string &projectFilePath)
{
    return FormatString(ProjectFileText::kLeftOut, MessageText(projectFilePath).c_str());
}

} // namespace mirsand
