#include "ui/model/panels/TreeRows.h"

#include "engine/common/CaseFolding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mirsand {

TreeRow::TreeRow(std::shared_ptr<ModelNode> node, const std::shared_ptr<DirectoryRow> &parent)
    : m_parent(parent)
    , m_parentPointer(parent.get())
    , m_node(std::move(node))
{}

namespace {

// A row's sort name without building it: the text, and whether U+0001 follows it.
struct SortName
{
    std::string_view text;
    bool marked = false;
};

SortName SortNameOf(const ModelNode &node)
{
    if (node.localName.empty())
        return {node.serverName, true};
    return {node.localName, false};
}

// Walks the case-folded units of a sort name, the marker as one more unit.
class SortNameReader
{
public:
    explicit SortNameReader(SortName name)
        : m_name(name)
    {}

    // The next unit, or -1 at the end.
    int64_t Next()
    {
        if (m_pos < m_name.text.size()) {
            const char32_t unit = ReadTextUnit(m_name.text, m_pos);
            return FoldCase(unit);
        }
        if (m_name.marked && !m_markerRead) {
            m_markerRead = true;
            return 1;
        }
        return -1;
    }

private:
    SortName m_name;
    size_t m_pos = 0;
    bool m_markerRead = false;
};

// Case-folded order, as CompareNoCase, over names that may carry the marker.
int CompareFolded(SortName a, SortName b)
{
    SortNameReader readerA(a);
    SortNameReader readerB(b);
    for (;;) {
        const int64_t unitA = readerA.Next();
        const int64_t unitB = readerB.Next();
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
        if (unitA < 0)
            return 0;
    }
}

// Byte order of the sort names with the marker byte 0x01 appended where it belongs.
int CompareBytes(SortName a, SortName b)
{
    const size_t common = std::min(a.text.size(), b.text.size());
    if (const int c = std::memcmp(a.text.data(), b.text.data(), common); c != 0)
        return c < 0 ? -1 : 1;
    auto byteAt = [](SortName name, size_t index) -> int {
        if (index < name.text.size())
            return static_cast<unsigned char>(name.text[index]);
        if (index == name.text.size() && name.marked)
            return 1;
        return -1;
    };
    for (size_t index = common;; ++index) {
        const int byteA = byteAt(a, index);
        const int byteB = byteAt(b, index);
        if (byteA != byteB)
            return byteA < byteB ? -1 : 1;
        if (byteA < 0)
            return 0;
    }
}

} // namespace

int CompareTreeRows(const TreeRow &a, const TreeRow &b)
{
    const bool directoryA = a.IsDirectory();
    if (directoryA != b.IsDirectory())
        return directoryA ? -1 : 1;
    const SortName nameA = SortNameOf(*a.GetNode());
    const SortName nameB = SortNameOf(*b.GetNode());
    const int folded = nameA.marked || nameB.marked ? CompareFolded(nameA, nameB)
                                                    : CompareNoCase(nameA.text, nameB.text);
    if (folded != 0)
        return folded;
    return CompareBytes(nameA, nameB);
}

} // namespace mirsand
