#include "game_adapter/patch_archive.h"

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "file_zip_source.h"
#include "game_adapter/patch_rules.h"
#include "tide_link/json/json_reader.h"
#include "zip_archive_error.h"

namespace game_adapter {
namespace {

using tide_link::Err;
using tide_link::Result;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using MemberHandle = std::unique_ptr<zip_file_t, MemberCloser>;

// The archive file, opened through the environment so that a FIFO or a device cannot hold the
// open and anything but a regular file is refused with the operating system's kind of text.
struct ArchiveFile {
  std::unique_ptr<tide_link::OpenFile> file;
  std::uint64_t size = 0;
};

Result<ArchiveFile> open_archive_file(tide_link::Env& env, const std::filesystem::path& path) {
  auto opened = env.open(path, tide_link::OpenOptions::read());
  if (!opened) return Err(opened.error().text());
  auto size = (*opened)->size();
  if (!size) return Err(size.error().text());
  return ArchiveFile{std::move(*opened), *size};
}

Result<ArchiveHandle> open_archive(FileZipSource& file_source) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = file_source.create(&error);
  if (source == nullptr) {
    std::string text = zip_archive_error_text(error);
    zip_error_fini(&error);
    return Err(std::move(text));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string text = zip_archive_error_text(error);
    zip_error_fini(&error);
    return Err(std::move(text));
  }
  zip_error_fini(&error);
  return ArchiveHandle(archive);
}

// Refuses what this reader must not decompress: encrypted members of any kind, and methods
// other than stored and deflated.
tide_link::Status<> check_member_readable(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) {
    return Err(zip_archive_error_text(*zip_get_error(archive)));
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    return Err(std::string("unsupported Zip archive: encrypted members are not supported"));
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method != ZIP_CM_STORE &&
      stat.comp_method != ZIP_CM_DEFLATE) {
    return Err(std::string("unsupported Zip archive: compression method not supported"));
  }
  return tide_link::ok_status();
}

// Reads at most one byte more than the limit, so that a longer member is told apart without
// decompressing the rest of it.
Result<std::string> read_member_content(zip_t* archive, zip_uint64_t index) {
  MemberHandle member(zip_fopen_index(archive, index, 0));
  if (!member) return Err(zip_archive_error_text(*zip_get_error(archive)));
  std::string content(kPatchMemberLimit + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    zip_int64_t got = zip_fread(member.get(), content.data() + filled, content.size() - filled);
    if (got < 0) return Err(zip_archive_error_text(*zip_file_get_error(member.get())));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kPatchMemberLimit) return Err(std::string("patch.apzol2 exceeds 1 MiB"));
  content.resize(filled);
  return content;
}

}  // namespace

Result<std::string> read_patch_member(const std::filesystem::path& archive_path,
                                      tide_link::Env& env) {
  auto file = open_archive_file(env, archive_path);
  if (!file) return Err(std::move(file).error());
  // libzip takes a file of no bytes for an empty archive; for a patch that is no archive at all.
  if (file->size == 0) return Err(zip_archive_error_text(ZIP_ER_NOZIP));
  // Declared before the archive, which reads through it until it is discarded.
  FileZipSource file_source(*file->file, file->size);
  auto member = [&]() -> Result<std::string> {
    auto archive = open_archive(file_source);
    if (!archive) return Err(std::move(archive).error());
    zip_int64_t index = zip_name_locate(archive->get(), kPatchMemberName, 0);
    if (index < 0) return Err(zip_archive_error_text(*zip_get_error(archive->get())));
    auto index_value = static_cast<zip_uint64_t>(index);
    auto readable = check_member_readable(archive->get(), index_value);
    if (!readable) return Err(std::move(readable).error());
    return read_member_content(archive->get(), index_value);
  }();
  // A failed read of the file is told as the operating system's error, not libzip's retelling.
  if (!member && file_source.read_error()) return Err(file_source.read_error()->text());
  return member;
}

Result<tide_link::JsonValue> read_patch_archive(const std::filesystem::path& archive_path,
                                                tide_link::Env& env) {
  auto content = read_patch_member(archive_path, env);
  if (!content) return Err(std::move(content).error());
  auto patch = tide_link::json_read_document(*content);
  if (!patch) return Err(patch.error().to_string());
  if (auto valid = validate_patch(*patch); !valid) return Err(std::move(valid).error());
  return std::move(*patch);
}

}  // namespace game_adapter
