// The server log store: its limit per session, sessions created up to the index that logs,
// loggers on several threads, and the texts the log window shows.

#include "ui/model/dialogs/log/FTPLogStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace mirsand {
namespace {

using ::testing::ElementsAre;

TEST(FTPLogStoreTest, ASessionKeepsItsLast10000Lines)
{
    FTPLogStore store;
    for (int i = 1; i <= 10001; ++i)
        store.AddLine(0, "line " + std::to_string(i), kEncodingAnsi);
    const LogSnapshot snapshot = store.Snapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    ASSERT_EQ(snapshot[0].size(), 10000u);
    EXPECT_EQ(snapshot[0].front().line, "line 2");
    EXPECT_EQ(snapshot[0].back().line, "line 10001");
}

// An index past the end grows the snapshot to index + 1 sessions and fills the gap with empty
// ones. So lines for sessions 0 and 3 give four sessions, two of them empty.
TEST(FTPLogStoreTest, ALineForIndex3CreatesTheSessionsBetween)
{
    FTPLogStore store;
    // A new store has no lines until some AddLine call stores one.
    EXPECT_FALSE(store.HasLines());
    store.AddLine(0, "220 ready", kEncodingUtf8);
    store.AddLine(3, "*** Connected", kEncodingAnsi);
    // A negative index stores nothing: the snapshot keeps four sessions and this text appears in
    // none of them.
    store.AddLine(-1, "not a session", kEncodingAnsi);
    EXPECT_TRUE(store.HasLines());
    const LogSnapshot snapshot = store.Snapshot();
    ASSERT_EQ(snapshot.size(), 4u);
    EXPECT_THAT(snapshot[0], ElementsAre(LogLine{"220 ready", kEncodingUtf8}));
    EXPECT_TRUE(snapshot[1].empty());
    EXPECT_TRUE(snapshot[2].empty());
    EXPECT_THAT(snapshot[3], ElementsAre(LogLine{"*** Connected", kEncodingAnsi}));
    // Tab titles count from one, so index 3 is titled "Session 4".
    EXPECT_EQ(LogTabTitle(3), "Session 4");
}

TEST(FTPLogStoreTest, LinesFromSeveralThreadsAreAllKeptInTheirOrder)
{
    // Threads 0 and 2 write to session 0, and threads 1 and 3 to session 1. Each session gets 2 ×
    // 2000 = 4000 lines.
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    FTPLogStore store;
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t) {
        loggers.emplace_back([&store, t] {
            for (int i = 0; i < kLines; ++i)
                store.AddLine(t % 2, std::to_string(t) + " " + std::to_string(i), kEncodingAnsi);
        });
    }
    // This reader takes snapshots while the loggers are still adding, so Snapshot runs at the same
    // time as AddLine.
    std::thread reader([&store] {
        for (int i = 0; i < 50; ++i)
            store.Snapshot();
    });
    for (std::thread &logger : loggers)
        logger.join();
    reader.join();
    const LogSnapshot snapshot = store.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    // next[t] is the number expected next from thread t. A lost, doubled or reordered line within
    // a session breaks the run 0, 1, 2 and fails the check.
    std::vector<int> next(kThreads, 0);
    for (const SessionLog &log : snapshot) {
        EXPECT_EQ(log.size(), size_t(2 * kLines));
        for (const LogLine &line : log) {
            // std::stoi stops at the space and gives the thread. The text after the first space
            // gives that thread's line number.
            const int thread = std::stoi(line.line);
            const int number = std::stoi(line.line.substr(line.line.find(' ') + 1));
            EXPECT_EQ(number, next[thread]++) << line.line;
        }
    }
}

// Each line is turned into text by the encoding it was added with. The UTF-8 lines pass through
// byte for byte, while the ANSI line's single bytes become multi-byte UTF-8. Each session becomes
// one tab text, with every line ending in "\n".
TEST(FTPLogStoreTest, TabTextsReadEachLineInItsOwnEncoding)
{
    FTPLogStore store;
    store.AddLine(0,
                  "CWD /D\xC3\xBC"
                  "sseldorf",
                  kEncodingUtf8);
    store.AddLine(0, "*** Closed", kEncodingAnsi);
    store.AddLine(1,
                  "CWD /D\xFC"
                  "sseldorf \x80",
                  kEncodingAnsi);
    EXPECT_THAT(BuildLogTabTexts(store.Snapshot()),
                ElementsAre("CWD /D\xC3\xBCsseldorf\n*** Closed\n",
                            "CWD /D\xC3\xBCsseldorf \xE2\x82\xAC\n"));
}

} // namespace
} // namespace mirsand
