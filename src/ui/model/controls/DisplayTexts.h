#pragma once

// Texts of the panels, the review window, the status bar and the server dialogs: file times in
// the user's date and time formats, sizes with digit groups, minute offsets.

#include "base/FileTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirsand {

// A date picture (d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy, 'quoted text') applied to
// calendar fields, in English whatever the process locale. Letters that are not date
// letters are copied as they stand.
std::string FormatDatePicture(std::string_view picture, const CalendarTime &time);
// A time picture (h, hh, H, HH, m, mm, s, ss, t, tt, 'quoted text'); t and tt are the
// English A/P and AM/PM markers, never a time zone.
std::string FormatTimePicture(std::string_view picture, const CalendarTime &time);

// A file time (UTC) as a local date or time in the DateFormats or TimeFormats row of that id;
// an id that no row has formats with the table's first row. A time past the last one the
// calendar can name (the top bit set) gives an empty text.
std::string FormatLocalDate(FileTime time, uint32_t dateFormatId);
std::string FormatLocalTime(FileTime time, uint32_t timeFormatId);

// Digits with a blank before every group of three counted from the right: "1 234 567".
std::string FormatGroupedNumber(uint64_t number);

// Width in pixels of a text in the font the caller paints with.
using TextWidthFunction = std::function<int(std::string_view text)>;

// The grouped size when it fits availableWidth, else the size in mebibytes rounded to the
// nearest (a half up) followed by " mb"; the shorter text is not measured.
std::string FormatSizeText(uint64_t size, const TextWidthFunction &textWidth, int availableWidth);

// Whole minutes of a minus whole minutes of b, clamped to the zones, -720..840.
int FileTimeDiffMinutes(FileTime a, FileTime b);

// A text from the server or the disk as it may stand in a message box or on a panel's message
// page: each control character (C0, DEL, C1) and each byte that is not part of valid UTF-8
// becomes "?", as the console prints it, so a name or a reply can neither break the line nor
// hide part of it.
std::string MessageText(std::string_view text);

// "GMT+05:30" and "+05:30"; zero is "+".
std::string FormatGmtOffset(int minutes);
std::string FormatOffset(int minutes);

} // namespace mirsand
