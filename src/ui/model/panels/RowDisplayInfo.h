#pragma once

// What a panel tree paints for one row on one side, filled by TreeRowModel::GetRowDisplay.

#include "base/FileTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsand {

// Colours as 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;
inline constexpr ColorRef kRowTextBlack = 0x000000;
inline constexpr ColorRef kRowTextMissing = 0x777777;   // grey: the item is not on this side
inline constexpr ColorRef kRowTextCreate = 0x009900;    // green
inline constexpr ColorRef kRowTextUpload = 0xFF0000;    // blue
inline constexpr ColorRef kRowTextDelete = 0x0000BB;    // dark red
inline constexpr ColorRef kRowTextRuleError = 0x0000BB; // dark red

inline constexpr int kRowHeight = 19;
inline constexpr int kIndentPerLevel = 19;

enum class RowKind : int32_t
{
    Nothing = 0,
    Directory = 1,
    File = 2,
    RuleError = 3, // a file whose rename rule gives no usable name: the error text is drawn
};

// Which picture list the item icon indexes.
enum class RowImageList : int32_t
{
    None = 0,
    Folder = 1,    // 0 closed, 1 open
    FileIcons = 2, // indices handed out by the FileIconIndex of the caller
};

// Picture indices of a file's icon, by its name alone (nothing is opened). The windowed program
// implements it with the platform's icon theme; an index stays valid for the program's life.
class FileIconIndex
{
public:
    virtual ~FileIconIndex() = default;
    virtual int IconIndexOf(std::string_view fileName) = 0;
};

struct RowDisplayInfo
{
    RowKind kind = RowKind::Nothing;
    int indent = 0;    // pixels before the expander
    int expander = -1; // -1 none, 0 collapsed with something to show, 1 expanded, 2 nothing
    int syncIcon = -1; // 0..6: full, full inherited, merge, merge inherited, no-sync,
                       // no-sync inherited, excluded by a file rule
    int itemIcon = -1; // folder: 0 closed, 1 open; file: an index of the FileIconIndex
    RowImageList imageList = RowImageList::None;
    int accessMarker = -1; // 0 cannot be entered, 1 something below cannot be entered,
                           // 2 not listed yet
    int ruleMarker = -1;   // 0 this file has a rename-rule error, 1 one lies below
    ColorRef textColor = kRowTextBlack;
    std::string name;           // as the side has it: local names are the file system's bytes
    uint64_t size = UINT64_MAX; // all ones: none
    FileTime fileTime = 0;      // 0: none
    std::string errorText;      // drawn in place of the name for RowKind::RuleError
};

// A name as one line of valid text for drawing: bytes that are not UTF-8 become U+FFFD, and
// control characters (a line break in a name, a tab) become their visible control pictures
// (U+2400 + the code), so a row never breaks or hides part of a name. The name itself is never
// changed.
std::string DisplayLineOfName(std::string_view name);

} // namespace mirsand
