#pragma once
// Builds ZIP archives in memory for the tests of the patch archive reader: members stored,
// deflated or compressed otherwise, plain or encrypted (libzip writes them), and a ZIP64
// archive laid out by hand (libzip writes ZIP64 records only for archives too large for a
// test).

#include <string>
#include <vector>

namespace game_adapter_test {

enum class ZipMethod { kStore, kDeflate, kBzip2 };
enum class ZipEncryption { kNone, kZipCrypto, kAes256 };

struct ZipMember {
  std::string name;
  std::string content;
  ZipMethod method = ZipMethod::kDeflate;
  ZipEncryption encryption = ZipEncryption::kNone;
};

// The bytes of an archive holding `members` in order. Aborts the test program when libzip
// cannot write it.
std::string zip_archive(const std::vector<ZipMember>& members);

// The bytes of an archive with one stored member whose sizes and offset are given in ZIP64
// extra fields, closed by a ZIP64 end-of-central-directory record and its locator.
std::string zip64_archive(const std::string& name, const std::string& content);

}  // namespace game_adapter_test
