#include "kestrune_file_bridge/document_io.h"

#include <algorithm>

#include "kestrune_client_core/durable_write.h"
#include "tide_link/env/os_error.h"

namespace kestrune_file_bridge {

using tide_link::Err;

bool is_retryable_write_error(std::string_view text) {
  return tide_link::has_transient_os_error_marker(text);
}

tide_link::Status<std::string> read_document_bytes_into(tide_link::Env& env,
                                                        const std::filesystem::path& path,
                                                        std::string& buffer) {
  // Others may rewrite, rename or delete the file meanwhile; the descriptor keeps what we opened.
  auto opened = env.open(path, tide_link::OpenOptions::read());
  if (!opened) return Err(path.string() + ": " + opened.error().text());
  tide_link::OpenFile& file = **opened;
  constexpr std::size_t kTake = kMaxDocumentBytes + 1;
  constexpr std::size_t kChunk = 64 * 1024;
  buffer.clear();
  while (buffer.size() < kTake) {
    const std::size_t used = buffer.size();
    const std::size_t wanted = std::min(kChunk, kTake - used);
    buffer.resize(used + wanted);
    auto got = file.read_some(std::span<char>(buffer.data() + used, wanted));
    if (!got) {
      buffer.clear();
      return Err(got.error().text());
    }
    buffer.resize(used + *got);
    if (*got == 0) break;
  }
  if (buffer.size() > kMaxDocumentBytes) {
    buffer.clear();
    return Err(std::string(kDocumentTooLarge));
  }
  return tide_link::ok_status();
}

tide_link::Result<std::string> read_document_bytes(tide_link::Env& env,
                                                   const std::filesystem::path& path) {
  std::string bytes;
  if (auto read = read_document_bytes_into(env, path, bytes); !read) return Err(read.error());
  return bytes;
}

tide_link::Status<std::string> write_document_bytes(tide_link::Env& env,
                                                    const std::filesystem::path& path,
                                                    std::string_view bytes) {
  if (bytes.size() > kMaxDocumentBytes) return Err(std::string(kDocumentTooLarge));
  std::string last_error;
  for (int attempt = 1; attempt <= kMaxWriteAttempts; ++attempt) {
    if (attempt > 1) env.sleep_for(kWriteRetryPause);
    auto written = kestrune_client_core::durable_write(env, path, bytes);
    if (written) return tide_link::ok_status();
    last_error = std::move(written.error());
    if (!is_retryable_write_error(last_error)) break;
  }
  return Err(path.string() + ": " + last_error);
}

}  // namespace kestrune_file_bridge
