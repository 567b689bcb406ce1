#pragma once

// Counts the heap bytes a benchmark program holds, by replacing the global allocator: include
// this header in exactly one source file of a program. `liveBytes` is what is held now,
// `peakBytes` the most held since a benchmark last set it (store liveBytes into it to start a
// measurement).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace heapcount {

inline std::atomic<int64_t> liveBytes{0};
inline std::atomic<int64_t> peakBytes{0};

// Each block carries its size in front of it, so every form of delete can count it.
inline constexpr size_t kHeader = alignof(std::max_align_t);

inline void *Allocate(size_t size)
{
    auto *block = static_cast<char *>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<size_t *>(block) = size;
    const int64_t now =
        liveBytes.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

inline void Release(void *pointer) noexcept
{
    if (!pointer)
        return;
    char *block = static_cast<char *>(pointer) - kHeader;
    liveBytes.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t *>(block)));
    std::free(block);
}

} // namespace heapcount

void *operator new(size_t size)
{
    return heapcount::Allocate(size);
}
void *operator new[](size_t size)
{
    return heapcount::Allocate(size);
}
void operator delete(void *pointer) noexcept
{
    heapcount::Release(pointer);
}
void operator delete[](void *pointer) noexcept
{
    heapcount::Release(pointer);
}
void operator delete(void *pointer, size_t) noexcept
{
    heapcount::Release(pointer);
}
void operator delete[](void *pointer, size_t) noexcept
{
    heapcount::Release(pointer);
}
