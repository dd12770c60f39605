#pragma once
// Work that blocks (file reads and writes) runs on a small process-wide pool of threads, so that
// the thread polling the client's io_context never waits on the disk. The awaiting coroutine
// resumes on its own executor once the work is done.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

namespace tide_link {

// The pool; made on first use, joined at exit. Any thread.
boost::asio::thread_pool& blocking_pool();

// Runs `work()` on the pool and gives its result back to the awaiting coroutine. `work` must
// not throw, and must own or outlive everything it touches.
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> run_blocking(Work work) {
  using R = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<R>) {
    co_await boost::asio::co_spawn(
        blocking_pool(),
        [work = std::move(work)]() mutable -> boost::asio::awaitable<void> {
          work();
          co_return;
        },
        boost::asio::use_awaitable);
  } else {
    co_return co_await boost::asio::co_spawn(
        blocking_pool(),
        [work = std::move(work)]() mutable -> boost::asio::awaitable<R> { co_return work(); },
        boost::asio::use_awaitable);
  }
}

}  // namespace tide_link
