// The table of real listing lines, run line by line, as whole listings, and cut into blocks at
// every position.

#include "ListingTable.h"
#include "ListingTestSupport.h"

#include "ftp/ListingGrammars.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Exact log text, in ANSI encoding, that the receiver writes after a line it could not parse;
// expected logs must match it verbatim.
const char *const kUnparsed = "*** Unparsed string ***";
// Log text that follows an MLSD line whose type the receiver does not know; such a line still
// yields an entry.
const char *const kUnknownType = "*** Item of unknown type, left as it is ***";

// All seven fields of "%d-%d-%d %d:%d:%d.%d" must be read, as in "2020-01-02 03:04:05.0". A
// shorter or malformed string records a nonfatal failure and yields 0, so the test runs on and
// reports the mismatch.
FileTime ParseTableTime(const std::string &text)
{
    CalendarTime t;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second, &t.millisecond) != 7) {
        ADD_FAILURE() << "bad time in the table: " << text;
        return 0;
    }
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime(t, time)) << text;
    return time;
}

// Links and unknown types also set directory. Only files take size, time and precision from the
// row; every other kind keeps ListEntry's defaults for them.
ListEntry ExpectedEntry(const TableLine &row)
{
    ListEntry entry;
    entry.name = row.name;
    entry.directory = row.expect == Expect::Directory || row.expect == Expect::Link ||
                      row.expect == Expect::Unknown;
    entry.link = row.expect == Expect::Link;
    entry.unknownType = row.expect == Expect::Unknown;
    if (row.expect == Expect::File) {
        entry.size = row.size;
        entry.time = ParseTableTime(row.time);
        entry.precision = row.precision;
    }
    return entry;
}

// Dropped, Unparsed and Error rows yield no entry.
bool GivesEntry(const TableLine &row)
{
    return row.expect == Expect::File || row.expect == Expect::Directory ||
           row.expect == Expect::Link || row.expect == Expect::Unknown;
}

// MLSD groups get only the MLSD grammar; every other group gets the full grammar set.
const ListingGrammarSet &GrammarsOf(const TableGroup &group)
{
    return group.mlsd ? MlsdGrammar() : ListingGrammars();
}

ListingOutcome RunGroup(const TableGroup &group, const std::vector<std::string_view> &blocks)
{
    // Leniency is on only for non-MLSD groups, and every run gets the same table clock so its
    // results are repeatable.
    return RunReceiver(GrammarsOf(group), !group.mlsd, group.encoding, TableListingClock(), blocks);
}

// What a listing of the group's lines (those that do not end it) must give.
ListingOutcome ExpectedListing(const TableGroup &group)
{
    // Error rows are left out because each one would end the listing. For every other row, the raw
    // line is logged first in the group's encoding, then any note, and then its entry is added.
    ListingOutcome expected;
    for (const TableLine &row : group.lines) {
        if (row.expect == Expect::Error)
            continue;
        expected.log.push_back({row.line, group.encoding});
        if (row.expect == Expect::Unparsed)
            expected.log.push_back({kUnparsed, kEncodingAnsi});
        if (row.expect == Expect::Unknown)
            expected.log.push_back({kUnknownType, kEncodingAnsi});
        if (GivesEntry(row))
            expected.entries.push_back(ExpectedEntry(row));
    }
    return expected;
}

// Every non-error line gets lineEnd, the last one included.
std::string ListingText(const TableGroup &group, const char *lineEnd)
{
    std::string text;
    for (const TableLine &row : group.lines) {
        if (row.expect != Expect::Error)
            text += row.line + lineEnd;
    }
    return text;
}

// Only here do error rows run, each alone, so the error code and the quoted cause can be checked
// for every one of them.
TEST(ListingTableTest, EachLineThroughAFreshReceiver)
{
    for (const TableGroup &group : ListingTable()) {
        for (const TableLine &row : group.lines) {
            SCOPED_TRACE(group.family + ": " + row.line);
            const std::string bytes = row.line + "\r\n";
            const ListingOutcome outcome = RunGroup(group, {bytes});

            ListingOutcome expected;
            expected.log.push_back({row.line, group.encoding});
            switch (row.expect) {
            case Expect::File:
            case Expect::Directory:
            case Expect::Link:
                expected.entries.push_back(ExpectedEntry(row));
                break;
            case Expect::Unknown:
                // An ASSERT inside these loops ends the whole test, not just the current row.
                ASSERT_TRUE(group.mlsd) << "only MLSD names unknown types";
                expected.log.push_back({kUnknownType, kEncodingAnsi});
                expected.entries.push_back(ExpectedEntry(row));
                break;
            case Expect::Dropped:
                break;
            case Expect::Unparsed:
                ASSERT_FALSE(group.mlsd) << "an MLSD line cannot be skipped";
                expected.log.push_back({kUnparsed, kEncodingAnsi});
                break;
            case Expect::Error:
                expected.error = row.error;
                expected.cause = "cannot read the entry \"" + row.line + "\"";
                break;
            }
            EXPECT_EQ(outcome, expected);
        }
    }
}

