#pragma once

// Columns of the panel trees and the parts of a row's name cell. The wanted columns are laid out
// left to right in a width; optional ones that no longer fit are left out (with a narrow panel
// the time column goes first, then the date, then the size), and the flexible one takes what
// is left.

#include "ui/model/panels/RowDisplayInfo.h"

#include <vector>

namespace mirsand {

enum class ColumnKind : int32_t
{
    Name = 0,
    Size = 1,
    Date = 2,
    Time = 3,
};

struct ColumnSpec
{
    int kind = 0;
    int width = 0;
    bool mandatory = false;
    bool flexible = false;
};

struct LaidOutColumn
{
    int kind = 0;
    int x = 0;
    int width = 0;
};

std::vector<LaidOutColumn> LayoutColumns(const std::vector<ColumnSpec> &wanted, int width);

// The four columns from their measured text widths: the name ("XXXXXXXXXXXX" + 52, mandatory
// and flexible), the size ("9 999 999 999" + 8), the date and the time (their formats' width
// samples + 8), the last three optional.
std::vector<ColumnSpec> PanelColumnSpecs(int nameSampleWidth, int sizeSampleWidth,
                                         int dateSampleWidth, int timeSampleWidth);
inline constexpr const char *kNameWidthSample = "XXXXXXXXXXXX";
inline constexpr const char *kSizeWidthSample = "9 999 999 999";

enum class NamePartKind : int32_t
{
    Indent = 0,
    Expander = 1,
    SyncIcon = 2,
    ItemIcon = 3,
    AccessMarker = 4,
    RuleMarker = 5,
    Text = 6, // the name, or the error text of a rule-error row
};

// The name cell's parts for a row, laid out from x 0 in the name column's width minus 4: the
// indent, the expander (16), the sync icon (12); for a rule-error row the rule marker (18, when
// set) and the error text; for other rows the item icon (18), the access marker and the rule
// marker (16 each, when set) and the name. Every part is mandatory; the text takes the rest.
std::vector<LaidOutColumn> LayoutNameParts(const RowDisplayInfo &info, int nameColumnWidth);

// The part under x: searching from the last part backwards, the first whose left edge is at or
// left of x, when x is at or left of its right edge. -1 when none.
int HitTestParts(const std::vector<LaidOutColumn> &parts, int x);

} // namespace mirsand
