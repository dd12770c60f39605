#pragma once
// A libzip source that reads an open file through the Env, piece by piece at the offsets libzip
// asks for: an archive is never held in memory whole, whatever its size, and a failed read keeps
// the operating system's error.
//
// Threads: one at a time, like the archive that reads it.

#include <zip.h>

#include <cstdint>
#include <optional>

#include "tide_link/env/env.h"

namespace game_adapter {

class FileZipSource {
 public:
  // `file` must outlive this object; `size` is the file's size when it was opened.
  FileZipSource(tide_link::OpenFile& file, std::uint64_t size);
  ~FileZipSource();
  FileZipSource(const FileZipSource&) = delete;
  FileZipSource& operator=(const FileZipSource&) = delete;

  // A new libzip source over the file, or nullptr with `error` set. It refers to this object,
  // which must outlive it and every archive opened from it.
  zip_source_t* create(zip_error_t* error);

  // The error of the last read of the file that failed, if one did.
  const std::optional<tide_link::OsError>& read_error() const { return read_error_; }

 private:
  static zip_int64_t dispatch(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);
  zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t read(char* data, zip_uint64_t length);

  tide_link::OpenFile& file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  zip_error_t error_;
  std::optional<tide_link::OsError> read_error_;
};

}  // namespace game_adapter
