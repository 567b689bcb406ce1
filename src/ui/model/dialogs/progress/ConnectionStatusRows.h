#pragma once

// The status lines behind the task progress dialog: one row per step being shown, at most one
// per connection. Reporters on any thread begin, move and end steps; the dialog's 100 ms timer
// copies the rows into its bars and ages the rows whose steps ended, all under one lock, so a
// reporter never touches a widget and the bars repaint only when something they show changed.

#include "ftp/ProgressStep.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand {

// Colours as 0xRRGGBB.
struct StepColorScheme
{
    uint32_t text = 0;
    uint32_t empty = 0;
    uint32_t filled = 0;
    uint32_t frame = 0;
    bool operator==(const StepColorScheme &) const = default;
};

// The scheme of a step kind (0..8); kinds above 8 have none.
bool StepKindColors(uint32_t kind, StepColorScheme &scheme);
// What a line shows for a step of the kind: the step's text, or for kind 0 the fixed
// "Connecting to the server".
std::string StepLineText(uint32_t kind, const std::string &stepText);
inline constexpr const char *kConnectingLineText = "Connecting to the server";
inline constexpr uint32_t kHighestStepKind = 8;

// Pixels of a bar of the width that are filled: (width * position + 1 + range / 2) / range,
// computed in 64 bits and kept within [0, width] (a range of 1 or 2, or a position past the
// range, would otherwise overshoot); 0 for range 0.
int FilledBarWidth(int width, uint32_t position, uint32_t range);

struct ConnectionStatusRow
{
    bool free = false;
    uint32_t age = 0;                   // milliseconds since the step ended (free rows)
    const ProgressStep *step = nullptr; // identity only, never read through
    uint32_t kind = 0;
    std::string text;
    uint32_t range = 0;
    uint32_t position = 0;
    bool operator==(const ConnectionStatusRow &) const = default;
};

// What one bar shows.
struct StatusBarState
{
    bool shown = false;
    std::string text;
    StepColorScheme colors;
    uint32_t range = 0;
    uint32_t position = 0;
    bool operator==(const StatusBarState &) const = default;
};

inline constexpr int kStatusTickMilliseconds = 100;
inline constexpr uint32_t kEndedRowLifetime = 1000; // removed when older than this

class ConnectionStatusTable
{
public:
    explicit ConnectionStatusTable(size_t rowCount);

    size_t RowCount() const { return m_rowCount; }

    // From any thread. A begin takes the row its step already owns (a reporter that reuses one
    // step record from step to step, after a failed step that never ended), else appends while
    // there is room, else overwrites the free row that has been free the longest (the earlier
    // on a tie); with every row busy it is dropped. Progress and end act on the busy row of
    // their step and are dropped when there is none; an end shows a full bar.
    void Begin(const ProgressStep &step);
    void Progress(const ProgressStep &step);
    void End(const ProgressStep &step);

    // One timer tick: sets the bars (one per row slot; bars.size() is the row count) from the
    // rows and returns, per bar, whether what it shows changed; then ages the free rows and
    // removes those older than the lifetime (the rows below move up a slot).
    std::vector<bool> Tick(std::vector<StatusBarState> &bars);

    // A copy of the rows, for tests and benchmarks.
    std::vector<ConnectionStatusRow> Rows() const;

private:
    ConnectionStatusRow *BusyRowOf(const ProgressStep &step);

    const size_t m_rowCount;
    mutable std::mutex m_mutex; // guards m_rows
    std::vector<ConnectionStatusRow> m_rows;
};

} // namespace mirsand
