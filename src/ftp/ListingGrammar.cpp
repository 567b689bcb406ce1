#include "ftp/ListingGrammar.h"

#include "ftp/ListingGrammars.h"

#include <unordered_set>
#include <utility>

namespace mirsand {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads minDigits..maxDigits decimal digits greedily; digits beyond maxDigits are left for the
// next opcode. Fails without moving the cursor when there are too few digits or the value lies
// outside [minValue, maxValue].
bool ReadNumber(std::string_view line, size_t &cursor, int minDigits, int maxDigits,
                uint64_t minValue, uint64_t maxValue, uint64_t &value)
{
    size_t pos = cursor;
    uint64_t v = 0;
    int digits = 0;
    while (digits < maxDigits && pos < line.size() && IsDigit(line[pos])) {
        v = v * 10 + static_cast<uint64_t>(line[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits || v < minValue || v > maxValue)
        return false;
    cursor = pos;
    value = v;
    return true;
}

bool ReadField(std::string_view line, size_t &cursor, int minDigits, int maxDigits,
               uint64_t minValue, uint64_t maxValue, int32_t &field)
{
    uint64_t value = 0;
    if (!ReadNumber(line, cursor, minDigits, maxDigits, minValue, maxValue, value))
        return false;
    field = static_cast<int32_t>(value);
    return true;
}

// Two to four digits; 00-49 are 2000-2049 and 50-99 are 1950-1999, as listings write them.
// Four digits are taken as they stand from 1601, where file times begin, to 9999: servers list
// whatever date a file was given ("Dec 31  9999", "modify=18000101000000"), and an entry whose
// date could not be read would fail an MLSD listing on every run, or drop out of a LIST one.
bool ReadYear(std::string_view line, size_t &cursor, int32_t &year)
{
    size_t pos = cursor;
    uint64_t value = 0;
    if (!ReadNumber(line, pos, 2, 4, 0, 9999, value))
        return false;
    if (value < 50)
        value += 2000;
    else if (value < 100)
        value += 1900;
    if (value < static_cast<uint64_t>(kFirstFileTimeYear))
        return false;
    cursor = pos;
    year = static_cast<int32_t>(value);
    return true;
}

// The MLSD "modify" value, "20240131235959" or "20240131235959.123". A failure may leave some
// fields set: it fails the alternative, whose copy of the result is dropped.
bool ReadTimestamp(std::string_view line, size_t &cursor, ListParseResult &result)
{
    size_t pos = cursor;
    if (!ReadYear(line, pos, result.year) || !ReadField(line, pos, 1, 2, 1, 12, result.month) ||
        !ReadField(line, pos, 1, 2, 1, 31, result.day) ||
        !ReadField(line, pos, 1, 2, 0, 23, result.hour) ||
        !ReadField(line, pos, 1, 2, 0, 59, result.minute) ||
        !ReadField(line, pos, 1, 2, 0, 59, result.second))
        return false;
    if (pos < line.size() && line[pos] == '.') {
        ++pos;
        uint64_t fraction = 0;
        uint64_t scale = 1;
        int digits = 0;
        while (pos < line.size() && IsDigit(line[pos])) {
            if (++digits > 6)
                return false;
            fraction = fraction * 10 + static_cast<uint64_t>(line[pos] - '0');
            scale *= 10;
            ++pos;
        }
        result.milliseconds = static_cast<int32_t>(fraction * 1000 / scale);
    }
    cursor = pos;
    return true;
}

// One match of a line: besides the line it remembers which rules failed where. Whether a rule
// succeeds depends only on the position and depth it is entered with (opcodes set fields but
// never test them), so a failure found once holds for every later attempt. Without this, the
// self-recursive MLSD and EPLF rules, whose catch-all alternative also matches every known
// fact, would try 2^31 ways through a long line of facts that fails at its end.
class RuleMatcher
{
public:
    RuleMatcher(std::string_view line, const ListingGrammar &grammar)
        : line_(line)
        , grammar_(grammar)
    {}

    bool Match(int depth, size_t &cursor, int ruleNumber, ListParseResult &result);

private:
    bool RunOpcode(const std::string &rule, size_t &ip, int depth, size_t &pos,
                   ListParseResult &result);

    static uint64_t Key(int depth, size_t cursor, int ruleNumber)
    {
        return (static_cast<uint64_t>(cursor) << 16) | (static_cast<uint64_t>(depth) << 8) |
               static_cast<uint64_t>(ruleNumber);
    }

    std::string_view line_;
    const ListingGrammar &grammar_;
    std::unordered_set<uint64_t> failed_;
};

bool RuleMatcher::Match(int depth, size_t &cursor, int ruleNumber, ListParseResult &result)
{
    if (ruleNumber < 0 || static_cast<size_t>(ruleNumber) >= grammar_.rules.size())
        return false;
    const uint64_t key = Key(depth, cursor, ruleNumber);
    if (failed_.count(key) != 0)
        return false;

    const std::string &rule = grammar_.rules[static_cast<size_t>(ruleNumber)];
    size_t ip = 0;
    for (;;) {
        // Each alternative starts where the rule was entered, with the result as it came in.
        size_t pos = cursor;
        ListParseResult attempt = result;
        bool ok = true;
        while (ip < rule.size() && rule[ip] != '^') {
            if (!RunOpcode(rule, ip, depth, pos, attempt)) {
                ok = false;
                break;
            }
        }
        if (ok) {
            cursor = pos;
            result = std::move(attempt);
            return true;
        }
        // Skip to the next alternative without reading what lies between.
        while (ip < rule.size() && rule[ip] != '^')
            ++ip;
        if (ip >= rule.size())
            break;
        ++ip;
    }
    failed_.insert(key);
    return false;
}

// Runs the opcode at rule[ip], advancing ip past it (and its argument). False: it failed.
bool RuleMatcher::RunOpcode(const std::string &rule, size_t &ip, int depth, size_t &pos,
                            ListParseResult &result)
{
    const std::string_view line = line_;
    const char op = rule[ip++];
    switch (op) {
    case ' ': {
        if (pos >= line.size() || !IsBlank(line[pos]))
            return false;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        return true;
    }
    case '/': {
        if (ip >= rule.size())
            return false;
        const char expected = rule[ip++];
        if (pos >= line.size() || LowerAscii(line[pos]) != LowerAscii(expected))
            return false;
        ++pos;
        return true;
    }
    case '>': {
        if (ip >= rule.size())
            return false;
        const char expected = rule[ip++];
        const size_t found = line.find(expected, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + 1;
        return true;
    }
    case '_': {
        if (pos >= line.size() || IsBlank(line[pos]))
            return false;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        return true;
    }
    case 'N': {
        // The whole rest: a name may hold blanks, leading ones included, and "->".
        if (pos >= line.size())
            return false;
        result.name.assign(line.substr(pos));
        pos = line.size();
        return true;
    }
    case 'L': {
        uint64_t size = 0;
        if (!ReadNumber(line, pos, 1, 19, 0, UINT64_MAX, size))
            return false;
        result.size = size;
        return true;
    }
    case 'D':
        return ReadField(line, pos, 1, 2, 1, 31, result.day);
    case 'W':
        return ReadField(line, pos, 1, 2, 1, 12, result.month);
    case 'M': {
        if (line.size() - pos < 3)
            return false;
        const int month = LookupMonthName(line.substr(pos, 3));
        if (month == 0)
            return false;
        result.month = month;
        pos += 3;
        return true;
    }
    case 'Y':
        return ReadYear(line, pos, result.year);
    case 'h':
        return ReadField(line, pos, 1, 2, 0, 23, result.hour);
    case 'm':
        return ReadField(line, pos, 1, 2, 0, 59, result.minute);
    case 's':
        return ReadField(line, pos, 1, 2, 0, 59, result.second);
    case 't': {
        if (line.size() - pos < 2)
            return false;
        const int marker = LookupAmPmMarker(line.substr(pos, 2));
        if (marker == 0)
            return false;
        result.amPm = marker;
        pos += 2;
        return true;
    }
    case 'Q':
        return ReadTimestamp(line, pos, result);
    case 'T': {
        uint64_t seconds = 0;
        if (!ReadNumber(line, pos, 5, 13, 100000, kLastListedUnixSecond, seconds))
            return false;
        result.fileTime =
            (seconds + static_cast<uint64_t>(kSecondsFrom1601To1970)) * kFileTimeUnitsPerSecond;
        return true;
    }
    case 'f':
        result.f = true;
        return true;
    case 'd':
        result.d = true;
        return true;
    case 'l':
        result.l = true;
        return true;
    case 'p':
        result.p = true;
        return true;
    case 'c':
        result.c = true;
        return true;
    case 'o':
        result.o = true;
        return true;
    default:
        if (IsDigit(op)) {
            if (depth + 1 >= kMaxListingRuleDepth)
                return false;
            return Match(depth + 1, pos, op - '0', result);
        }
        return false;
    }
}

} // namespace

bool MatchListingRule(int depth, std::string_view line, size_t &cursor,
                      const ListingGrammar &grammar, int ruleNumber, ListParseResult &result)
{
    RuleMatcher matcher(line, grammar);
    return matcher.Match(depth, cursor, ruleNumber, result);
}

std::optional<ListParseResult> MatchListingLine(const ListingGrammarSet &grammars,
                                                std::string_view line)
{
    for (const ListingGrammar &grammar : grammars) {
        ListParseResult result;
        size_t cursor = 0;
        if (!MatchListingRule(0, line, cursor, grammar, 0, result))
            continue;
        if (grammar.linkNameCarriesTarget && result.l)
            result.name = CutLinkTarget(result.name);
        return result;
    }
    return std::nullopt;
}

std::string CutLinkTarget(std::string_view name)
{
    const size_t arrow = name.find(" -> ");
    return std::string(arrow == std::string_view::npos ? name : name.substr(0, arrow));
}

} // namespace mirsand
