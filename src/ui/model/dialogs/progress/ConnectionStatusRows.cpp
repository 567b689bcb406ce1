/*
 * Maps step kinds to colour schemes and line texts, works out how much of a bar is filled, and
 * keeps the table of rows. Reporters fill the table through Begin, Progress and End, and the
 * dialog's timer reads it through Tick. A row is matched to its step by the address of the
 * ProgressStep record. A row stays busy until End marks it free; after that it ages by one tick
 * interval per Tick and is erased once past the lifetime. Every access to the rows takes m_mutex.
 */
#include "ui/model/dialogs/progress/ConnectionStatusRows.h"

#include <algorithm>

namespace mirsand {
namespace {

// Text, empty part, filled part, frame; the text is black in every scheme.
constexpr StepColorScheme kConnectColors{0x000000, 0xFFFF00, 0xA8A300, 0x4C4A00};
constexpr StepColorScheme kListColors{0x000000, 0xFFB685, 0xFF6D00, 0xAD4600};
constexpr StepColorScheme kMakeDirectoryColors{0x000000, 0x7CDD7C, 0x00B500, 0x057A05};
constexpr StepColorScheme kRenameColors{0x000000, 0xFF7BEC, 0xD100B3, 0x872E7A};
constexpr StepColorScheme kDeleteColors{0x000000, 0xFFA4A4, 0xFF0000, 0x7C0000};
constexpr StepColorScheme kTransferColors{0x000000, 0x8FDAFF, 0x039FFF, 0x025589};

// Indexed by the step kind's number. Uploads and downloads share one scheme, as do the two renames
// and the two deletes.
constexpr StepColorScheme kKindColors[kHighestStepKind + 1] = {
    kConnectColors,       // 0 connecting
    kListColors,          // 1 listing
    kMakeDirectoryColors, // 2 creating a directory
    kRenameColors,        // 3 renaming a directory
    kDeleteColors,        // 4 deleting a directory
    kTransferColors,      // 5 uploading
    kTransferColors,      // 6 downloading
    kRenameColors,        // 7 renaming a file
    kDeleteColors,        // 8 deleting a file
};

ConnectionStatusRow RowOf(const ProgressStep &step)
{
    ConnectionStatusRow row;
    row.step = &step;
    // The kind is kept as a number, so Tick can also meet kinds past the end of the table.
    row.kind = static_cast<uint32_t>(step.kind);
    row.text = step.text;
    row.range = step.range;
    row.position = step.position;
    return row;
}

} // namespace

bool StepKindColors(uint32_t kind, StepColorScheme &scheme)
{
    if (kind > kHighestStepKind)
        return false;
    scheme = kKindColors[kind];
    return true;
}

std::string StepLineText(uint32_t kind, const std::string &stepText)
{
    // Only kind 0 (Connect) ignores the step's own text.
    return kind == static_cast<uint32_t>(ProgressStepKind::Connect) ? kConnectingLineText
                                                                    : stepText;
}

int FilledBarWidth(int width, uint32_t position, uint32_t range)
{
    if (range == 0 || width <= 0)
        return 0;
    // Width 100, position 50, range 100 gives (5000 + 1 + 50) / 100 = 50. Width 100, range 1,
    // position 1 gives 101, which is cut to 100.
    const uint64_t filled = (uint64_t(width) * position + 1 + range / 2) / range;
    return filled > uint64_t(width) ? width : static_cast<int>(filled);
}

ConnectionStatusTable::ConnectionStatusTable(size_t rowCount)
    : m_rowCount(rowCount)
{
    m_rows.reserve(rowCount);
}

ConnectionStatusRow *ConnectionStatusTable::BusyRowOf(const ProgressStep &step)
{
    for (ConnectionStatusRow &row : m_rows) {
        // Free rows are skipped, so once a step has ended, a new begin of the same record takes a
        // slot like any other step would.
        if (!row.free && row.step == &step)
            return &row;
    }
    return nullptr;
}

void ConnectionStatusTable::Begin(const ProgressStep &step)
{
    // The row is built before locking, so copying the step's text happens outside the lock.
    ConnectionStatusRow fresh = RowOf(step);
    std::lock_guard lock(m_mutex);
    if (ConnectionStatusRow *own = BusyRowOf(step)) {
        *own = std::move(fresh);
        return;
    }
    if (m_rows.size() < m_rowCount) {
        m_rows.push_back(std::move(fresh));
        return;
    }
    ConnectionStatusRow *oldest = nullptr;
    for (ConnectionStatusRow &row : m_rows) {
        // Only a strictly older row replaces the choice, so on equal ages the row earlier in the
        // table is chosen.
        if (row.free && (!oldest || row.age > oldest->age))
            oldest = &row;
    }
    if (oldest)
        *oldest = std::move(fresh);
}

void ConnectionStatusTable::Progress(const ProgressStep &step)
{
    std::lock_guard lock(m_mutex);
    if (ConnectionStatusRow *row = BusyRowOf(step)) {
        row->kind = static_cast<uint32_t>(step.kind);
        row->text = step.text;
        row->range = step.range;
        row->position = step.position;
    }
}

void ConnectionStatusTable::End(const ProgressStep &step)
{
    std::lock_guard lock(m_mutex);
    // The row keeps its kind and text; a range and position of 1 make the bar full while the row
    // ages.
    if (ConnectionStatusRow *row = BusyRowOf(step)) {
        row->free = true;
        row->age = 0;
        row->range = 1;
        row->position = 1;
    }
}

std::vector<bool> ConnectionStatusTable::Tick(std::vector<StatusBarState> &bars)
{
    std::vector<bool> changed(bars.size(), false);
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < bars.size(); ++i) {
        StatusBarState &bar = bars[i];
        const StatusBarState before = bar;
        // Slots past the last row hide their bar.
        if (i >= m_rows.size()) {
            bar.shown = false;
        } else {
            const ConnectionStatusRow &row = m_rows[i];
            // A kind the table does not know keeps the line's text and colours.
            StepColorScheme scheme;
            if (StepKindColors(row.kind, scheme)) {
                bar.colors = scheme;
                bar.text = StepLineText(row.kind, row.text);
            }
            bar.range = row.range;
            bar.position = row.position;
            bar.shown = true;
        }
        // Each bar is compared with how it was before this tick, so bars that did not change are
        // not repainted.
        changed[i] = !(bar == before);
    }
    // Rows are aged after the bars are set, so a row that has just ended is shown, full, at least
    // once.
    for (ConnectionStatusRow &row : m_rows) {
        if (row.free)
            row.age += kStatusTickMilliseconds;
    }
    // Erasing moves later rows up a slot. With a tick of 100 and a lifetime of 1000, a free row
    // reaches 1100 and is removed at the end of the eleventh tick after its end.
    std::erase_if(m_rows, [](const ConnectionStatusRow &row) {
        return row.free && row.age > kEndedRowLifetime;
    });
    return changed;
}

std::vector<ConnectionStatusRow> ConnectionStatusTable::Rows() const
{
    std::lock_guard lock(m_mutex);
    // The rows are copied under the lock, so the caller gets them as they were at one moment.
    return m_rows;
}

} // namespace mirsand
