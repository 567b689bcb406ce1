/*
 * Lays out columns left to right in a width. Mandatory widths are reserved first, optional columns
 * are kept in order while they fit what is left, and the last flexible column kept takes the
 * leftover. The panel columns and the name-cell parts both go through LayoutColumns, and
 * HitTestParts reads its result.
 */
#include "ui/model/panels/ColumnLayout.h"

namespace mirsand {

std::vector<LaidOutColumn> LayoutColumns(const std::vector<ColumnSpec> &wanted, int width)
{
    int remaining = width;
    for (const ColumnSpec &spec : wanted) {
        if (spec.mandatory)
            remaining -= spec.width;
    }
    std::vector<LaidOutColumn> columns;
    int used = 0;
    int flexible = -1;
    for (const ColumnSpec &spec : wanted) {
        if (!spec.mandatory) {
            // Example: width 300, name 150 (mandatory), size 90, date 80, time 60. Remaining
            // starts at 150 and size leaves 60. Date does not fit, so date and time are dropped,
            // and the name grows by 60 to 210.
            if (spec.width > remaining) {
                remaining = 0; // this one and every later optional one are left out
                continue;
            }
            remaining -= spec.width;
        }
        if (spec.flexible)
            flexible = static_cast<int>(columns.size());
        columns.push_back({spec.kind, 0, spec.width});
        used += spec.width;
    }
    // Mandatory columns are never shrunk: when they exceed width, the columns run past it.
    if (used < width && flexible >= 0)
        columns[static_cast<size_t>(flexible)].width += width - used;
    int x = 0;
    for (LaidOutColumn &column : columns) {
        column.x = x;
        x += column.width;
    }
    return columns;
}

std::vector<ColumnSpec> PanelColumnSpecs(int nameSampleWidth, int sizeSampleWidth,
                                         int dateSampleWidth, int timeSampleWidth)
{
    return {
        {static_cast<int>(ColumnKind::Name), nameSampleWidth + 52, true, true},
        {static_cast<int>(ColumnKind::Size), sizeSampleWidth + 8, false, false},
        {static_cast<int>(ColumnKind::Date), dateSampleWidth + 8, false, false},
        {static_cast<int>(ColumnKind::Time), timeSampleWidth + 8, false, false},
    };
}

std::vector<LaidOutColumn> LayoutNameParts(const RowDisplayInfo &info, int nameColumnWidth)
{
    std::vector<ColumnSpec> parts;
    auto add = [&](NamePartKind kind, int width, bool flexible = false) {
        parts.push_back({static_cast<int>(kind), width, true, flexible});
    };
    add(NamePartKind::Indent, info.indent);
    add(NamePartKind::Expander, 16);
    add(NamePartKind::SyncIcon, 12);
    if (info.kind == RowKind::RuleError) {
        if (info.ruleMarker != -1)
            add(NamePartKind::RuleMarker, 18);
    } else {
        add(NamePartKind::ItemIcon, 18);
        if (info.accessMarker != -1)
            add(NamePartKind::AccessMarker, 16);
        if (info.ruleMarker != -1)
            add(NamePartKind::RuleMarker, 16);
    }
    add(NamePartKind::Text, 0, true);
    // Text has width 0, so it gets exactly what the fixed parts leave of the width minus 4, or
    // stays 0 when they fill it.
    return LayoutColumns(parts, nameColumnWidth - 4);
}

int HitTestParts(const std::vector<LaidOutColumn> &parts, int x)
{
    // Scanning from the end makes the later part win on an edge that two parts share.
    for (int i = static_cast<int>(parts.size()) - 1; i >= 0; --i) {
        const LaidOutColumn &part = parts[static_cast<size_t>(i)];
        if (part.x <= x)
            return x <= part.x + part.width ? i : -1;
    }
    return -1;
}

} // namespace mirsand
