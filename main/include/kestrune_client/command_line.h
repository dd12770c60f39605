#pragma once
// The command line of the executable, read without the program name: help, version, prepare,
// or the start of a prepared run with its options. Reading touches no file. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tide_link/result.h"

namespace kestrune_client {

// The usage text: five lines, each ending with a line feed.
extern const std::string_view kUsageText;
// "zolvin2_vantle 0.1.0 {contract}" and a line feed.
std::string version_line();

struct HelpRequest {
  friend bool operator==(const HelpRequest&, const HelpRequest&) = default;
};
struct VersionRequest {
  friend bool operator==(const VersionRequest&, const VersionRequest&) = default;
};
struct PrepareRequest {
  std::string patch_path;
  std::string endpoint;
  std::string run_dir;
  std::string save;
  friend bool operator==(const PrepareRequest&, const PrepareRequest&) = default;
};
struct ClientOptions {
  std::string profile_path;
  bool headless = false;
  std::optional<std::uint64_t> ticks;
  bool gui_worker_smoke = false;
  friend bool operator==(const ClientOptions&, const ClientOptions&) = default;
};

using CommandLine = std::variant<HelpRequest, VersionRequest, PrepareRequest, ClientOptions>;

// Help wins when the list is empty or any argument is "-h" or "--help"; then "--version" as the
// first argument; then "prepare" with exactly three option pairs in any order; anything else
// is a profile path and its options. Failures are the user's texts, e.g. "unknown client
// option", "missing tick count", "missing run directory".
tide_link::Result<CommandLine> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace kestrune_client
