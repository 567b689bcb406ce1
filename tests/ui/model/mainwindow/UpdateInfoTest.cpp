#include "ui/model/mainwindow/UpdateInfo.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace mirsand;

namespace {

struct ReplyResult
{
    bool complete = false;
    uint32_t version = 0;
    std::string download;
    std::string info;
    bool newer = false;
};

// Feeds the reply in pieces of `step` bytes (0: all at once).
ReplyResult ReadReply(const std::string &reply, size_t step)
{
    UpdateInfo info;
    info.BeginReply();
    bool fed = true;
    if (step == 0) {
        fed = info.FeedReply(reply);
    } else {
        for (size_t i = 0; i < reply.size() && fed; i += step)
            fed = info.FeedReply(std::string_view(reply).substr(i, step));
    }
    ReplyResult result;
    result.complete = info.EndReply() && fed;
    result.version = info.PackedVersion();
    result.download = info.DownloadAddress();
    result.info = info.InfoText();
    result.newer = info.IsNewerThanProgram();
    return result;
}

TEST(UpdateInfoTest, ReplyLines)
{
    const std::string address = "https://update.example/mirsand/setup";
    struct Case
    {
        const char *what;
        std::string reply;
        bool complete;
        uint32_t version;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"this version", "Version: 1.6.0.0\nDownload: " + address + "\nInfo: Same\n", true,
         0x01060000, false},
        {"one build newer", "Version: 1.6.0.1\nDownload: " + address + "\nInfo: New\n", true,
         0x01060001, true},
        {"older", "Version: 1.5.99.99\nDownload: " + address + "\nInfo: Old\n", true, 0x01056363,
         false},
        {"largest numbers", "Version: 99.99.99.99\nDownload: " + address + "\nInfo: x\n", true,
         0x63636363, true},
        {"CR LF ends lines like LF", "Version: 1.6.0.1\r\nDownload: " + address + "\r\nInfo: x\r\n",
         true, 0x01060001, true},
        {"CR alone ends a line", "Version: 1.6.0.1\rDownload: " + address + "\rInfo: x", true,
         0x01060001, true},
        {"last line without an end", "Info: x\nDownload: " + address + "\nVersion: 2.0.0.0", true,
         0x02000000, true},
        {"any character between the numbers",
         "Version: 1-7 0/0\nDownload: " + address + "\nInfo: x\n", true, 0x01070000, true},
        {"a later line replaces an earlier one",
         "Version: 9.0.0.0\nDownload: " + address + "\nInfo: x\nVersion: 1.6.0.0\n", true,
         0x01060000, false},
        {"other lines and blank lines ignored",
         "HTTP junk\n\n\nVersion: 1.6.0.2\nX: y\nDownload: " + address + "\n\nInfo: x\n\n", true,
         0x01060002, true},
        {"three-digit number does not match",
         "Version: 1.6.0.100\nDownload: " + address + "\nInfo: x\n", false, 0, false},
        {"no info line", "Version: 1.6.0.1\nDownload: " + address + "\n", false, 0x01060001, true},
        {"no download line", "Version: 1.6.0.1\nInfo: x\n", false, 0x01060001, true},
        {"no version line", "Download: " + address + "\nInfo: x\n", false, 0, false},
        {"empty download value", "Version: 1.6.0.1\nDownload: \nInfo: x\n", false, 0x01060001,
         true},
        {"blank after the version", "Version: 1.6.0.1 \nDownload: " + address + "\nInfo: x\n",
         false, 0, false},
        {"lower-case word", "version: 1.6.0.1\nDownload: " + address + "\nInfo: x\n", false, 0,
         false},
        {"blank before the word", " Version: 1.6.0.1\nDownload: " + address + "\nInfo: x\n", false,
         0, false},
        {"empty reply", "", false, 0, false},
    };
    for (const Case &c : cases) {
        for (size_t step : {size_t{0}, size_t{1}, size_t{7}}) {
            const ReplyResult r = ReadReply(c.reply, step);
            EXPECT_EQ(r.complete, c.complete) << c.what << ", step " << step;
            EXPECT_EQ(r.version, c.version) << c.what << ", step " << step;
            EXPECT_EQ(r.newer, c.newer) << c.what << ", step " << step;
            if (c.complete) {
                EXPECT_EQ(r.download, address) << c.what;
                EXPECT_FALSE(r.info.empty()) << c.what;
            }
        }
    }
}

