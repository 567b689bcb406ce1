#pragma once

// Helpers of the panel tests: a comparison tree from small local and server trees, a text
// picture of the visible rows, and observers that record what they are told.

#include "engine/compare/ComparisonFixture.h"
#include "ui/model/panels/RowListController.h"
#include "ui/model/panels/TreeRowModel.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {

// One line per visible row: two blanks per level, the name (local, else server), "/" for a
// directory, "+" when expanded.
inline std::string VisibleRows(const TreeRowModel &model)
{
    std::string out;
    for (int i = 0; i < model.RowCount(); ++i) {
        const TreeRow &row = *model.RowAt(i);
        out.append(static_cast<size_t>(ComputeRowIndent(row) / kIndentPerLevel) * 2, ' ');
        const ModelNode &node = *row.GetNode();
        out += node.localName.empty() ? node.serverName : node.localName;
        if (row.IsDirectory())
            out += static_cast<const DirectoryRow &>(row).expanded ? "/+" : "/";
        out += "\n";
    }
    return out;
}

// The index of the visible row with that local (else server) name at any level; -1 when none.
inline int RowIndexOf(const TreeRowModel &model, const std::string &name)
{
    for (int i = 0; i < model.RowCount(); ++i) {
        const ModelNode &node = *model.RowAt(i)->GetNode();
        if ((node.localName.empty() ? node.serverName : node.localName) == name)
            return i;
    }
    return -1;
}

inline void Load(TreeRowModel &model, TreeBuilder &tree)
{
    model.MergeChildren(model.Reload(tree.Build()));
}

class RecordingObserver : public SelectionObserver, public RowModelObserver
{
public:
    void OnSelectionChanged() override { log.push_back("selection"); }
    void OnRowsChanged(int first, int count) override { Add("changed", first, count); }
    void OnRowsInserted(int first, int count) override { Add("inserted", first, count); }
    void OnRowsRemoved(int first, int count) override { Add("removed", first, count); }
    void OnRowsReset() override { log.push_back("reset"); }

    std::vector<std::string> log;

private:
    void Add(const char *what, int first, int count)
    {
        log.push_back(std::string(what) + " " + std::to_string(first) + " " +
                      std::to_string(count));
    }
};

// A pacing clock that never waits; it records the sleeps it was asked for.
class InstantClock : public PacingClock
{
public:
    uint32_t Now() override { return now; }
    void Sleep(uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }

    uint32_t now = 1000;
    std::vector<uint32_t> sleeps;
};

// A view that records every call as text.
class RecordingView : public RowView
{
public:
    RecordingView(int pageHeight, int screenLeft)
        : page(pageHeight)
        , left(screenLeft)
    {}

    int PageHeight() const override { return page; }
    int ScreenLeft() const override { return left; }
    void SetScrollBar(int position, int totalHeight, bool show) override
    {
        calls.push_back("bar " + std::to_string(position) + " " + std::to_string(totalHeight) +
                        (show ? " shown" : " hidden"));
        scrollBarShown = show;
    }
    void PaintRows(int firstRow, int y, int top, int bottom) override
    {
        calls.push_back("paint " + std::to_string(firstRow) + "@" + std::to_string(y) + " [" +
                        std::to_string(top) + "," + std::to_string(bottom) + ")");
    }
    bool ScrollBy(int y, int dy) override
    {
        calls.push_back("scroll " + std::to_string(y) + " " + std::to_string(dy));
        return true;
    }
    void Update() override {}

    // The calls of one kind ("paint", "scroll", "bar").
    std::vector<std::string> Calls(const std::string &kind) const
    {
        std::vector<std::string> result;
        for (const auto &call : calls) {
            if (call.rfind(kind + " ", 0) == 0)
                result.push_back(call);
        }
        return result;
    }

    int page;
    int left;
    bool scrollBarShown = false;
    std::vector<std::string> calls;
};

} // namespace mirsand::test
