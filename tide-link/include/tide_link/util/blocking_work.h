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

namespace blocking_detail {
// The work as a coroutine of its own: its parameter lives in the coroutine's frame (a lambda
// coroutine's captures would not outlive the lambda).
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> run_here(Work work) {
  if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
    work();
    co_return;
  } else {
    co_return work();
  }
}
}  // namespace blocking_detail

// Runs `work()` on the pool and gives its result back to the awaiting coroutine, on the
// awaiting coroutine's executor. `work` must not throw, and must own or outlive everything it
// touches.
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> run_blocking(Work work) {
  return boost::asio::co_spawn(blocking_pool(), blocking_detail::run_here(std::move(work)),
                               boost::asio::use_awaitable);
}

}  // namespace tide_link
