#pragma once

// One scroll position shared by every shown panel tree, keyboard navigation of the selection,
// keeping the selected row visible, and animated scrolling, insertion and removal of rows. Rows
// are 19 px high and one empty row stays below the last. Animations scroll the existing pixels
// of the back buffers and paint only the newly uncovered strips, in at most five steps of 30 ms.
// UI thread only.

#include "ui/model/panels/RowView.h"
#include "ui/model/panels/TreeRowModel.h"

#include <memory>
#include <vector>

namespace mirsand {

class RowListController : public SelectionObserver, public RowModelObserver
{
public:
    explicit RowListController(std::shared_ptr<TreeRowModel> model,
                               PacingClock &clock = SystemPacingClock());
    ~RowListController() override;
    RowListController(const RowListController &) = delete;
    RowListController &operator=(const RowListController &) = delete;

    void AddView(RowView *view);
    void RemoveView(RowView *view);
    void RepaintViews();

    void ScrollTo(int target, bool animated);
    void EnsureVisible(int top, int bottom);
    int Scroll() const { return m_scroll; }
    int MaxPageHeight() const;

    // The pointer on the rows. A press selects the row under the pointer (-1: none) and leaves
    // the rows where they are until the button is released: the scroll that keeps the selection
    // visible with its margin waits for ReleasePointer, so the row never moves away from under
    // the pointer. The second press of a double click acts on the row the first press took,
    // although the release between them may have scrolled another row under the pointer.
    // Returns the selected index afterwards.
    int PressPointer(int rowUnderPointer, bool secondOfDoubleClick);
    void ReleasePointer();

    void SelectFirst();
    void SelectLast();
    void SelectPrevious();
    void SelectNext();
    void PageUp();
    void PageDown();
    void ScrollToEnd();

    const std::shared_ptr<TreeRowModel> &Model() const { return m_model; }
    int SelectedIndex() const { return m_selectedIndex; }

    // SelectionObserver
    void OnSelectionChanged() override;
    // RowModelObserver
    void OnRowsChanged(int first, int count) override;
    void OnRowsInserted(int first, int count) override;
    void OnRowsRemoved(int first, int count) override;
    void OnRowsReset() override;

private:
    int RowCount() const { return m_model->RowCount(); }
    int PageStep() const;
    void Select(int index);
    // Pacing between animation steps: 30 ms after the previous step, when at least 10 are left.
    void PaceStep(int step);
    template<typename Function>
    void ForEachView(Function function);

    std::shared_ptr<TreeRowModel> m_model;
    PacingClock &m_clock;
    int m_selectedIndex = -1;
    std::vector<RowView *> m_views; // not owned; in registration order
    // A press is selecting: a changed selection waits with its scroll for the release.
    bool m_pointerSelecting = false;
    bool m_scrollOnRelease = false;
    // The row the last press took, and its index then: a double click's second press acts on
    // it while it is still at that index.
    std::weak_ptr<TreeRow> m_pressedRow;
    int m_pressedIndex = -1;
    int m_scroll = 0;
    bool m_stale = false;
    uint32_t m_lastStep = 0;
};

// The number of animation steps for a distance: distance / 19, at least 2, at most 5.
int AnimationSteps(int distance);

} // namespace mirsand
