/*
 * Reads and writes whole documents through an Env, holding both directions to the same size limit
 * and returning failures as text. Reading fills an area that the caller can pass in again, and
 * read_document_bytes wraps that with a fresh string. Writing goes through durable_write, repeated
 * only while the error text carries a transient marker.
 */
#include "kestrune_file_bridge/document_io.h"

#include <algorithm>

#include "kestrune_client_core/durable_write.h"
#include "tide_link/env/os_error.h"

namespace kestrune_file_bridge {

using tide_link::Err;

bool is_retryable_write_error(std::string_view text) {
  return tide_link::has_transient_os_error_marker(text);
}

tide_link::Result<std::size_t> read_document_into(tide_link::Env& env,
                                                  const std::filesystem::path& path,
                                                  std::string& area) {
  // Others may rewrite, rename or delete the file meanwhile; the descriptor keeps what we opened.
  auto opened = env.open(path, tide_link::OpenOptions::read());
  if (!opened) return Err(path.string() + ": " + opened.error().text());
  tide_link::OpenFile& file = **opened;
  // One byte more than the limit tells an over-long file. The area grows only as far as the
  // documents read into it, since growing clears what it adds.
  constexpr std::size_t kTake = kMaxDocumentBytes + 1;
  constexpr std::size_t kFirstArea = 16 * 1024;
  if (area.size() < kFirstArea) area.resize(kFirstArea);
  std::size_t used = 0;
  while (used < kTake) {
    // Doubling goes from 16 KiB to 32, then 64, with kTake as the ceiling.
    if (used == area.size()) area.resize(std::min(kTake, 2 * area.size()));
    // An area passed in may already be larger than kTake, so both bounds apply.
    const std::size_t room = std::min(kTake, area.size()) - used;
    auto got = file.read_some(std::span<char>(area.data() + used, room));
    if (!got) return Err(got.error().text());
    if (*got == 0) break;
    used += *got;
  }
  if (used > kMaxDocumentBytes) return Err(std::string(kDocumentTooLarge));
  // The area is not trimmed: only its first `used` bytes belong to this document, and the rest may
  // be left from an earlier read.
  return used;
}

tide_link::Result<std::string> read_document_bytes(tide_link::Env& env,
                                                   const std::filesystem::path& path) {
  std::string bytes;
  auto used = read_document_into(env, path, bytes);
  if (!used) return Err(std::move(used).error());
  bytes.resize(*used);
  return bytes;
}

tide_link::Status<std::string> write_document_bytes(tide_link::Env& env,
                                                    const std::filesystem::path& path,
                                                    std::string_view bytes) {
  if (bytes.size() > kMaxDocumentBytes) return Err(std::string(kDocumentTooLarge));
  std::string last_error;
  for (int attempt = 1; attempt <= kMaxWriteAttempts; ++attempt) {
    // The pause comes before a repeat, so neither the first attempt nor the final failure waits.
    if (attempt > 1) env.sleep_for(kWriteRetryPause);
    auto written = kestrune_client_core::durable_write(env, path, bytes);
    if (written) return tide_link::ok_status();
    last_error = std::move(written.error());
    if (!is_retryable_write_error(last_error)) break;
  }
  return Err(path.string() + ": " + last_error);
}

}  // namespace kestrune_file_bridge
