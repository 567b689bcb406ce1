// The receiver's own work: which lines fail a listing and with what, long lines, logging,
// encodings.

#include "ListingTestSupport.h"

#include "ftp/ListingGrammars.h"

#include <gtest/gtest.h>

#include <string>

using namespace mirsand;
using namespace mirsand::test;

namespace {

const char *const kUnparsed = "*** Unparsed string ***";
const char *const kUnknownType = "*** Item of unknown type, left as it is ***";

FileTime June2023()
{
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime(CalendarTime{2023, 6, 1, 12, 0, 0, 0}, time));
    return time;
}

ListingOutcome RunList(const std::vector<std::string_view> &blocks,
                       TextEncoding encoding = kEncodingUtf8)
{
    return RunReceiver(ListingGrammars(), true, encoding, June2023(), blocks);
}

ListingOutcome RunMlsd(const std::vector<std::string_view> &blocks,
                       TextEncoding encoding = kEncodingUtf8)
{
    return RunReceiver(MlsdGrammar(), false, encoding, June2023(), blocks);
}

TEST(ListingReceiverTest, LinesThatEndOrSkipAListing)
{
    struct Case
    {
        const char *what;
        bool mlsd;
        std::string line;
        SessionErrorCode error; // -1: none
        size_t entries;         // entries made
        const char *note;       // the log line that follows the line, if any
    };
    const std::vector<Case> cases = {
        {"LIST total line", false, "total 12", -1, 0, kUnparsed},
        {"LIST banner", false, "Welcome to the archive", -1, 0, kUnparsed},
        {"LIST block device", false, "brw-rw---- 1 root disk 8, 0 Jan 15 12:34 sda", -1, 0,
         kUnparsed},
        {"MLSD line without facts", true, "total 12", 34, 0, nullptr},
        {"MLSD line without the blank before the name", true,
         "type=file;size=1;modify=20200101000000;a", 34, 0, nullptr},
        {"MLSD unknown type", true, "type=unknown;size=0; pipe", -1, 1, kUnknownType},
        {"MLSD device", true, "type=OS.unix=blk-8/0;modify=20200101000000; sda", -1, 1,
         kUnknownType},
        {"MLSD unknown type with a slash", true, "type=unknown; a/b", 41, 0, nullptr},
        {"MLSD no type", true, "size=1;modify=20200101000000; a", 35, 0, nullptr},
        {"EPLF no type", false, "+i1.2,s1,m825718503,\ta", 35, 0, nullptr},
        {"MLSD file without size", true, "type=file;modify=20200101000000; a", 37, 0, nullptr},
        {"EPLF file without size", false, "+r,m825718503,\ta", 37, 0, nullptr},
        {"MLSD file without time", true, "type=file;size=1; a", 38, 0, nullptr},
        {"DOS name not in UTF-8", false, "01-15-19  01:34PM 1 a\xFF", -1, 1, nullptr},
        {"DOS hour 13 pm", false, "01-15-19  13:34PM 1 a", 40, 0, nullptr},
        {"MLSD name with a slash", true, "type=file;size=1;modify=20200101000000; a/b", 41, 0,
         nullptr},
        {"Unix name with a slash", false, "-rw-r--r-- 1 u g 1 Jan 15 2019 a/b", 41, 0, nullptr},
        {"MLSD directory with a slash", true, "type=dir; a/b", 41, 0, nullptr},
        {"name with a backslash", false, "-rw-r--r-- 1 u g 1 Jan 15 2019 a\\b", -1, 1, nullptr},
        {"Unix impossible date", false, "-rw-r--r-- 1 u g 1 Apr 31 2019 a", 42, 0, nullptr},
        {"MLSD current directory named by path", true, "type=cdir;modify=20200101000000; /home/u",
         -1, 0, nullptr},
        {"MLSD parent directory named by path", true, "type=pdir; /home", -1, 0, nullptr},
        {"Unix dot", false, "drwxr-xr-x 2 u g 4096 Jan 15 2019 .", -1, 0, nullptr},
        {"Unix dot dot", false, "drwxr-xr-x 2 u g 4096 Jan 15 2019 ..", -1, 0, nullptr},
        {"Unix three dots is a name", false, "drwxr-xr-x 2 u g 4096 Jan 15 2019 ...", -1, 1,
         nullptr},
        {"MLSD dot as a plain directory", true, "type=dir; .", -1, 0, nullptr},
        {"MLSD link with its target", true, "type=OS.unix=slink:/etc/passwd; pw", -1, 1, nullptr},
        {"MLSD link to nowhere", true, "Type=OS.Unix=SymLink; gone", -1, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.line);
        const std::string bytes = c.line + "\r\n";
        const ListingOutcome outcome = c.mlsd ? RunMlsd({bytes}) : RunList({bytes});
        EXPECT_EQ(outcome.error, c.error);
        // A line that ends the listing is named in the failure.
        EXPECT_EQ(outcome.cause, c.error < 0 ? "" : "cannot read the entry \"" + c.line + "\"");
        EXPECT_EQ(outcome.entries.size(), c.entries);
        std::vector<LogLine> log = {{c.line, kEncodingUtf8}};
        if (c.note)
            log.push_back({c.note, kEncodingAnsi});
        EXPECT_EQ(outcome.log, log);
    }
}

