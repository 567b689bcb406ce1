#pragma once

// The pattern language in which directory listing formats are written, and its interpreter.
//
// A grammar is a handful of numbered rules; a rule is a string of one-character opcodes with
// alternatives separated by "^". A line is matched against rule 0 of each grammar of a set in
// turn, and the first grammar that succeeds gives the fields of the line. The opcodes:
//
//   " "   one or more blanks or tabs          "/x"  the character x, letters in any case
//   "0-9" rule n of the same grammar          ">x"  past the next x (exact byte)
//   "_"   a word up to the next blank/tab     "N"   the name: the rest of the line
//   "L"   size (1-19 digits)                  "T"   Unix seconds (up to 9999-12-31)
//   "D"   day 1-31      "W" month 1-12        "M"   month name (jan..dec)
//   "Y"   year (2-4 digits, 00-49 -> 20xx, 50-99 -> 19xx, then 1601..9999)
//   "h"   hour 0-23     "m" minute 0-59       "s"   second 0-59
//   "t"   am/pm         "Q" MLSD timestamp YYYYMMDDhhmmss[.ffffff]
//   "f" "d" "l" "p" "c"  set the file, directory, link, parent or current-directory mark
//   "o"   set the mark of an entry of another type (a FIFO, a socket, a device)
//
// The interpreter keeps no state between calls and the grammars never change, so any number of
// threads match lines at once.

#include "base/FileTime.h"
#include "ftp/ListEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

struct ListingGrammar
{
    // Rule 0 is where a line starts; rules 1 to 9 are reached by their digit.
    std::vector<std::string> rules;
    // In this format a link's name is followed by " -> " and its target ("ls -l" output), so the
    // name of an entry marked as a link ends before the first " -> ". Other entries, and formats
    // that list the name alone, keep every byte: a file may well be called "a -> b".
    bool linkNameCarriesTarget = false;
};

using ListingGrammarSet = std::vector<ListingGrammar>;

// The fields captured from one line.
struct ListParseResult
{
    bool f = false; // file
    bool d = false; // directory
    bool l = false; // symbolic link
    bool p = false; // parent directory entry
    bool c = false; // current directory entry
    bool o = false; // an entry of a type that is none of the above
    std::string name;
    uint64_t size = kUnknownSize;
    FileTime fileTime = 0;
    int32_t day = -1;
    int32_t month = -1;
    int32_t year = -1;
    int32_t hour = -1;
    int32_t minute = -1;
    int32_t second = -1;
    int32_t milliseconds = -1;
    int32_t amPm = 0; // 1 am, 2 pm

    bool operator==(const ListParseResult &) const = default;
};

// The last second a four-digit year writes (9999-12-31 23:59:59) in Unix seconds: the latest time
// a listing may give, as the first year a file time holds is the earliest.
inline constexpr uint64_t kLastListedUnixSecond = 253402300799ull;

// A rule reference that would reach this depth fails, so at most 31 references nest.
inline constexpr int kMaxListingRuleDepth = 32;

// Matches a line against each grammar of the set in order; the first whose rule 0 succeeds
// gives the result (the line need not be consumed to its end). None: no result.
std::optional<ListParseResult> MatchListingLine(const ListingGrammarSet &grammars,
                                                std::string_view line);

// Matches one rule of a grammar at the cursor. On success the cursor and the result are
// updated; on failure both are left as they were.
bool MatchListingRule(int depth, std::string_view line, size_t &cursor,
                      const ListingGrammar &grammar, int ruleNumber, ListParseResult &result);

// The name of a link entry in a format that appends the target: the text before the first
// " -> ", or the whole text when there is none.
std::string CutLinkTarget(std::string_view name);

} // namespace mirsand
