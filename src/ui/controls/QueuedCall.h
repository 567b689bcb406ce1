#pragma once

// A call queued from a worker thread to the thread of a window or object, never waiting for it.
// Qt's event queue hands the call over through locks that ThreadSanitizer cannot see (Qt is not
// built with it): without a word, everything the worker wrote before queueing (the call's own
// object, the data it holds) would seem to race with the call's run on the receiving thread. In
// a ThreadSanitizer build the hand-over is told to the sanitizer at both ends; in other builds
// this is a plain queued invokeMethod. Every call our code queues across threads goes through
// QueueCallTo, so that a race the queue does not cover (data the worker goes on writing after
// queueing, a node the UI thread shows) is still reported.

#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace mirsand {
namespace queued_call {

inline void MarkHandedOver([[maybe_unused]] const void *where)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(where));
#endif
}

inline void MarkTakenOver([[maybe_unused]] const void *where)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(where));
#endif
}

// Qt moves the call into the object it queues, as the last thing it writes before posting: each
// copy or move marks its new place handed over, and the receiving side takes over that place
// before it reads the call, whether it runs it or (its receiver gone) only destroys it. The
// object is shared by count with the sending thread, which destroys it when it lets go last:
// after the run the place is handed back, and the destructor takes it over on either side.
template<typename Call>
class HandedOver
{
public:
    explicit HandedOver(Call call)
        : m_call(std::move(call))
    {
        MarkHandedOver(this);
    }
    HandedOver(HandedOver &&other)
        : m_call(std::move(other.m_call))
    {
        MarkHandedOver(this);
    }
    HandedOver(const HandedOver &other)
        : m_call(other.m_call)
    {
        MarkHandedOver(this);
    }
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;
    ~HandedOver() { MarkTakenOver(this); }

    void operator()()
    {
        MarkTakenOver(this);
        m_call();
        MarkHandedOver(this);
    }

private:
    Call m_call;
};

} // namespace queued_call

// Runs call on receiver's thread from its event loop; dropped when receiver is destroyed first.
template<typename Call>
void QueueCallTo(QObject *receiver, Call &&call)
{
    QMetaObject::invokeMethod(receiver,
                              queued_call::HandedOver<std::decay_t<Call>>(std::forward<Call>(call)),
                              Qt::QueuedConnection);
}

} // namespace mirsand