TEST(UpdateInfoTest, StartingAReplyForgetsThePreviousOne)
{
    UpdateInfo info;
    info.BeginReply();
    info.FeedReply("Version: 1.6.0.1\nDownload: https://a.example/\nInfo: x\nunfinished");
    ASSERT_TRUE(info.EndReply());
    info.BeginReply();
    info.FeedReply("Info: y");
    EXPECT_FALSE(info.EndReply());
    EXPECT_EQ(info.PackedVersion(), 0u);
    EXPECT_EQ(info.DownloadAddress(), "");
    EXPECT_EQ(info.InfoText(), "y");
}

// The matcher must accept exactly the language of the documented patterns, and give the same
// numbers: checked against std::regex on tricky lines and on many random short ones (short,
// because std::regex itself overflows the stack on long lines).
TEST(UpdateInfoTest, LinesMatchExactlyThePatterns)
{
    const std::regex version(kVersionLinePattern, std::regex::ECMAScript);
    const std::regex download(kDownloadLinePattern, std::regex::ECMAScript);
    const std::regex infoLine(kInfoLinePattern, std::regex::ECMAScript);

    auto check = [&](const std::string &line) {
        UpdateInfo info;
        info.ParseLine(line);
        std::smatch m;
        uint32_t expected = 0;
        if (std::regex_match(line, m, version)) {
            for (int g = 1; g <= 4; ++g)
                expected = expected << 8 | static_cast<uint32_t>(std::stoi(m[g].str()));
        }
        EXPECT_EQ(info.PackedVersion(), expected) << "[" << line << "]";
        const std::string d = std::regex_match(line, m, download) ? m[1].str() : "";
        EXPECT_EQ(info.DownloadAddress(), d) << "[" << line << "]";
        const std::string i = std::regex_match(line, m, infoLine) ? m[1].str() : "";
        EXPECT_EQ(info.InfoText(), i) << "[" << line << "]";
    };

    const std::vector<std::string> tricky = {
        "Version: 1.6.0.0",     "Version: 1234567",
        "Version: 12345678",    "Version: 123456789",
        "Version: 12.34.56.78", "Version: 1..2.3.4",
        "Version: 1.2.3.",      "Version: 1.2.3",
        "Version: 111.2.3.4",   "Version: 1.2.3.4.5",
        "Version: 01.02.03.04", "Version: 1a2b3c4",
        "Version: 11.22.33.4x", "Version: 1\t2\t3\t4",
        "Version: 12345678901", "Version:1.2.3.4",
        "Download: x",          "Download:  ",
        "Download: ",           "Download:x",
        "Info: a b c",          "Info:",
        "Info: \x7f\x80\xff",   "Info: a\rb",
        "Download: a\nb",       "",
    };
    for (const std::string &line : tricky)
        check(line);

    std::mt19937 random(20261214);
    const std::string alphabet = "0129. x\t";
    for (int n = 0; n < 20000; ++n) {
        std::string line = n % 2 ? "Version: " : (n % 4 ? "Info: " : "Download: ");
        const int length = static_cast<int>(random() % 13);
        for (int i = 0; i < length; ++i)
            line += alphabet[random() % alphabet.size()];
        check(line);
    }
}

TEST(UpdateInfoTest, LongLineFromTheNetworkIsMatchedWithoutRecursion)
{
    // A backtracking regex engine recurses per character: 64 KiB of one line crashed it.
    const std::string longAddress = "https://a.example/" + std::string(kLongestReplyLine - 28, 'x');
    const std::string reply = "Version: 1.6.0.1\nDownload: " + longAddress +
                              "\nInfo: " + std::string(kLongestReplyLine - 6, 'y') + "\n";
    const ReplyResult r = ReadReply(reply, 4096);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.download, longAddress);
    EXPECT_EQ(r.info.size(), kLongestReplyLine - 6);
}

TEST(UpdateInfoTest, OverlongLineRefusesTheReply)
{
    struct Case
    {
        const char *what;
        size_t lineLength; // of the filler line
        bool complete;
    };
    const std::vector<Case> cases = {
        {"64 KiB exactly", kLongestReplyLine, true},
        {"one character more", kLongestReplyLine + 1, false},
        {"far more", 4 * kLongestReplyLine, false},
    };
    for (const Case &c : cases) {
        const std::string good = "Version: 1.6.0.1\nDownload: https://a.example/\nInfo: x\n";
        // The long line is last, without an end: it is refused while it grows.
        const ReplyResult r = ReadReply(good + std::string(c.lineLength, 'z'), 1000);
        EXPECT_EQ(r.complete, c.complete) << c.what;
    }
    UpdateInfo info;
    info.BeginReply();
    EXPECT_FALSE(info.FeedReply(std::string(kLongestReplyLine + 1, 'z')));
    EXPECT_FALSE(info.FeedReply("\nVersion: 1.6.0.1\nDownload: https://a.example/\nInfo: x\n"));
    EXPECT_FALSE(info.EndReply());
}

