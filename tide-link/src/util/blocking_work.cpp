#include "tide_link/util/blocking_work.h"

#include <fmt/format.h>

#include <system_error>
#include <thread>

namespace tide_link {

boost::asio::thread_pool& blocking_pool() {
  // Two threads: the cache does one operation at a time per client, and a process has few
  // clients.
  static boost::asio::thread_pool pool(2);
  return pool;
}

namespace blocking_detail {
namespace {

struct LookupThreads {
  std::mutex mutex;
  std::size_t running = 0;
};

// Never destroyed: a lookup thread may finish while the process exits.
LookupThreads& lookup_threads() {
  static auto* threads = new LookupThreads;
  return *threads;
}

void count_finished(LookupThreads& threads) {
  std::lock_guard lock(threads.mutex);
  --threads.running;
}

}  // namespace

Status<std::string> start_lookup_thread(std::function<void()> job) {
  LookupThreads& threads = lookup_threads();
  {
    std::lock_guard lock(threads.mutex);
    if (threads.running >= kMaxPendingLookups) {
      return Err(fmt::format("{} earlier host-name lookups are still pending", threads.running));
    }
    ++threads.running;
  }
  try {
    std::thread([job = std::move(job), &threads]() mutable {
      job();
      count_finished(threads);
    }).detach();
  } catch (const std::system_error& error) {
    count_finished(threads);
    return Err(fmt::format("cannot start a thread for the lookup: {}", error.what()));
  }
  return ok_status();
}

}  // namespace blocking_detail
}  // namespace tide_link