TEST(ListingTableTest, WholeListingThroughOneReceiver)
{
    for (const TableGroup &group : ListingTable()) {
        SCOPED_TRACE(group.family);
        const ListingOutcome expected = ExpectedListing(group);
        // Besides the single ends, "\n\r" and the doubled "\r\n\r\n" produce empty lines between
        // entries, which must add nothing to the entries or the log.
        for (const char *lineEnd : {"\r\n", "\n", "\r", "\n\r", "\r\n\r\n"}) {
            const std::string text = ListingText(group, lineEnd);
            EXPECT_EQ(RunGroup(group, {text}), expected) << "line end " << (int)lineEnd[0];
            // The server may leave the last line without its end.
            const std::string cut = text.substr(0, text.size() - std::string(lineEnd).size());
            EXPECT_EQ(RunGroup(group, {cut}), expected) << "no final line end";
        }
    }
}

TEST(ListingTableTest, BlocksCutAtEveryPosition)
{
    for (const TableGroup &group : ListingTable()) {
        SCOPED_TRACE(group.family);
        const ListingOutcome expected = ExpectedListing(group);
        const std::string text = ListingText(group, "\r\n");
        const std::string_view all(text);
        // The cut runs from 0 through size inclusive, so an empty first block and an empty last
        // block are both tried. ASSERT stops at the first bad cut rather than reporting every
        // later one.
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            const ListingOutcome outcome = RunGroup(group, {all.substr(0, cut), all.substr(cut)});
            ASSERT_EQ(outcome, expected) << "cut at " << cut;
        }
        // One-byte blocks also split every "\r\n" pair across two writes.
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < text.size(); ++i)
            bytes.push_back(all.substr(i, 1));
        EXPECT_EQ(RunGroup(group, bytes), expected) << "one byte per block";
    }
}

// A missing family throws logic_error, which gtest reports as a failure of the calling test.
const TableGroup &GroupOf(const std::string &family)
{
    for (const TableGroup &group : ListingTable()) {
        if (group.family == family)
            return group;
    }
    throw std::logic_error("no table group " + family);
}

TEST(ListingTableTest, AnErrorLineEndsTheListingWhereItStands)
{
    // A line without a type amid pure-ftpd's MLSD lines: the lines before it were read and
    // logged, nothing after it.
    const TableGroup &mlsd = GroupOf("pure-ftpd 1.0.50, MLSD");
    const TableGroup &odd = GroupOf("pure-ftpd 1.0.50, MLSD of a FIFO");
    const TableLine &typeless = odd.lines.back();
    ASSERT_EQ(typeless.expect, Expect::Error);
    const std::string before = mlsd.lines[0].line + "\r\n" + mlsd.lines[2].line + "\r\n";
    const std::string text = before + typeless.line + "\r\n" + mlsd.lines[4].line + "\r\n";
    const ListingOutcome outcome = RunGroup(mlsd, {text});
    EXPECT_EQ(outcome.error, 35);
    ASSERT_EQ(outcome.entries.size(), 2u);
    EXPECT_EQ(outcome.entries[1].name, "dir with space");
    ASSERT_EQ(outcome.log.size(), 3u);
    EXPECT_EQ(outcome.log[2].text, typeless.line);
}

TEST(ListingTableTest, AFifoAmidAListingIsKeptByItsNameAndTheRestIsRead)
{
    // pure-ftpd's FIFO between its other lines: an entry of unknown type in its place, one log
    // line of its own, and every other entry as without it.
    const TableGroup &mlsd = GroupOf("pure-ftpd 1.0.50, MLSD");
    const TableLine &fifo = GroupOf("pure-ftpd 1.0.50, MLSD of a FIFO").lines.front();
    std::string text;
    ListingOutcome expected;
    // The FIFO line goes in before the fourth line. The entries[2] checks below rely on the first
    // three lines giving two entries.
    for (size_t i = 0; i < mlsd.lines.size(); ++i) {
        if (i == 3) {
            text += fifo.line + "\r\n";
            // UTF-8 is written here directly; this matches only if the MLSD group's encoding is
            // UTF-8.
            expected.log.push_back({fifo.line, kEncodingUtf8});
            expected.log.push_back({kUnknownType, kEncodingAnsi});
            expected.entries.push_back(ExpectedEntry(fifo));
        }
        const TableLine &row = mlsd.lines[i];
        text += row.line + "\r\n";
        expected.log.push_back({row.line, kEncodingUtf8});
        if (GivesEntry(row))
            expected.entries.push_back(ExpectedEntry(row));
    }
    const ListingOutcome outcome = RunGroup(mlsd, {text});
    EXPECT_EQ(outcome, expected);
    // -1 means no error was thrown.
    EXPECT_EQ(outcome.error, -1);
    ASSERT_GE(outcome.entries.size(), 3u);
    EXPECT_EQ(outcome.entries[2].name, "pipe");
    EXPECT_TRUE(outcome.entries[2].unknownType);
    EXPECT_TRUE(outcome.entries[2].directory);
    EXPECT_FALSE(outcome.entries[2].link);
}

} // namespace
