#pragma once
// Work that blocks (file reads and writes, host-name lookups) runs off the thread that polls the
// client's io_context, so that it never waits on the disk or the network's name service. The
// awaiting coroutine resumes on its own executor once the work is done.
//
// The work never touches the awaiting side's io_context: it leaves its result in a slot they
// share, and the awaiting coroutine looks for it on a short timer of its own executor. So the
// owner may drop the coroutine, or destroy its io_context, while the work runs: the work
// finishes unobserved and nothing is posted into a freed io_context.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tide_link/result.h"

namespace tide_link {

// The pool for file work; made on first use, joined at exit. Any thread.
boost::asio::thread_pool& blocking_pool();

// Host-name lookups each get a thread of their own, started when asked for and never joined: a
// lookup may sit in the system's resolver until that gives up (minutes, when a name server drops
// packets), and neither a later lookup, a client nor the process's exit waits for it. At most
// this many run at once, so that lookups stuck after their clients have gone cannot pile up
// threads without bound.
inline constexpr std::size_t kMaxPendingLookups = 16;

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

// The job that runs `work` and leaves its result in `slot`; it owns both.
template <class Work>
auto filling(std::shared_ptr<ResultSlot<Stored<Work>>> slot, Work work) {
  return [slot = std::move(slot), work = std::move(work)]() mutable {
    Stored<Work> value = [&] {
      if constexpr (std::is_void_v<Returned<Work>>) {
        work();
        return std::monostate{};
      } else {
        return work();
      }
    }();
    std::lock_guard lock(slot->mutex);
    slot->value.emplace(std::move(value));
  };
}

// Starts `job` on a new thread that is never joined; fails, without running it, while
// kMaxPendingLookups jobs started here are still running, or when no thread can be started,
// with a text that says why.
Status<std::string> start_lookup_thread(std::function<void()> job);

}  // namespace blocking_detail

// Runs `work()` on `pool` and gives its result back to the awaiting coroutine, on the awaiting
// coroutine's executor. `work` must not throw, and must own or outlive everything it touches:
// it may run on after the awaiting side has gone.
//
// Not a coroutine itself: GCC 12 miscompiles init-captures of a coroutine's own parameters (a
// double free), so the work is moved into the pool's job here and only the slot goes into the
// coroutine.
template <class Work>
boost::asio::awaitable<blocking_detail::Returned<Work>> run_blocking(
    Work work, boost::asio::thread_pool& pool = blocking_pool()) {
  auto slot = std::make_shared<blocking_detail::ResultSlot<blocking_detail::Stored<Work>>>();
  boost::asio::post(pool, blocking_detail::filling(slot, std::move(work)));
  return blocking_detail::await_result<blocking_detail::Returned<Work>>(std::move(slot));
}

// As run_blocking, on a lookup thread of its own (see kMaxPendingLookups). When none may be
// started, `work` is not run and the result is the text that says why.
template <class Work>
Result<boost::asio::awaitable<blocking_detail::Returned<Work>>, std::string> run_lookup(Work work) {
  auto slot = std::make_shared<blocking_detail::ResultSlot<blocking_detail::Stored<Work>>>();
  auto started =
      blocking_detail::start_lookup_thread(blocking_detail::filling(slot, std::move(work)));
  if (!started) return Err(std::move(started).error());
  return blocking_detail::await_result<blocking_detail::Returned<Work>>(std::move(slot));
}

}  // namespace tide_link
