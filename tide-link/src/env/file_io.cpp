/*
 * Repeats partial reads and writes on an open file until the work is done or an error ends it. The
 * two path-based readers differ at the limit: one cuts the content there and succeeds, the other
 * refuses a larger file.
 */
#include "tide_link/env/file_io.h"

#include <algorithm>
#include <cerrno>

namespace tide_link {

Status<OsError> write_all(OpenFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = file.write_some(bytes);
    if (!written) return Err(written.error());
    // A write that takes nothing would repeat forever on the same bytes, so it ends as EIO.
    if (*written == 0) return Err(OsError{EIO});
    bytes.remove_prefix(std::min(*written, bytes.size()));
  }
  return ok_status();
}

Result<std::string, OsError> read_to_end(OpenFile& file, std::size_t limit) {
  std::string content;
  char chunk[64 * 1024];
  while (content.size() < limit) {
    // With limit 100000, a full first read of 65536 leaves at most 34464 to request.
    const std::size_t wanted = std::min(sizeof chunk, limit - content.size());
    auto got = file.read_some(std::span<char>(chunk, wanted));
    if (!got) return Err(got.error());
    if (*got == 0) break;
    content.append(chunk, *got);
  }
  return content;
}

Result<std::string, OsError> read_file(Env& env, const std::filesystem::path& path,
                                       std::size_t limit) {
  auto file = env.open(path, OpenOptions::read());
  if (!file) return Err(file.error());
  auto content = read_to_end(**file, limit);
  if (!content) return Err(content.error());
  return content;
}

Result<std::string, OsError> read_whole_file(Env& env, const std::filesystem::path& path,
                                             std::size_t limit) {
  auto file = env.open(path, OpenOptions::read());
  if (!file) return Err(file.error());
  auto size = (*file)->size();
  if (!size) return Err(size.error());
  // Checked before allocating, so the limit also bounds the buffer; a size equal to it passes.
  if (*size > limit) return Err(OsError{EFBIG});
  std::string content(static_cast<std::size_t>(*size), '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    auto got =
        (*file)->read_some(std::span<char>(content.data() + filled, content.size() - filled));
    if (!got) return Err(got.error());
    if (*got == 0) break;  // the file became shorter
    filled += *got;
  }
  // Cuts the zero padding left when the file ended early.
  content.resize(filled);
  return content;
}

}  // namespace tide_link
