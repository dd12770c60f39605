/*
 * Turns the argument list into one of four requests: help, version, prepare or a client run.
 * parse_command_line picks the form from the arguments and passes the last two to their own
 * parsers, which return the first problem found as an error text. Nothing is opened or checked on
 * disk here; paths, endpoint and save token are passed on as typed.
 */
#include "kestrune_client/command_line.h"

#include "game_adapter/pinned_contract.h"
#include "kestrune_client/unsigned_decimal.h"

namespace kestrune_client {

const std::string_view kUsageText =
    "Kestrune Zolvin 2 Vantle pilot\n"
    "prepare ORIGINAL.apzol2 --endpoint URL --run-dir DIRECTORY --save TOKEN\n"
    "PROFILE.json [--headless] [--ticks N] [--gui-worker-smoke]\n"
    "The shared GUI is the default. AP_PASSWORD supplies an optional room password.\n"
    "Supports vanilla layout, permanent treasure/equipment rewards and the three original "
    "goals; no starting inventory.\n";

std::string version_line() {
  return "zolvin2_vantle 0.1.0 " + std::string(game_adapter::kContractId) + "\n";
}

namespace {

tide_link::Result<CommandLine> parse_prepare(const std::vector<std::string>& arguments) {
  // The word "prepare", the patch and three option-value pairs make 8. The exact count also keeps
  // `arguments[i + 1]` in range below, where i takes the values 2, 4 and 6.
  if (arguments.size() != 8) {
    return tide_link::Err("prepare requires patch, --endpoint, --run-dir and --save");
  }
  std::optional<std::string> endpoint;
  std::optional<std::string> run_dir;
  std::optional<std::string> save;
  for (std::size_t i = 2; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    const std::string& value = arguments[i + 1];
    if (option == "--endpoint") {
      endpoint = value;
    } else if (option == "--run-dir") {
      run_dir = value;
    } else if (option == "--save") {
      save = value;
    } else {
      return tide_link::Err("unknown prepare option");
    }
  }
  // With three pairs, an option given twice means another is absent. The later value wins and the
  // absent one is reported here: two --save and one --run-dir give "missing endpoint".
  if (!run_dir) return tide_link::Err("missing run directory");
  if (!endpoint) return tide_link::Err("missing endpoint");
  if (!save) return tide_link::Err("missing save token");
  return CommandLine{PrepareRequest{arguments[1], *endpoint, *run_dir, *save}};
}

tide_link::Result<CommandLine> parse_client_options(const std::vector<std::string>& arguments) {
  ClientOptions options;
  // Needs a non-empty list, which parse_command_line ensures. The first argument is taken as the
  // path whatever it looks like.
  options.profile_path = arguments.front();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--gui") {
      // Of --gui and --headless, the later one on the line wins.
      options.headless = false;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--ticks") {
      if (i + 1 >= arguments.size()) return tide_link::Err("missing tick count");
      // The increment consumes the number, so the loop does not read it as an option. "--ticks +5"
      // gives 5.
      auto ticks = parse_unsigned_decimal(arguments[++i]);
      if (!ticks.ok()) return tide_link::Err(ticks.error());
      options.ticks = *ticks;
    } else if (argument == "--gui-worker-smoke") {
      options.gui_worker_smoke = true;
    } else {
      return tide_link::Err("unknown client option");
    }
  }
  return CommandLine{std::move(options)};
}

}  // namespace

tide_link::Result<CommandLine> parse_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return CommandLine{HelpRequest{}};
  // Help is looked for in every position, before any other form, so it wins even where an option's
  // value would stand.
  for (const std::string& argument : arguments) {
    if (argument == "-h" || argument == "--help") return CommandLine{HelpRequest{}};
  }
  // Recognised in first place alone; after a profile path, --version is an unknown client option.
  if (arguments.front() == "--version") return CommandLine{VersionRequest{}};
  if (arguments.front() == "prepare") return parse_prepare(arguments);
  return parse_client_options(arguments);
}

}  // namespace kestrune_client
