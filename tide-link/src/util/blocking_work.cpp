#include "tide_link/util/blocking_work.h"

namespace tide_link {

boost::asio::thread_pool& blocking_pool() {
  // Two threads: the cache does one operation at a time per client, and a process has few
  // clients.
  static boost::asio::thread_pool pool(2);
  return pool;
}

}  // namespace tide_link
