#pragma once

// The visible rows in display order, kept in a gap buffer: the free space sits where the last
// insertion or removal happened, so a run of changes that moves through the list in one
// direction (expanding directory after directory from the top, collapsing from the bottom, the
// merge after a reload walking the list) moves each row only once instead of shifting the whole
// tail of the list on every change. Access by index stays constant time.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace mirsand {

template<typename T>
class GapList
{
public:
    size_t size() const { return m_items.size() - (m_gapEnd - m_gapBegin); }
    bool empty() const { return size() == 0; }

    const T &operator[](size_t index) const
    {
        assert(index < size());
        return m_items[index < m_gapBegin ? index : index + (m_gapEnd - m_gapBegin)];
    }
    T &operator[](size_t index)
    {
        assert(index < size());
        return m_items[index < m_gapBegin ? index : index + (m_gapEnd - m_gapBegin)];
    }

    // Inserts [first, last) before position.
    template<typename Iterator>
    void Insert(size_t position, Iterator first, Iterator last)
    {
        const size_t count = static_cast<size_t>(std::distance(first, last));
        assert(position <= size());
        Reserve(count);
        MoveGap(position);
        for (; first != last; ++first)
            m_items[m_gapBegin++] = *first;
    }

    void Erase(size_t position, size_t count)
    {
        assert(position + count <= size());
        MoveGap(position);
        for (size_t i = 0; i < count; ++i)
            m_items[m_gapEnd + i] = T();
        m_gapEnd += count;
    }

    void Clear()
    {
        m_items.clear();
        m_gapBegin = 0;
        m_gapEnd = 0;
    }

private:
    // Moves the gap so that it starts at position; the rows between move across it once.
    void MoveGap(size_t position)
    {
        if (position < m_gapBegin) {
            const size_t count = m_gapBegin - position;
            std::move_backward(m_items.begin() + static_cast<ptrdiff_t>(position),
                               m_items.begin() + static_cast<ptrdiff_t>(m_gapBegin),
                               m_items.begin() + static_cast<ptrdiff_t>(m_gapEnd));
            m_gapBegin -= count;
            m_gapEnd -= count;
        } else if (position > m_gapBegin) {
            const size_t count = position - m_gapBegin;
            std::move(m_items.begin() + static_cast<ptrdiff_t>(m_gapEnd),
                      m_items.begin() + static_cast<ptrdiff_t>(m_gapEnd + count),
                      m_items.begin() + static_cast<ptrdiff_t>(m_gapBegin));
            m_gapBegin += count;
            m_gapEnd += count;
        }
    }

    // Makes the gap at least count long; the storage at least doubles so that a long series of
    // insertions costs amortised constant time per row.
    void Reserve(size_t count)
    {
        const size_t gap = m_gapEnd - m_gapBegin;
        if (gap >= count)
            return;
        const size_t used = size();
        const size_t capacity = std::max({m_items.size() * 2, used + count, size_t(64)});
        std::vector<T> items(capacity);
        std::move(m_items.begin(), m_items.begin() + static_cast<ptrdiff_t>(m_gapBegin),
                  items.begin());
        const size_t tail = m_items.size() - m_gapEnd;
        std::move(m_items.begin() + static_cast<ptrdiff_t>(m_gapEnd), m_items.end(),
                  items.end() - static_cast<ptrdiff_t>(tail));
        m_items = std::move(items);
        m_gapEnd = capacity - tail;
    }

    std::vector<T> m_items; // [0, gapBegin) and [gapEnd, size) hold the rows
    size_t m_gapBegin = 0;
    size_t m_gapEnd = 0;
};

} // namespace mirsand
