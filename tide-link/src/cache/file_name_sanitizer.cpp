#include "tide_link/cache/file_name_sanitizer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tide_link {
namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::string_view kForbidden = "<>:\"/\\|?*";

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, in any case; Windows also reserves them with an
// extension, so only the part before the first dot counts.
bool is_reserved_windows_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  std::string safe;
  safe.reserve(name.size() + 1);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // C1 control characters (U+0080 to U+009F) are encoded as C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      safe += '_';
      ++i;
    } else if (byte < 0x20 || byte == 0x7F || kForbidden.find(name[i]) != std::string_view::npos) {
      safe += '_';
    } else {
      safe += name[i];
    }
  }
  if (is_reserved_windows_name(safe)) safe.insert(safe.begin(), '_');
  if (safe.size() > kMaxFileNameBytes) {
    std::size_t cut = kMaxFileNameBytes;
    while (cut > 0 && is_continuation_byte(safe[cut])) --cut;
    safe.resize(cut);
  }
  // Windows drops trailing dots and spaces, and "." and ".." name folders: replacing each such
  // character keeps the name distinct and inside its folder.
  for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
  if (safe.empty()) safe.push_back('_');
  return safe;
}

}  // namespace tide_link
