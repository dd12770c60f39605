#include "tide_link/util/blocking_work.h"

namespace tide_link {

boost::asio::thread_pool& blocking_pool() {
  // Two threads: the cache does one operation at a time per client, and a process has few
  // clients.
  static boost::asio::thread_pool pool(2);
  return pool;
}

boost::asio::thread_pool& lookup_pool() {
  // A few threads, so that lookups stuck on a name server that does not answer (each until the
  // system's resolver gives up) do not hold up the next connection's.
  static auto* pool = new boost::asio::thread_pool(4);
  return *pool;
}

}  // namespace tide_link
