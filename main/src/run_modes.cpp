/*
 * Takes parsed command-line arguments to the selected mode: help, version, preparing a run, or
 * running the client. A client run loads the profile, opens the prepared run and builds the
 * adapter, store, connector and runner. It then passes them to the smoke loop, the headless loop
 * or the GUI. Errors travel back as a Status and become one line on the error stream and the exit
 * code.
 */
#include "kestrune_client/run_modes.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "game_adapter/game_adapter.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/run_preparation.h"
#include "kestrune_client/gui_snapshot_json.h"
#include "kestrune_client/room_password.h"
#include "kestrune_client_core/archipelago_session.h"
#include "kestrune_file_bridge/profile.h"
#include "tide_link/env/env.h"
#include "tide_link/json/found_text.h"

namespace kestrune_client {
namespace {

namespace core = kestrune_client_core;

constexpr std::chrono::milliseconds kLoopPause{25};

// The password is read from the environment each time a config is built; the endpoint and slot
// name come from the profile.
core::RunnerConfig runner_config(const kestrune_file_bridge::Profile& profile) {
  using namespace std::chrono_literals;
  return core::RunnerConfig{profile.endpoint,
                            profile.slot_name,
                            std::string(game_adapter::kGameName),
                            room_password_from_environment(),
                            true,
                            2s,
                            100ms};
}

// One step after another, a changed line printed each time, until the tick count is reached.
void run_headless(core::SessionRunner& runner, core::GameAdapter& adapter, core::HostStore& store,
                  std::optional<std::uint64_t> ticks, std::ostream& out) {
  std::string last_line;
  bool printed = false;
  std::uint64_t steps = 0;
  for (;;) {
    auto step = runner.step(std::chrono::steady_clock::now(), adapter, store);
    // The line has to be built before recycle, which takes the status by move.
    const std::string line = headless_status_line(step);
    if (step) runner.recycle(std::move(*step));
    // Repeated identical lines are suppressed, so a steady state prints once, however many steps
    // it lasts.
    if (!printed || line != last_line) {
      out << line << '\n' << std::flush;
      last_line = line;
      printed = true;
    }
    ++steps;
    // The test comes after the step, so at least one step always runs: a tick count of 0 or 1
    // gives one step, and 3 gives three steps with two pauses between them. Without a count the
    // loop has no normal exit.
    if (ticks && steps >= *ticks) break;
    std::this_thread::sleep_for(kLoopPause);
  }
  runner.disconnect();
}

void run_smoke(ClientWorker& worker, std::optional<std::uint64_t> ticks, std::ostream& out) {
  // One tick by default. Unlike the headless loop, a count of 0 prints nothing, and the pause
  // follows every tick, including the last.
  const std::uint64_t count = ticks.value_or(1);
  for (std::uint64_t i = 0; i < count; ++i) {
    out << gui_snapshot_json(worker_tick(worker)) << '\n' << std::flush;
    std::this_thread::sleep_for(kLoopPause);
  }
}

}  // namespace

// A failed step gives "paused: " and the error text. A connected step with neither diagnostic nor
// report gives "connected=true diagnostic=None readiness=None".
std::string headless_status_line(const tide_link::Result<core::RunnerStatus>& step) {
  if (!step.ok()) return "paused: " + step.error();
  std::string line = "connected=";
  line += step->connected ? "true" : "false";
  line += " diagnostic=";
  if (step->diagnostic) {
    line += "Some(";
    tide_link::write_found_string(line, *step->diagnostic);
    line += ')';
  } else {
    line += "None";
  }
  line += " readiness=";
  if (step->report) {
    line += "Some(" + core::debug_text(step->report->observation.ready) + ")";
  } else {
    line += "None";
  }
  return line;
}

tide_link::Status<> run_prepare(const PrepareRequest& request, std::ostream& out) {
  const std::filesystem::path run_dir(request.run_dir);
  auto prepared =
      game_adapter::prepare_run(request.patch_path, run_dir, request.endpoint, request.save);
  if (!prepared.ok()) return tide_link::Err(prepared.error());
  // On success the output is just the path of the profile file in the run directory, a path that
  // run_client can take as its profile_path.
  out << (run_dir / game_adapter::kProfileFileName).string() << '\n' << std::flush;
  return tide_link::ok_status();
}

tide_link::Status<> run_client(const ClientOptions& options, std::ostream& out,
                               const GuiRunner& run_gui) {
  tide_link::Env& env = tide_link::posix_env();
  auto profile = kestrune_file_bridge::load_profile(env, options.profile_path);
  if (!profile.ok()) return tide_link::Err(profile.error());
  auto opened = game_adapter::open_prepared_run(*profile, env);
  if (!opened.ok()) return tide_link::Err(opened.error());
  auto adapter = std::make_unique<game_adapter::GameAdapter>(std::move(*opened));
  auto store = std::make_unique<core::HostStore>(profile->journal_path, env);
  auto connector = std::make_unique<core::ArchipelagoConnector>();
  // The runner is given the connector by reference. The connector lives on the heap, so moving its
  // unique_ptr into WorkerParts later does not change its address.
  auto runner = std::make_unique<core::SessionRunner>(runner_config(*profile), *connector,
                                                      std::chrono::steady_clock::now());

  // Tested before headless, so the smoke mode wins when both options are set.
  if (options.gui_worker_smoke) {
    ClientWorker worker(
        WorkerParts{std::move(connector), std::move(runner), std::move(adapter), std::move(store)});
    run_smoke(worker, options.ticks, out);
    return tide_link::ok_status();
  }
  // Here the parts stay owned by this function and are only lent to the loop; the other two modes
  // move them into a ClientWorker.
  if (options.headless) {
    run_headless(*runner, *adapter, *store, options.ticks, out);
    // Released store first, then adapter, then runner, with their locks.
    store.reset();
    adapter.reset();
    runner.reset();
    return tide_link::ok_status();
  }
  return run_gui_mode(ClientWorker(WorkerParts{std::move(connector), std::move(runner),
                                               std::move(adapter), std::move(store)}),
                      run_gui);
}

int run_command_line(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err, const GuiRunner& run_gui) {
  auto parsed = parse_command_line(arguments);
  tide_link::Status<> result = tide_link::ok_status();
  if (!parsed.ok()) {
    // A parse error is stored rather than returned, so it shares the reporting below with failures
    // of the modes themselves.
    result = tide_link::Err(parsed.error());
  } else if (std::holds_alternative<HelpRequest>(*parsed)) {
    out << kUsageText << std::flush;
  } else if (std::holds_alternative<VersionRequest>(*parsed)) {
    out << version_line() << std::flush;
  } else if (const auto* prepare = std::get_if<PrepareRequest>(&*parsed)) {
    result = run_prepare(*prepare, out);
  } else {
    result = run_client(std::get<ClientOptions>(*parsed), out, run_gui);
  }
  // The exit code is 0 for success, help and version included, and 1 for any error.
  if (result.ok()) return 0;
  err << result.error() << '\n' << std::flush;
  return 1;
}

}  // namespace kestrune_client
