#pragma once
// Work that blocks (file reads and writes, host-name lookups) runs on small process-wide pools of
// threads, so that the thread polling the client's io_context never waits on the disk or the
// network's name service. The awaiting coroutine resumes on its own executor once the work is
// done.
//
// The pool never touches the awaiting side's io_context: the work leaves its result in a slot
// they share, and the awaiting coroutine looks for it on a short timer of its own executor.
// So the owner may drop the coroutine, or destroy its io_context, while the work runs: the work
// finishes unobserved and nothing is posted into a freed io_context.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tide_link {

// The pool for file work; made on first use, joined at exit. Any thread.
boost::asio::thread_pool& blocking_pool();

// The pool for host-name lookups; made on first use and never joined: a lookup may sit in the
// system's resolver until that gives up, and neither a client nor the process's exit waits for
// it. Any thread.
boost::asio::thread_pool& lookup_pool();

// How often an awaiting coroutine looks for its work's result while its io_context runs.
inline constexpr std::chrono::milliseconds kBlockingResultCheck{5};

namespace blocking_detail {

template <class Work>
using Returned = std::invoke_result_t<Work&>;
template <class Work>
using Stored = std::conditional_t<std::is_void_v<Returned<Work>>, std::monostate, Returned<Work>>;

// Shared by the work (which fills it once) and the awaiting coroutine (which takes it).
template <class Value>
struct ResultSlot {
  std::mutex mutex;
  std::optional<Value> value;
};

template <class R, class Value>
boost::asio::awaitable<R> await_result(std::shared_ptr<ResultSlot<Value>> slot) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    {
      std::lock_guard lock(slot->mutex);
      if (slot->value) {
        if constexpr (std::is_void_v<R>) {
          co_return;
        } else {
          co_return std::move(*slot->value);
        }
      }
    }
    timer.expires_after(kBlockingResultCheck);
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
}

}  // namespace blocking_detail

// What becomes of work whose awaiting side has gone before the work started.
enum class IfAbandoned {
  Run,   // it runs all the same (a file write that should still land)
  Skip,  // it is left out (a lookup whose answer nobody wants)
};

// Runs `work()` on `pool` and gives its result back to the awaiting coroutine, on the awaiting
// coroutine's executor. `work` must not throw, and must own or outlive everything it touches:
// it may run on after the awaiting side has gone.
//
// Not a coroutine itself: GCC 12 miscompiles init-captures of a coroutine's own parameters (a
// double free), so the work is moved into the pool's job here and only the slot goes into the
// coroutine.
template <class Work>
boost::asio::awaitable<blocking_detail::Returned<Work>> run_blocking(
    Work work, boost::asio::thread_pool& pool = blocking_pool(),
    IfAbandoned if_abandoned = IfAbandoned::Run) {
  using Value = blocking_detail::Stored<Work>;
  using Slot = blocking_detail::ResultSlot<Value>;
  auto slot = std::make_shared<Slot>();
  // Only the awaiting coroutine's frame owns the slot of work that may be skipped, so the slot
  // goes when the awaiting side does.
  std::shared_ptr<Slot> kept = if_abandoned == IfAbandoned::Run ? slot : nullptr;
  boost::asio::post(pool, [kept = std::move(kept), wanted = std::weak_ptr<Slot>(slot),
                           work = std::move(work)]() mutable {
    std::shared_ptr<Slot> target = kept ? std::move(kept) : wanted.lock();
    if (!target) return;
    Value value = [&] {
      if constexpr (std::is_void_v<blocking_detail::Returned<Work>>) {
        work();
        return std::monostate{};
      } else {
        return work();
      }
    }();
    std::lock_guard lock(target->mutex);
    target->value.emplace(std::move(value));
  });
  return blocking_detail::await_result<blocking_detail::Returned<Work>>(std::move(slot));
}

}  // namespace tide_link