SessionErrorCode BuildError(const ListParseResult &fields)
{
    try {
        BuildListEntry(fields, June2023(), kEncodingUtf8);
        return -1;
    } catch (const FTPException &e) {
        return e.Code();
    }
}

TEST(ListingReceiverTest, EntryFromFields)
{
    ListParseResult fields;
    fields.name = "x";
    EXPECT_EQ(BuildError(fields), 35) << "no kind at all";
    fields.f = true;
    fields.name.clear();
    EXPECT_EQ(BuildError(fields), 36) << "a kind but no name";

    // Directories need neither size nor time, and drop those they were given.
    ListParseResult dir;
    dir.d = true;
    dir.name = "d";
    dir.size = 4096;
    dir.fileTime = 1;
    ListEntry entry = BuildListEntry(dir, June2023(), kEncodingUtf8);
    EXPECT_TRUE(entry.directory);
    EXPECT_FALSE(entry.link);
    EXPECT_EQ(entry.size, kUnknownSize);
    EXPECT_EQ(entry.time, 0u);
    EXPECT_EQ(entry.precision, 2);
    // A directory mark wins over the link mark; a link is a directory too.
    dir.l = true;
    EXPECT_FALSE(BuildListEntry(dir, June2023(), kEncodingUtf8).link);
    dir.d = false;
    entry = BuildListEntry(dir, June2023(), kEncodingUtf8);
    EXPECT_TRUE(entry.directory);
    EXPECT_TRUE(entry.link);

    // An entry of unknown type is known by its name alone; a link mark wins over it, and it
    // wins over a file mark (it is never taken for a file that could be written over).
    ListParseResult other;
    other.o = true;
    other.name = "pipe";
    other.size = 0;
    other.fileTime = 1;
    entry = BuildListEntry(other, June2023(), kEncodingUtf8);
    EXPECT_TRUE(entry.directory);
    EXPECT_TRUE(entry.unknownType);
    EXPECT_FALSE(entry.link);
    EXPECT_EQ(entry.size, kUnknownSize);
    EXPECT_EQ(entry.time, 0u);
    other.f = true;
    EXPECT_TRUE(BuildListEntry(other, June2023(), kEncodingUtf8).unknownType);
    other.l = true;
    entry = BuildListEntry(other, June2023(), kEncodingUtf8);
    EXPECT_TRUE(entry.link);
    EXPECT_FALSE(entry.unknownType);
}

TEST(ListingReceiverTest, NamesAndLogLinesInTheListingsEncoding)
{
    // "café" in Windows-1252 and in UTF-8.
    const std::string ansiLine = "type=file;size=1;modify=20200101000000; caf\xE9";
    ListingOutcome outcome = RunMlsd({ansiLine + "\n"}, kEncodingAnsi);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].name, "caf\xC3\xA9");
    EXPECT_EQ(outcome.log, (std::vector<LogLine>{{ansiLine, kEncodingAnsi}}));

    const std::string utf8Line = "-rw-r--r-- 1 u g 1 Jan 15 2019 caf\xC3\xA9";
    outcome = RunList({utf8Line + "\n", "no such format\n"}, kEncodingUtf8);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].name, "caf\xC3\xA9");
    EXPECT_EQ(outcome.log, (std::vector<LogLine>{{utf8Line, kEncodingUtf8},
                                                 {"no such format", kEncodingUtf8},
                                                 {kUnparsed, kEncodingAnsi}}));
}

