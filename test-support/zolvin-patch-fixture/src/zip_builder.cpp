/*
 * Produces ZIP archives as byte strings in two ways. The general path has libzip write into a
 * growable memory buffer, then reads the buffer back once the archive is closed. The ZIP64 path
 * appends each record by hand with little-endian helpers, noting offsets as the string grows so
 * that later records can point at earlier ones. Any libzip failure prints a message and aborts, so
 * callers get a complete archive or none.
 */
#include "zolvin_patch_fixture/zip_builder.h"

#include <zip.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace game_adapter_test {
namespace {

[[noreturn]] void fail(const char* what, zip_error_t* error) {
  std::fprintf(stderr, "zip_builder: %s: %s\n", what, error ? zip_error_strerror(error) : "");
  std::abort();
}

zip_int32_t libzip_method(ZipMethod method) {
  switch (method) {
    case ZipMethod::kStore:
      return ZIP_CM_STORE;
    case ZipMethod::kDeflate:
      return ZIP_CM_DEFLATE;
    case ZipMethod::kBzip2:
      return ZIP_CM_BZIP2;
  }
  return ZIP_CM_DEFAULT;
}

zip_uint16_t libzip_encryption(ZipEncryption encryption) {
  switch (encryption) {
    case ZipEncryption::kNone:
      return ZIP_EM_NONE;
    case ZipEncryption::kZipCrypto:
      return ZIP_EM_TRAD_PKWARE;
    case ZipEncryption::kAes256:
      return ZIP_EM_AES_256;
  }
  return ZIP_EM_NONE;
}

// Bitwise CRC-32 in the reflected form that ZIP uses. Subtracting the low bit from zero gives a
// mask of all ones or all zeros, which applies the polynomial only when the bit shifted out is 1.
// The text "123456789" gives 0xCBF43926.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Low byte first, as ZIP requires; the wider helpers build on this one. The signature 0x04034b50
// comes out as the bytes 50 4B 03 04.
void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
void put64(std::string& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

std::string zip_archive(const std::vector<ZipMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) fail("buffer", &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) fail("open", &error);
  // zip_close() drops the archive's reference to the buffer; this extra one keeps the buffer alive
  // for reading back.
  zip_source_keep(buffer);

  for (const ZipMember& member : members) {
    // The final 0 tells libzip not to free the data. It does not copy it either, so members must
    // stay unchanged until zip_close().
    zip_source_t* content =
        zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
    if (content == nullptr) fail("member", zip_get_error(archive));
    zip_int64_t index = zip_file_add(archive, member.name.c_str(), content, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds, so here it is still ours to free.
      zip_source_free(content);
      fail("add", zip_get_error(archive));
    }
    auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, libzip_method(member.method), 0) != 0) {
      fail("compression", zip_get_error(archive));
    }
    if (member.encryption != ZipEncryption::kNone &&
        zip_file_set_encryption(archive, at, libzip_encryption(member.encryption), "s3cret") != 0) {
      fail("encryption", zip_get_error(archive));
    }
  }
  // Members are compressed, encrypted and written here, so errors in those steps surface at this
  // call rather than in the loop.
  if (zip_close(archive) != 0) fail("close", zip_get_error(archive));

  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
    fail("reopen", zip_source_error(buffer));
  }
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t got = zip_source_read(buffer, bytes.data(), bytes.size());
  // A short read counts as a failure too, or the string would end in zero bytes.
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
    fail("read", zip_source_error(buffer));
  zip_source_close(buffer);
  // Gives back the reference taken by zip_source_keep().
  zip_source_free(buffer);
  return bytes;
}

std::string zip64_archive(const std::string& name, const std::string& content) {
  const std::uint32_t crc = crc32(content);
  const auto name_length = static_cast<std::uint32_t>(name.size());
  const std::uint64_t size = content.size();
  constexpr std::uint32_t kVersion = 45;            // the version that knows ZIP64
  constexpr std::uint32_t kDosDate = (1 << 5) | 1;  // 1980-01-01
  std::string out;

  // Local header: sizes deferred to the ZIP64 extra field.
  put32(out, 0x04034b50);
  put16(out, kVersion);
  put16(out, 0);  // flags
  put16(out, 0);  // stored
  put16(out, 0);  // time
  put16(out, kDosDate);
  put32(out, crc);
  // All ones in a 32-bit size field sends the reader to the ZIP64 extra field, however small the
  // content is.
  put32(out, 0xFFFFFFFFu);
  put32(out, 0xFFFFFFFFu);
  put16(out, name_length);
  // Extra field length: 2 bytes of id, 2 of length and 16 of data for the two sizes.
  put16(out, 20);
  out += name;
  put16(out, 0x0001);
  put16(out, 16);
  // Uncompressed size, then compressed size; they are equal because the member is stored.
  put64(out, size);
  put64(out, size);
  out += content;

  // Central directory entry: sizes and the local header's offset in the extra field.
  const std::uint64_t directory_offset = out.size();
  put32(out, 0x02014b50);
  put16(out, kVersion);
  put16(out, kVersion);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put16(out, kDosDate);
  put32(out, crc);
  put32(out, 0xFFFFFFFFu);
  put32(out, 0xFFFFFFFFu);
  put16(out, name_length);
  // 4 bytes of id and length plus 24 of data: the two sizes and an 8-byte offset.
  put16(out, 28);
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, 0);  // external attributes
  put32(out, 0xFFFFFFFFu);
  out += name;
  put16(out, 0x0001);
  put16(out, 24);
  put64(out, size);
  put64(out, size);
  // The local header is the first thing in the archive, so its offset is 0.
  put64(out, 0);
  const std::uint64_t directory_size = out.size() - directory_offset;

  // ZIP64 end of central directory, its locator, and the classic end record pointing at them.
  const std::uint64_t end64_offset = out.size();
  put32(out, 0x06064b50);
  // Bytes that follow this size field: 2+2 for versions, 4+4 for disk numbers, and four 8-byte
  // values, 44 in all.
  put64(out, 44);
  put16(out, kVersion);
  put16(out, kVersion);
  put32(out, 0);
  put32(out, 0);
  put64(out, 1);
  put64(out, 1);
  put64(out, directory_size);
  put64(out, directory_offset);
  put32(out, 0x07064b50);
  put32(out, 0);
  // Lets a reader get from the locator, just ahead of the classic end record, back to the ZIP64
  // record.
  put64(out, end64_offset);
  put32(out, 1);
  put32(out, 0x06054b50);
  // Disk numbers, entry counts, size and offset are all saturated, so the real values come from
  // the ZIP64 record.
  put16(out, 0xFFFF);
  put16(out, 0xFFFF);
  put16(out, 0xFFFF);
  put16(out, 0xFFFF);
  put32(out, 0xFFFFFFFFu);
  put32(out, 0xFFFFFFFFu);
  put16(out, 0);
  return out;
}

}  // namespace game_adapter_test
