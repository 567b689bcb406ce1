// The listing step that the tree load, the upload run's directory completions and the single
// upload share: which command lists, which entries become which nodes, and which files still
// need MDTM for their time.

#include "engine/server/ListDirectoryTask.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/ServerOperations.h"
#include "ftp/FTPException.h"
#include "ftp/SessionErrorTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mirsand {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Answers every listing with the same entries and records the commands; any other command is a
// fault of the step.
class ListingServer : public ServerOperations
{
public:
    explicit ListingServer(ListEntryList listed)
        : entries(std::move(listed))
    {}

    std::vector<std::string> commands;
    std::optional<SessionErrorCode> failWith; // what the listing fails with, if it does

    SharedListEntryList ListDirectory(const std::string &path) override
    {
        return Answer("LIST " + path);
    }
    SharedListEntryList ListDirectoryMlsd(const std::string &path) override
    {
        return Answer("MLSD " + path);
    }
    void DeleteFile(const std::string &) override { Unexpected(); }
    void RemoveDirectory(const std::string &) override { Unexpected(); }
    void MakeDirectory(const std::string &) override { Unexpected(); }
    void UploadFile(const std::string &, UploadSource &) override { Unexpected(); }
    void SetFileTime(FileTime, const std::string &) override { Unexpected(); }
    FileTime GetFileTime(const std::string &) override
    {
        Unexpected();
        return 0;
    }

private:
    SharedListEntryList Answer(std::string command)
    {
        commands.push_back(std::move(command));
        if (failWith)
            throw FTPException(*failWith, "refused");
        return std::make_shared<ListEntryList>(entries);
    }
    [[noreturn]] static void Unexpected()
    {
        throw std::logic_error("the listing step sent a command other than a listing");
    }

    ListEntryList entries;
};

ListEntry Directory(const char *name, bool link = false, bool unknownType = false)
{
    ListEntry entry;
    entry.directory = true;
    entry.link = link;
    entry.unknownType = unknownType;
    entry.name = name;
    return entry;
}

ListEntry File(const char *name, int32_t precision)
{
    ListEntry entry;
    entry.name = name;
    entry.size = 10 + static_cast<uint64_t>(precision);
    entry.time = 1000 + static_cast<FileTime>(precision);
    entry.precision = precision;
    return entry;
}

// A directory node as a line: its name, then its flags.
std::string DirectoryLine(const ServerDirectoryNode &node)
{
    std::string line = node.name + "/";
    if (node.isLink)
        line += " link";
    if (node.isUnknownType)
        line += " unknown";
    if (!node.parent.expired())
        line += " parented";
    return line;
}

// A file node as a line: name, size, listed time, precision, exact time.
std::string FileLine(const ServerFileNode &node)
{
    std::string line = node.name;
    line += " size=" + std::to_string(node.size);
    line += " listed=" + std::to_string(node.listingTime);
    line += " precision=" + std::to_string(node.timePrecision);
    line += " exact=" + std::to_string(node.exactTime);
    if (!node.parent.expired())
        line += " parented";
    return line;
}

TEST(ListingStepTest, TimeQueryThresholdByTimeSource)
{
    struct Case
    {
        int32_t timeSource;
        int32_t threshold;
    };
    const Case cases[] = {
        {kTimeSourceMlsd, 0},
        {kTimeSourceListMdtm, 0},
        {kTimeSourceListDateMdtm, 1},
        {kTimeSourceListOnly, 2},
        {-1, 2},
        {4, 2},
    };
    for (const Case &row : cases)
        EXPECT_EQ(TimeQueryThreshold(row.timeSource), row.threshold) << row.timeSource;
}

TEST(ListingStepTest, EntriesBecomeNodesAndCoarseFilesAwaitMdtm)
{
    // One listing of every kind of entry: a directory, a link, an entry of unknown type and
    // files to the second, to the minute and with the date only.
    const ListEntryList listed = {Directory("sub"),
                                  File("seconds", 0),
                                  Directory("up", true),
                                  File("minutes", 1),
                                  Directory("fifo", false, true),
                                  File("date", 2)};
    const std::vector<std::string> directories = {"sub/", "up/ link", "fifo/ unknown"};
    const std::string seconds = "seconds size=10 listed=1000 precision=0 exact=";
    const std::string minutes = "minutes size=11 listed=1001 precision=1 exact=";
    const std::string date = "date size=12 listed=1002 precision=2 exact=";
    struct Case
    {
        const char *name;
        int32_t timeSource;
        const char *command;
        std::vector<std::string> files;
        std::vector<std::string> coarse;
    };
    const Case cases[] = {
        {"MLSD: its times are exact, MDTM for those not to the second",
         kTimeSourceMlsd,
         "MLSD /site/d",
         {seconds + "1000", minutes + "1001", date + "1002"},
         {"minutes", "date"}},
        {"LIST, MDTM for every file not to the second",
         kTimeSourceListMdtm,
         "LIST /site/d",
         {seconds + "0", minutes + "0", date + "0"},
         {"minutes", "date"}},
        {"LIST, MDTM for date-only files",
         kTimeSourceListDateMdtm,
         "LIST /site/d",
         {seconds + "0", minutes + "0", date + "0"},
         {"date"}},
        {"LIST, never MDTM",
         kTimeSourceListOnly,
         "LIST /site/d",
         {seconds + "0", minutes + "0", date + "0"},
         {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ListingServer server(listed);
        const DirectoryListing listing = ListDirectoryNodes(server, "/site/d", row.timeSource);
        EXPECT_THAT(server.commands, ElementsAre(row.command));

        std::vector<std::string> directoryLines;
        for (const auto &node : listing.directories)
            directoryLines.push_back(DirectoryLine(*node));
        EXPECT_THAT(directoryLines, ElementsAreArray(directories));
        std::vector<std::string> fileLines;
        for (const auto &node : listing.files)
            fileLines.push_back(FileLine(*node));
        EXPECT_THAT(fileLines, ElementsAreArray(row.files));
        // The coarse files are the listed nodes themselves, so their times land in the listing.
        std::vector<std::string> coarseNames;
        for (const auto &node : listing.coarse) {
            coarseNames.push_back(node->name);
            EXPECT_TRUE(std::find(listing.files.begin(), listing.files.end(), node) !=
                        listing.files.end())
                << node->name;
        }
        EXPECT_THAT(coarseNames, ElementsAreArray(row.coarse));
    }
}

TEST(ListingStepTest, ListingFailureReachesTheCallerWithItsSessionCode)
{
    // The tree load tells a directory it may not enter from any other failure by the code.
    for (const SessionErrorCode code : {kSessionDirectoryNotAccessed, kSessionListParsingError}) {
        SCOPED_TRACE(code);
        ListingServer server({File("a", 0)});
        server.failWith = code;
        try {
            ListDirectoryNodes(server, "/site/d", kTimeSourceListMdtm);
            ADD_FAILURE() << "the listing did not fail";
        } catch (const FTPException &failure) {
            EXPECT_EQ(failure.Code(), code);
            EXPECT_EQ(failure.Cause(), "refused");
        }
        EXPECT_THAT(server.commands, ElementsAre("LIST /site/d"));
    }
}

} // namespace
} // namespace mirsand