// A UTF-8 listing gives back the bytes of a name that is not valid UTF-8 (a local file's name
// sent as it is), so that both sides compare byte for byte; Windows-1252 reads every byte.
TEST(ListingReceiverTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    struct Case
    {
        const char *what;
        std::string name; // as listed
        TextEncoding encoding;
        std::string expected;
    };
    const Case cases[] = {
        {"Latin-1 byte", "caf\xE9.txt", kEncodingUtf8, "caf\xE9.txt"},
        {"cut sequence", "a\xC3", kEncodingUtf8, "a\xC3"},
        {"overlong slash", "x\xC0\xAFy", kEncodingUtf8, "x\xC0\xAFy"},
        {"valid UTF-8 beside a bad byte", "caf\xC3\xA9\xFF", kEncodingUtf8, "caf\xC3\xA9\xFF"},
        {"Windows-1252 session", "caf\xE9.txt", kEncodingAnsi, "caf\xC3\xA9.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ListingOutcome mlsd =
            RunMlsd({"type=file;size=1;modify=20200101000000; " + c.name + "\n"}, c.encoding);
        ASSERT_EQ(mlsd.entries.size(), 1u);
        EXPECT_EQ(mlsd.entries[0].name, c.expected);
        const ListingOutcome list =
            RunList({"drwxr-xr-x 1 u g 1 Jan 15 2019 " + c.name + "\n"}, c.encoding);
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_EQ(list.entries[0].name, c.expected);
    }
}

TEST(ListingReceiverTest, LongLines)
{
    const std::string unixHead = "-rw-r--r-- 1 u g 1 Jan 15 2019 ";
    const std::string nextLine = "-rw-r--r-- 1 u g 2 Jan 15 2019 next";
    const std::string endAndNext = "\n" + nextLine;

    // A line of exactly the limit is read like any other.
    const std::string longest =
        unixHead + std::string(kMaxListingLineLength - unixHead.size(), 'n');
    ListingOutcome outcome = RunList({longest + "\r\n" + nextLine});
    ASSERT_EQ(outcome.error, -1);
    ASSERT_EQ(outcome.entries.size(), 2u);
    EXPECT_EQ(outcome.entries[0].name.size(), kMaxListingLineLength - unixHead.size());

    // One byte more: LIST logs what it kept, skips the line and reads the next one. The
    // line arrives in blocks, its end in a block of its own.
    const std::string tooLong = longest + "n";
    const std::string_view all(tooLong);
    outcome = RunList(
        {all.substr(0, 1000), all.substr(1000, 60000), all.substr(61000), "\r", endAndNext});
    ASSERT_EQ(outcome.error, -1);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].name, "next");
    ASSERT_EQ(outcome.log.size(), 3u);
    EXPECT_EQ(outcome.log[0].text, longest);
    EXPECT_EQ(outcome.log[1].text, kUnparsed);
    EXPECT_EQ(outcome.log[2].text, nextLine);

    // Whatever the server sends without a line end, the receiver holds no more than the limit
    // and logs the line once.
    const std::string block(16384, 'x');
    std::vector<std::string_view> blocks(640, block); // 10 MiB
    blocks.push_back(endAndNext);
    outcome = RunList(blocks);
    ASSERT_EQ(outcome.entries.size(), 1u);
    ASSERT_EQ(outcome.log.size(), 3u);
    EXPECT_EQ(outcome.log[0].text, std::string(kMaxListingLineLength, 'x'));
    EXPECT_EQ(outcome.log[1].text, kUnparsed);

    // MLSD: a parsing error as soon as the line is too long.
    const std::string mlsdHead = "type=file;size=1;modify=20200101000000; ";
    const std::string mlsdLongest =
        mlsdHead + std::string(kMaxListingLineLength - mlsdHead.size(), 'n');
    outcome = RunMlsd({mlsdLongest + "\n"});
    ASSERT_EQ(outcome.error, -1);
    EXPECT_EQ(outcome.entries.size(), 1u);
    outcome = RunMlsd({mlsdLongest, "n"});
    EXPECT_EQ(outcome.error, 34);
    // Named by its beginning and its end, in a length a message can show.
    EXPECT_EQ(outcome.cause, "cannot read the entry \"" + mlsdHead +
                                 std::string(254 - mlsdHead.size(), 'n') + "\xe2\x80\xa6" +
                                 std::string(255, 'n') + "\"");
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_EQ(outcome.log, (std::vector<LogLine>{{mlsdLongest, kEncodingUtf8}}));
}

TEST(ListingReceiverTest, ResetStartsAfresh)
{
    auto entries = std::make_shared<ListEntryList>();
    ListingReceiver receiver(ListingGrammars(), kEncodingUtf8, June2023(), nullptr, true, entries);
    const std::string first = "-rw-r--r-- 1 u g 1 Jan 15 2019 first\r\n-rw-r--r-- 1 u g 1 Ja";
    receiver.Write(first.data(), first.size());
    ASSERT_EQ(entries->size(), 1u);
    receiver.Reset();
    EXPECT_TRUE(entries->empty());
    const std::string second = "-rw-r--r-- 1 u g 1 Jan 15 2019 second";
    receiver.Write(second.data(), second.size());
    receiver.Finish();
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "second");
    EXPECT_EQ(receiver.Entries(), entries);
}

} // namespace
