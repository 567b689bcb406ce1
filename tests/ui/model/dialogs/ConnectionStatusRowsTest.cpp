// The status rows behind the progress dialog: where begun steps land, what ends and ticks do
// to them, what the bars show, and reporters on several threads while the timer ticks.

#include "ui/model/dialogs/progress/ConnectionStatusRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace mirsand {
namespace {

using ::testing::ElementsAreArray;

// One report: 'b' begin, 'p' progress, 'e' end of step record `step` (a..d), or 't' for
// `count` timer ticks.
struct Report
{
    // 'b', 'p', 'e' or 't'. Every other field is ignored for 't' except count.
    char what;
    // Chooses one of the four ProgressStep records with step - 'a', so only the letters a to d are
    // valid.
    char step = 'a';
    // Cast to ProgressStepKind before use. The default is 5, and the tests also pass 9, a value
    // outside the known kinds.
    uint32_t kind = 5;
    const char *text = "";
    uint32_t range = 0;
    uint32_t position = 0;
    // Read only for 't', as the number of Tick calls to make.
    int count = 1;
};

Report Begin(char step, const char *text, uint32_t kind = 5, uint32_t range = 0,
             uint32_t position = 0)
{
    return {'b', step, kind, text, range, position};
}
Report Progress(char step, const char *text, uint32_t kind, uint32_t range, uint32_t position)
{
    return {'p', step, kind, text, range, position};
}
Report End(char step)
{
    return {'e', step};
}
Report Ticks(int count)
{
    // The step, kind, text, range and position given here are placeholders that a tick never
    // reads.
    return {'t', 'a', 0, "", 0, 0, count};
}

// "text kind range/position busy" or "... free age".
std::string Describe(const ConnectionStatusRow &row)
{
    // Busy rows show no age. In the cases below, an ended row's age grows by 100 on each tick, so
    // ten ticks give 1000.
    return row.text + " " + std::to_string(row.kind) + " " + std::to_string(row.range) + "/" +
           std::to_string(row.position) +
           (row.free ? " free " + std::to_string(row.age) : std::string(" busy"));
}

struct SequenceCase
{
    const char *name;
    // The table's capacity, and also the number of bars handed to each Tick.
    size_t rowCount;
    std::vector<Report> reports;
    std::vector<std::string> rows;
};

// Rows are matched by the address of the ProgressStep record, not by its text. That is why a Begin
// on a letter whose row is still busy takes that row over, while a Begin on a letter whose row is
// free adds a new row. An End sets the range and position to 1/1. In "a new step takes the row
// free the longest", a ends and one tick passes (a is 100), then c ends and one more tick passes
// (a is 200, c is 100), so d takes a's row.
const SequenceCase kSequences[] = {
    {"appends up to the row count, then a begin with every row busy is dropped",
     2,
     {Begin('a', "/a"), Begin('b', "/b"), Begin('c', "/c"), Progress('c', "/c", 5, 9, 9), End('c')},
     {"/a 5 0/0 busy", "/b 5 0/0 busy"}},
    {"progress takes kind, text, range and position",
     1,
     {Begin('a', "/a", 1), Progress('a', "/a/x", 5, 1000, 250)},
     {"/a/x 5 1000/250 busy"}},
    {"an end shows a full bar and keeps the text and kind",
     1,
     {Begin('a', "/a", 1, 10, 3), End('a')},
     {"/a 1 1/1 free 0"}},
    {"reports after the end find no busy row",
     1,
     {Begin('a', "/a"), End('a'), Progress('a', "/z", 4, 9, 9), End('a')},
     {"/a 5 1/1 free 0"}},
    {"a new step takes the row free the longest",
     3,
     {Begin('a', "/a"), Begin('b', "/b"), Begin('c', "/c"), End('a'), Ticks(1), End('c'), Ticks(1),
      Begin('d', "/d")},
     {"/d 5 0/0 busy", "/b 5 0/0 busy", "/c 5 1/1 free 100"}},
    {"on equal ages the earlier free row is taken",
     3,
     {Begin('a', "/a"), Begin('b', "/b"), Begin('c', "/c"), End('c'), End('a'), Ticks(1),
      Begin('d', "/d")},
     {"/d 5 0/0 busy", "/b 5 0/0 busy", "/c 5 1/1 free 100"}},
    {"an ended row stays for ten ticks",
     2,
     {Begin('a', "/a"), Begin('b', "/b"), End('a'), Ticks(10)},
     {"/a 5 1/1 free 1000", "/b 5 0/0 busy"}},
    {"and goes on the eleventh, the rows below moving up",
     2,
     {Begin('a', "/a"), Begin('b', "/b"), End('a'), Ticks(11)},
     {"/b 5 0/0 busy"}},
    {"a begin with the address of a busy row takes that row over",
     2,
     {Begin('a', "/failed", 5, 1000, 400), Begin('b', "/b"), Begin('a', "/next", 2)},
     {"/next 2 0/0 busy", "/b 5 0/0 busy"}},
    {"a free row's address is a new step",
     2,
     {Begin('a', "/a"), End('a'), Begin('a', "/again")},
     {"/a 5 1/1 free 0", "/again 5 0/0 busy"}},
};

TEST(ConnectionStatusRowsTest, SequencesOfReports)
{
    for (const SequenceCase &test : kSequences) {
        SCOPED_TRACE(test.name);
        ConnectionStatusTable table(test.rowCount);
        // One record per letter, kept for the whole case, so every report with the same letter
        // passes the same object, and so the same address, to the table.
        ProgressStep steps[4];
        std::vector<StatusBarState> bars(test.rowCount);
        for (const Report &report : test.reports) {
            ProgressStep &step = steps[report.step - 'a'];
            if (report.what == 't') {
                for (int i = 0; i < report.count; ++i)
                    table.Tick(bars);
                continue;
            }
            // The record is changed before every call. A Progress on 'a' after its End rewrites
            // the record to "/z", but since that row is already free it keeps "/a".
            step.kind = static_cast<ProgressStepKind>(report.kind);
            step.text = report.text;
            step.range = report.range;
            step.position = report.position;
            if (report.what == 'b')
                table.Begin(step);
            else if (report.what == 'p')
                table.Progress(step);
            else
                table.End(step);
        }
        std::vector<std::string> rows;
        for (const ConnectionStatusRow &row : table.Rows())
            rows.push_back(Describe(row));
        EXPECT_THAT(rows, ElementsAreArray(test.rows));
    }
}

TEST(ConnectionStatusRowsTest, TicksShowRowsInBarsAndSayWhatChanged)
{
    ConnectionStatusTable table(3);
    std::vector<StatusBarState> bars(3);
    ProgressStep connect{ProgressStepKind::Connect, "ftp.example.com", 0, 0};
    ProgressStep upload{ProgressStepKind::UploadFile, "/site/f", 1000, 10};
    table.Begin(connect);
    table.Begin(upload);

    // The result has one entry per bar, saying whether that bar changed. Two rows were begun, so
    // the third bar stays hidden and unchanged.
    EXPECT_THAT(table.Tick(bars), ElementsAreArray({true, true, false}));
    StepColorScheme yellow;
    ASSERT_TRUE(StepKindColors(0, yellow));
    // Kind 0 replaces the step's text with a fixed line, while the upload kind shows the step's
    // own text.
    EXPECT_EQ(bars[0].text, "Connecting to the server");
    EXPECT_EQ(bars[0].colors, yellow);
    EXPECT_EQ(yellow.empty, 0xFFFF00u);
    EXPECT_EQ(bars[1].text, "/site/f");
    EXPECT_EQ(bars[1].colors, (StepColorScheme{0x000000, 0x8FDAFF, 0x039FFF, 0x025589}));
    EXPECT_EQ(bars[1].position, 10u);
    EXPECT_TRUE(bars[1].shown);
    EXPECT_FALSE(bars[2].shown);

    // Nothing new: nothing to repaint.
    EXPECT_THAT(table.Tick(bars), ElementsAreArray({false, false, false}));

    // A kind the table does not know keeps the line's text and colours, not its measure.
    upload.kind = static_cast<ProgressStepKind>(9);
    upload.text = "/elsewhere";
    upload.position = 500;
    table.Progress(upload);
    EXPECT_THAT(table.Tick(bars), ElementsAreArray({false, true, false}));
    EXPECT_EQ(bars[1].text, "/site/f");
    EXPECT_EQ(bars[1].colors.filled, 0x039FFFu);
    EXPECT_EQ(bars[1].position, 500u);

    // The first row goes eleven ticks after its end; the second moves up into its bar.
    upload.kind = ProgressStepKind::UploadFile;
    upload.text = "/site/g";
    table.Progress(upload);
    table.End(connect);
    // The connect row is removed within these eleven ticks. The tick after them is the one that
    // reports bar 0 now showing the upload row, with its position 500 and new text, and bar 1
    // hidden.
    for (int i = 0; i < 11; ++i)
        table.Tick(bars);
    EXPECT_THAT(table.Tick(bars), ElementsAreArray({true, true, false}));
    EXPECT_EQ(bars[0].position, 500u);
    EXPECT_EQ(bars[0].text, "/site/g");
    EXPECT_EQ(bars[0].colors.filled, 0x039FFFu);
    EXPECT_FALSE(bars[1].shown);
}

TEST(ConnectionStatusRowsTest, KindsHaveTheirTextsAndColours)
{
    const uint32_t filled[] = {0xA8A300, 0xFF6D00, 0x00B500, 0xD100B3, 0xFF0000,
                               0x039FFF, 0x039FFF, 0xD100B3, 0xFF0000};
    // Kinds 0 to 8 each have a scheme with text colour 0, and only kind 0 replaces the line text.
    for (uint32_t kind = 0; kind <= 8; ++kind) {
        StepColorScheme scheme;
        ASSERT_TRUE(StepKindColors(kind, scheme)) << kind;
        EXPECT_EQ(scheme.filled, filled[kind]) << kind;
        EXPECT_EQ(scheme.text, 0u) << kind;
        EXPECT_EQ(StepLineText(kind, "/x"), kind == 0 ? "Connecting to the server" : "/x");
    }
    // When the kind is unknown, StepKindColors returns false and leaves the scheme it was given
    // unchanged.
    StepColorScheme untouched{1, 2, 3, 4};
    EXPECT_FALSE(StepKindColors(9, untouched));
    EXPECT_EQ(untouched, (StepColorScheme{1, 2, 3, 4}));
}

TEST(ConnectionStatusRowsTest, FilledWidths)
{
    // The filled width is (width * position + range / 2) / range, computed in 64 bits and then
    // limited to the range 0 to width. A range of 0 or a width of 0 or less gives 0. For example,
    // (640 * 1 + 500) / 1000 gives 1.
    struct
    {
        int width;
        uint32_t position;
        uint32_t range;
        int filled;
    } const cases[] = {
        {100, 1, 3, 34}, // (100 + 1 + 1) / 3
        {100, 0, 3, 0},
        {100, 7, 0, 0},   // no measure
        {100, 3, 3, 100}, // full
        {100, 1, 1, 100}, // 101 before the clamp
        {100, 2, 2, 100}, // 101 before the clamp
        {100, 9, 4, 100}, // past the range
        {0, 1, 2, 0},
        {-5, 1, 2, 0},
        {1000, 4000000000u, 4000000000u, 1000}, // the product needs 64 bits
        {200, 2147483648u, 4294967295u, 100},   // half of the biggest range
        {640, 1, 1000, 1},                      // (640 + 1 + 500) / 1000
    };
    for (const auto &test : cases) {
        EXPECT_EQ(FilledBarWidth(test.width, test.position, test.range), test.filled)
            << test.width << " " << test.position << "/" << test.range;
    }
}

TEST(ConnectionStatusRowsTest, ReportersOnSeveralThreadsWhileTicking)
{
    constexpr size_t kRows = 3;
    // Each of the six threads runs 300 steps with ten progress reports each, and the steps where i
    // % 7 == 3 never end. The next Begin on that thread's record then takes over the row left
    // busy.
    constexpr int kThreads = 6; // more reporters than rows: some begins are dropped
    constexpr int kStepsEach = 300;
    ConnectionStatusTable table(kRows);
    // Each reporter decrements this counter when it finishes, and the main loop keeps ticking
    // until it reaches zero.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> reporters;
    for (int t = 0; t < kThreads; ++t) {
        reporters.emplace_back([&table, &running, t] {
            // One record per thread, so a Begin after a step that failed has the same address and
            // takes that row back.
            ProgressStep step; // one record reused from step to step, as workers do
            for (int i = 0; i < kStepsEach; ++i) {
                step.kind = static_cast<ProgressStepKind>(1 + (t + i) % 8);
                step.text = "/t" + std::to_string(t) + "/" + std::to_string(i);
                step.range = 10;
                step.position = 0;
                table.Begin(step);
                for (uint32_t p = 1; p <= 10; ++p) {
                    step.position = p;
                    table.Progress(step);
                }
                if (i % 7 != 3) // some steps fail and never end
                    table.End(step);
            }
            running.fetch_sub(1);
        });
    }
    std::vector<StatusBarState> bars(kRows);
    // Ticks run at the same time as the reports, and after each tick the table must still hold no
    // more rows than its capacity and no bar may be filled past its range.
    while (running.load() > 0) {
        table.Tick(bars);
        EXPECT_LE(table.Rows().size(), kRows);
        for (const StatusBarState &bar : bars)
            EXPECT_LE(bar.position, bar.range);
    }
    // The threads are joined before the final ticks, so no report can arrive during them.
    for (std::thread &reporter : reporters)
        reporter.join();
    // A failed step's row was taken over by the next step of its thread, and every last step
    // ended: eleven ticks leave no row.
    for (int i = 0; i < 11; ++i)
        table.Tick(bars);
    EXPECT_TRUE(table.Rows().empty());
}

} // namespace
} // namespace mirsand
