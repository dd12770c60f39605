/*
 * Answers libzip's source commands from an open file. libzip calls dispatch with the pointer given
 * to create, handle switches on the command, and read fetches bytes at the current position. Open,
 * seek and read share position_, while a command that fails leaves its reason in error_, which
 * libzip collects through ZIP_SOURCE_ERROR.
 */
#include "file_zip_source.h"

#include <algorithm>
#include <cerrno>
#include <span>

namespace game_adapter {

FileZipSource::FileZipSource(tide_link::OpenFile& file, std::uint64_t size)
    : file_(file), size_(size) {
  zip_error_init(&error_);
}

FileZipSource::~FileZipSource() { zip_error_fini(&error_); }

zip_source_t* FileZipSource::create(zip_error_t* error) {
  return zip_source_function_create(&FileZipSource::dispatch, this, error);
}

zip_int64_t FileZipSource::dispatch(void* self, void* data, zip_uint64_t length,
                                    zip_source_cmd_t command) {
  return static_cast<FileZipSource*>(self)->handle(data, length, command);
}

zip_int64_t FileZipSource::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      position_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return read(static_cast<char*>(data), length);
    // Nothing is released here: the file and this object belong to the caller and outlive the
    // source.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) break;
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = size_;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t offset =
          zip_source_seek_compute_offset(position_, size_, data, length, &error_);
      if (offset < 0) return -1;
      position_ = static_cast<std::uint64_t>(offset);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(position_);
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
  zip_error_set(&error_, ZIP_ER_INVAL, 0);
  return -1;
}

zip_int64_t FileZipSource::read(char* data, zip_uint64_t length) {
  // The inner min keeps the subtraction from wrapping when position_ lies past the end. With size_
  // 100 and position_ 90, a request for 64 bytes wants 10; at position_ 120 it wants 0, which
  // libzip takes as end of file.
  const std::uint64_t wanted = std::min<std::uint64_t>(length, size_ - std::min(position_, size_));
  std::uint64_t filled = 0;
  while (filled < wanted) {
    auto got =
        file_.read_at(position_ + filled,
                      std::span<char>(data + filled, static_cast<std::size_t>(wanted - filled)));
    if (!got) {
      read_error_ = got.error();
      // libzip expects an errno here, so a code that is not positive becomes EIO. position_ has
      // not moved yet at this point.
      zip_error_set(&error_, ZIP_ER_READ, got.error().code > 0 ? got.error().code : EIO);
      return -1;
    }
    if (*got == 0) break;  // the file shrank since it was opened
    filled += *got;
  }
  position_ += filled;
  return static_cast<zip_int64_t>(filled);
}

}  // namespace game_adapter