TEST(UpdateInfoTest, RequestAddress)
{
    EXPECT_EQ(FormatUpdateRequestUrl("https://update.example/mirsand/check"),
              "https://update.example/mirsand/check?version=1.6.0.0&source=application");
    EXPECT_EQ(UpdateUserAgent(), "Mirsand/1.6.0.0");
    EXPECT_EQ(kProgramPackedVersion, 0x01060000u);
}

TEST(UpdateInfoTest, DownloadOpenedOnlyAsStrictHttpsOnTheServiceHost)
{
    const std::string endpoint = "https://update.example/mirsand/check";
    struct Case
    {
        const char *what;
        std::string address;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"same host", "https://update.example/mirsand/setup-1.6.0.1", true},
        {"scheme and host in capitals", "HTTPS://Update.Example/setup", true},
        {"no path", "https://update.example", true},
        {"query right after the host", "https://update.example?file=setup", true},
        {"fragment right after the host", "https://update.example#top", true},
        {"another port on the same host", "https://update.example:8443/setup", true},
        {"plain http", "http://update.example/setup", false},
        {"ftp", "ftp://update.example/setup", false},
        {"file", "file:///etc/passwd", false},
        {"script", "javascript:alert(1)", false},
        {"no slashes", "https:update.example/setup", false},
        {"another host", "https://downloads.example/setup", false},
        {"service host as a prefix", "https://update.example.evil.example/setup", false},
        {"service host as a suffix", "https://evilupdate.example/setup", false},
        {"trailing dot", "https://update.example./setup", false},
        {"user-info hiding the host", "https://update.example@evil.example/setup", false},
        {"user and password", "https://user:secret@update.example/setup", false},
        {"backslash", "https://evil.example\\@update.example/setup", false},
        {"backslash in the path", "https://update.example\\evil.example/", false},
        {"blank", "https://update.example/set up", false},
        {"leading blank", " https://update.example/setup", false},
        {"control character", "https://update.example/\x01", false},
        {"tab in the host", "https://update.\texample/", false},
        {"non-ASCII", "https://update.example/\xC3\xA9", false},
        {"percent in the host", "https://%75pdate.example/", false},
        {"empty host", "https:///setup", false},
        {"empty port", "https://update.example:/setup", false},
        {"port zero", "https://update.example:0/setup", false},
        {"port too large", "https://update.example:65536/setup", false},
        {"port not a number", "https://update.example:44a/setup", false},
        {"empty", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAllowedDownloadAddress(c.address, endpoint), c.allowed) << c.what;

    // Literal addresses, as the tests' own service uses.
    EXPECT_TRUE(
        IsAllowedDownloadAddress("https://127.0.0.1:4443/setup", "https://127.0.0.1:5000/c"));
    EXPECT_FALSE(IsAllowedDownloadAddress("https://127.0.0.2/setup", "https://127.0.0.1/c"));
    EXPECT_TRUE(IsAllowedDownloadAddress("https://[::1]:8443/setup", "https://[::1]/c"));
    EXPECT_FALSE(IsAllowedDownloadAddress("https://[::1/setup", "https://[::1]/c"));
    // A service that is not itself strict https allows nothing.
    EXPECT_FALSE(
        IsAllowedDownloadAddress("https://update.example/setup", "http://update.example/c"));
}

TEST(UpdateInfoTest, StrictHttpsAuthority)
{
    struct Case
    {
        const char *address;
        const char *host; // empty: refused
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"https://Update.Example/check", "update.example", 443},
        {"https://update.example:4443", "update.example", 4443},
        {"https://127.0.0.1:65535/", "127.0.0.1", 65535},
        {"https://[::1]:1/", "::1", 1},
        {"https://[]/", "", 0},
        {"https://[::1]x/", "", 0},
        {"https://[::1]:/", "", 0},
        {"https://a.example:123456/", "", 0},
        {"http://a.example/", "", 0},
    };
    for (const Case &c : cases) {
        const HttpsAuthority a = ParseStrictHttpsAuthority(c.address);
        EXPECT_EQ(a.host, c.host) << c.address;
        if (!a.host.empty()) {
            EXPECT_EQ(a.port, c.port) << c.address;
        }
    }
}

} // namespace
